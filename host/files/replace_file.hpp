// Replacing a user's file whole: every file of a user that the host writes
// (models, preferences, probe models, routing export files, pictures) goes
// through here.
//
// A regular file, or a name with nothing there yet, is written beside its
// place under a name of its own (".<name>.<random>"), flushed to the disk,
// then renamed over it, and its folder flushed: a failure at any point
// leaves the old content whole, a crash leaves the old or the new. A path
// that is a symbolic link is written through to the file it names (the link
// stays); a file that existed keeps its permissions. A FIFO or a character
// device (a pipe, /dev/null, a terminal) is written directly: renaming over
// it would put a plain file in its place. Anything else (a folder, a block
// device, a socket) is refused.
//
// Failures are errno values, as the system calls give them: the host's
// libraries word them in their own messages. Header-only, so that each host
// library that writes a user's file has it without exporting it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace hostfiles {

namespace detail {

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

// Writes all of text to fd; false with errno set when it cannot.
inline bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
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

// The rename to the disk; the file is in place whatever this says.
inline void sync_folder_of(const std::string& file) {
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace detail

// One replacement under way: written piece by piece, put in place by
// commit; abandoned (the old file as it was, the temporary one removed) when
// it goes out of scope uncommitted.
class Replacement {
public:
    explicit Replacement(const std::string& path) {
        if (!detail::follow_links(path, &target_)) {
            error_ = errno;
            return;
        }
        struct stat old {};
        if (::stat(target_.c_str(), &old) != 0) {
            if (errno == ENOENT)
                open_beside(0666);
            else
                error_ = errno;
        } else if (S_ISREG(old.st_mode)) {
            kept_mode_ = old.st_mode & 07777;
            open_beside(*kept_mode_);
        } else if (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode)) {
            open_in_place();
        } else {
            error_ = S_ISDIR(old.st_mode) ? EISDIR : ENOTSUP;
        }
    }
    ~Replacement() {
        if (fd_ >= 0) ::close(fd_);
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // 0 while the replacement can go on, else the errno of what failed.
    int error() const { return error_; }

    // Appends text; false once anything has failed.
    bool write(std::string_view text) {
        if (error_ == 0 && !detail::write_all(fd_, text)) error_ = errno;
        return error_ == 0;
    }

    // Puts what was written in place: 0, or the errno of what failed (the
    // old file is then as it was).
    int commit() {
        if (error_ == 0 && !temporary_.empty()) {
            // The mode again, as the process's umask narrowed it on creation;
            // the bytes reach the disk before the name does.
            if (kept_mode_ && ::fchmod(fd_, *kept_mode_) != 0) error_ = errno;
            if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
        }
        if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
        if (error_ != 0 || temporary_.empty()) return error_;
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) return error_ = errno;
        temporary_.clear();
        detail::sync_folder_of(target_);
        return 0;
    }

private:
    void open_beside(mode_t mode) {
        fd_ = detail::create_beside(target_, mode, &temporary_);
        if (fd_ < 0) {
            error_ = errno;
            temporary_.clear();
        }
    }

    // A FIFO or device, checked again once open: a plain file that took its
    // place meanwhile would be written over without being cut to length.
    void open_in_place() {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        struct stat opened {};
        if (fd_ < 0 || ::fstat(fd_, &opened) != 0)
            error_ = errno;
        else if (!S_ISFIFO(opened.st_mode) && !S_ISCHR(opened.st_mode))
            error_ = EAGAIN;
    }

    std::string target_;    // the file the path names, links followed
    std::string temporary_; // the file being written beside it; empty when written in place
    int fd_ = -1;
    int error_ = 0;
    std::optional<mode_t> kept_mode_; // the mode of the file replaced
};

// Replaces path's content with text: 0, or the errno of what failed.
inline int replace_file(const std::string& path, std::string_view text) {
    Replacement replacement(path);
    replacement.write(text);
    return replacement.commit();
}

} // namespace hostfiles
