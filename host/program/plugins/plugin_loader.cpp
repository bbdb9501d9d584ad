#include "plugin_loader.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace xeqhost {
namespace {

// Every plug-in imports this marker from xeqed: a shared object that does
// not is no plug-in of this release, and is refused before any of its code
// (its constructors) runs.
constexpr char kReleaseMarker[] = "This_File_Was_Compiled_With_XEQ_Release_90A";

// A whole file mapped for reading, unmapped on every exit.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error_ = std::strerror(errno);
            return;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error_ = "not a regular file";
        } else if (st.st_size > 0) {
            void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data == MAP_FAILED)
                error_ = std::strerror(errno);
            else {
                data_ = static_cast<const unsigned char*>(data);
                size_ = static_cast<size_t>(st.st_size);
            }
        }
        close(fd);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<unsigned char*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::string& error() const { return error_; }
    // The record of type T at offset, or null when it does not fit.
    template <typename T>
    const T* at(uint64_t offset) const {
        if (offset > size_ || size_ - offset < sizeof(T)) return nullptr;
        return reinterpret_cast<const T*>(data_ + offset);
    }
    // The text at offset within [begin, begin + length), or empty.
    std::string_view text(uint64_t begin, uint64_t length, uint64_t offset) const {
        if (begin > size_ || length > size_ - begin || offset >= length) return {};
        const char* start = reinterpret_cast<const char*>(data_ + begin + offset);
        return {start, strnlen(start, length - offset)};
    }

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    std::string error_;
};

// Empty when the file is a 64-bit shared object of this machine whose
// dynamic symbols import the release marker; else why it is no plug-in.
std::string why_not_a_plugin(const std::string& path) {
    const MappedFile file(path);
    if (!file.error().empty()) return file.error();
    const Elf64_Ehdr* header = file.at<Elf64_Ehdr>(0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_type != ET_DYN ||
        header->e_shentsize != sizeof(Elf64_Shdr))
        return "not a shared object of this machine";
    for (unsigned s = 0; s < header->e_shnum; ++s) {
        const Elf64_Shdr* symbols = file.at<Elf64_Shdr>(header->e_shoff + uint64_t{s} * sizeof(Elf64_Shdr));
        if (!symbols) return "a damaged shared object";
        if (symbols->sh_type != SHT_DYNSYM || symbols->sh_entsize != sizeof(Elf64_Sym)) continue;
        if (symbols->sh_link >= header->e_shnum) return "a damaged shared object";
        const Elf64_Shdr* names =
            file.at<Elf64_Shdr>(header->e_shoff + uint64_t{symbols->sh_link} * sizeof(Elf64_Shdr));
        if (!names) return "a damaged shared object";
        for (uint64_t i = 0; i < symbols->sh_size / sizeof(Elf64_Sym); ++i) {
            const Elf64_Sym* symbol = file.at<Elf64_Sym>(symbols->sh_offset + i * sizeof(Elf64_Sym));
            if (!symbol) return "a damaged shared object";
            if (symbol->st_shndx == SHN_UNDEF &&
                file.text(names->sh_offset, names->sh_size, symbol->st_name) == kReleaseMarker)
                return "";
        }
    }
    return std::string("not a plug-in: it does not import ") + kReleaseMarker;
}

} // namespace

Plugin::Plugin(const std::string& path) : path_(path) {
    if (const std::string why = why_not_a_plugin(path); !why.empty())
        throw HostError("cannot load plug-in '" + path + "': " + why);
    // Bind everything now so a plug-in missing a host symbol fails here,
    // not in the middle of a conversion.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw HostError("cannot load plug-in '" + path + "': " + (why ? why : "unknown reason"));
    }
}

Plugin::~Plugin() { dlclose(handle_); }

void* Plugin::find(const std::string& name) const {
    dlerror();
    return dlsym(handle_, name.c_str());
}

void* Plugin::export_named(const std::string& name) const {
    void* address = find(name);
    if (!address) throw HostError("plug-in '" + path_ + "' has no export '" + name + "'");
    return address;
}

} // namespace xeqhost
