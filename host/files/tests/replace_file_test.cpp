// Replacing a user's file: what stands at the path afterwards, what became
// of what stood there, and that nothing is left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "file_size_limit.hpp"
#include "replace_file.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

size_t entries(const std::string& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

mode_t plain_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

ino_t inode(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(ReplaceFile, ANewFileIsMadeAsAnyNewFileIs) {
    const TempDir dir;
    ASSERT_EQ(hostfiles::replace_file(dir.file("new.txt"), "text\n"), 0);
    EXPECT_EQ(read_file(dir.file("new.txt")), "text\n");
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir.file("new.txt")).permissions()), plain_mode());
    EXPECT_EQ(entries(dir.path()), 1u);
}

// The new content takes the old one's place whole (a new file renamed over
// it), with the old file's permissions.
TEST(ReplaceFile, AFileIsReplacedWholeKeepingItsMode) {
    const TempDir dir;
    const std::string path = dir.write("kept.txt", "a longer old content\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const ino_t before = inode(path);
    ASSERT_EQ(hostfiles::replace_file(path, "new\n"), 0);
    EXPECT_EQ(read_file(path), "new\n");
    EXPECT_NE(inode(path), before);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entries(dir.path()), 1u);
}

// A link (or a link to a link) is written through to the file it names and
// stays a link; a link to nothing yet makes the file it names.
TEST(ReplaceFile, LinksAreWrittenThrough) {
    const TempDir dir;
    fs::create_directory(dir.file("store"));
    const std::string file = dir.write("store/real.txt", "old\n");
    fs::create_symlink("store/real.txt", dir.file("link.txt"));
    fs::create_symlink("link.txt", dir.file("again.txt"));
    fs::create_symlink("store/later.txt", dir.file("dangling.txt"));
    for (const char* name : {"link.txt", "again.txt"}) {
        ASSERT_EQ(hostfiles::replace_file(dir.file(name), name), 0) << name;
        EXPECT_TRUE(fs::is_symlink(dir.file(name)));
        EXPECT_EQ(read_file(file), name);
    }
    ASSERT_EQ(hostfiles::replace_file(dir.file("dangling.txt"), "made"), 0);
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.txt")));
    EXPECT_EQ(read_file(dir.file("store/later.txt")), "made");
    EXPECT_EQ(entries(dir.file("store")), 2u);
}

// A pipe or a device is written to, never replaced by a plain file.
TEST(ReplaceFile, AFifoOrADeviceIsWrittenDirectly) {
    const TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader already there (the write fits the pipe's buffer): a fault
    // shows as nothing received, not as a test that hangs.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(hostfiles::replace_file(fifo, "through the pipe\n"), 0);
    char received[64] = "";
    const ssize_t n = ::read(reader, received, sizeof received);
    ::close(reader);
    EXPECT_EQ(std::string(received, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe\n");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // As root, a device of the test's own (what could replace /dev/null
    // could replace it for the whole machine); otherwise /dev/null, which
    // only root could replace.
    const std::string device = ::geteuid() == 0 ? dir.file("null") : "/dev/null";
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    ASSERT_EQ(hostfiles::replace_file(device, "nothing\n"), 0);
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_EQ(entries(dir.path()), ::geteuid() == 0 ? 2u : 1u); // nothing left beside them
}

// What cannot take the new content is refused with the system's reason,
// and left as it was with nothing beside it.
TEST(ReplaceFile, WhatCannotBeReplacedIsRefused) {
    const TempDir dir;
    fs::create_directory(dir.file("folder"));
    fs::create_symlink("loop", dir.file("loop"));
    const std::pair<std::string, int> cases[] = {
        {dir.file("folder"), EISDIR},
        {dir.file("missing/x.txt"), ENOENT},
        {dir.file("loop"), ELOOP},
    };
    for (const auto& [path, error] : cases) EXPECT_EQ(hostfiles::replace_file(path, "x"), error) << path;
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
    EXPECT_TRUE(fs::is_symlink(dir.file("loop")));
    EXPECT_EQ(entries(dir.path()), 2u);
}

// A write that fails part way (a full disk) or a replacement abandoned
// before its commit leaves the old content whole.
TEST(ReplaceFile, AFailedOrAbandonedReplacementLeavesTheOldFile) {
    const TempDir dir;
    const std::string path = dir.write("old.txt", "old contents");
    {
        FileSizeLimit full(4);
        EXPECT_EQ(hostfiles::replace_file(path, "more than four bytes"), EFBIG);
    }
    {
        hostfiles::Replacement abandoned(path);
        EXPECT_TRUE(abandoned.write("half"));
    }
    EXPECT_EQ(read_file(path), "old contents");
    EXPECT_EQ(entries(dir.path()), 1u);
}

// Each replacement has a temporary name of its own: two at once, or a file
// that happens to bear a likely name, do not meet.
TEST(ReplaceFile, TemporaryNamesAreTheReplacementsOwn) {
    const TempDir dir;
    const std::string path = dir.file("shared.txt");
    dir.write("shared.txt.tmp", "someone else's");
    hostfiles::Replacement first(path);
    hostfiles::Replacement second(path);
    ASSERT_TRUE(first.write("first"));
    ASSERT_TRUE(second.write("second"));
    EXPECT_EQ(first.commit(), 0);
    EXPECT_EQ(read_file(path), "first");
    EXPECT_EQ(second.commit(), 0);
    EXPECT_EQ(read_file(path), "second");
    EXPECT_EQ(read_file(dir.file("shared.txt.tmp")), "someone else's");
    EXPECT_EQ(entries(dir.path()), 2u);
}

} // namespace
