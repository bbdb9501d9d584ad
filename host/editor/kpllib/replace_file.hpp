// Replacing a file's content whole, as the host's savers (models,
// preferences) do: written beside the file under a name of its own, flushed
// to the disk, then renamed over it, so that a failure at any point leaves
// the old content whole and a crash leaves the old or the new. A path that
// is a symbolic link is written through to the file it names, and a file
// that existed keeps its permissions. Header-only, so that each host
// library that saves has it without exporting it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace kpl {

// The file path names, its symbolic links followed (the last may name a
// file that does not exist yet); false with errno set when they cannot be.
inline bool follow_links(std::string path, std::string* file) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0) {
            if (errno != EINVAL && errno != ENOENT) return false;
            *file = path; // not a link, or nothing there yet
            return true;
        }
        if (static_cast<size_t>(n) == sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(target, static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) next.insert(0, path, 0, slash + 1);
        path = std::move(next);
    }
    errno = ELOOP;
    return false;
}

// Writes all of text to fd.
inline bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A new file beside target, named ".<name>.<random>"; its descriptor
// (-1 with errno set) and its name in *name.
inline int create_beside(const std::string& target, mode_t mode, std::string* name) {
    const size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos
                                   ? "." + target + "."
                                   : target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[9];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        *name = prefix + suffix;
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Empty when path holds text, else why not (the system's words).
inline std::string replace_file(const std::string& path, std::string_view text) {
    std::string target;
    if (!follow_links(path, &target)) return std::strerror(errno);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    std::string temporary;
    const int fd = create_beside(target, existed ? (old.st_mode & 07777) : 0666, &temporary);
    if (fd < 0) return std::strerror(errno);
    // The mode again, as the process's umask narrowed it on creation.
    const bool written =
        (!existed || ::fchmod(fd, old.st_mode & 07777) == 0) && write_all(fd, text) && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string why = std::strerror(written ? errno : error);
        ::unlink(temporary.c_str());
        return why;
    }
    // The rename itself to the disk; the file is in place whatever this says.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace kpl
