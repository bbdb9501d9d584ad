#include "capture.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "json_capture.hpp"
#include "layouts.hpp"

namespace routeimport {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Tried in order: the first layout that recognises a text reads it, so a
// layout whose marks another's text may hold comes after that one.
const Layout* const kLayouts[] = {
    &kJsonPrefixEntries, &kJsonVrfRoutes,       &kJsonYangRib,     &kViaLinesLayout,
    &kTableBlocksLayout, &kSelectedMarksLayout, &kVrfBlocksLayout, &kClassicLayout,
};

std::string expected_layouts() {
    std::string names;
    for (const Layout* layout : kLayouts) names += std::string(names.empty() ? "" : ", ") + layout->name;
    return names;
}

} // namespace

CaptureResult read_capture(std::string_view text, const ReadOptions& options) {
    // Captures saved by editors on some systems start with a byte order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    for (const Layout* layout : kLayouts)
        if (layout->recognises(text)) return layout->read(text, options);
    return CaptureError{0, "not a routing table in a known layout (" + expected_layouts() + ")"};
}

CaptureFile read_capture_file(const std::string& path, std::size_t most_bytes) {
    const auto refused = [&](const std::string& why) {
        return CaptureFile{{}, "cannot read '" + path + "': " + why};
    };
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return refused(std::strerror(errno));
    struct stat status;
    if (::fstat(fileno(file.get()), &status) != 0) return refused(std::strerror(errno));
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) return refused("not a regular file or a pipe");
    const std::string too_large =
        "more than " + std::to_string(most_bytes) + " bytes: no routing table is that large";
    if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) > most_bytes)
        return refused(too_large);
    CaptureFile read;
    // Reserved at the file's size where it has one (a pipe has none): a
    // growing buffer would copy a capture of hundreds of megabytes again
    // and again.
    if (S_ISREG(status.st_mode)) read.text.reserve(static_cast<std::size_t>(status.st_size));
    std::array<char, 1 << 16> chunk;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (read.text.size() + got > most_bytes) return refused(too_large);
        read.text.append(chunk.data(), got);
        if (got < chunk.size()) break;
    }
    if (std::ferror(file.get())) return refused(std::strerror(errno));
    return read;
}

} // namespace routeimport
