// The memory-mapped file manager: shared mappings, sorted lists, reference
// counts, reads and seeks, and the two interfaces over it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gxr/gxr.h"

namespace fs = std::filesystem;

namespace {

// Builds size bytes where byte i is i*31+7 truncated to char, e.g. 7, 38, 69 for the first three.
// Because 31 is odd, the pattern repeats only every 256 bytes, so in the 150-byte files each
// offset holds a distinct value and a read from the wrong place shows.
std::string bytes(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + 7);
    return data;
}

// Gives each test a fresh temporary directory and a started thread state; file() writes test files
// into that directory and TearDown removes it.
class GxrMapped : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
        // passed and only then copied into dir_.
        std::string templ = (fs::temp_directory_path() / "gxr-mapped-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        // The manager is started with GXR_ThreadInit before any open, and TearDown pairs it with
        // GXR_ThreadCleanup.
        ASSERT_EQ(GXR_ThreadInit(), GXR_OK);
    }
    void TearDown() override {
        // Every test closes what it opened; a record left in a list would keep
        // its file locked for the tests after it.
        EXPECT_EQ(list_, nullptr);
        GXR_ThreadCleanup();
        fs::remove_all(dir_);
    }
    std::string file(const std::string& name, size_t size) {
        const std::string path = (dir_ / name).string();
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before any test opens it.
        std::ofstream(path, std::ios::binary) << bytes(size);
        return path;
    }

    fs::path dir_;
    GxrMapRecord* list_ = nullptr; // a list of the test's own for the manager's steps
};

// Two MemMapOpenManage calls on one name must leave a single record with a reference count of 2
// and give both readers the same base, while each reader keeps its own offset.
TEST_F(GxrMapped, ReadersOfOneNameShareOneMappingUntilTheLastCloses) {
    const std::string name = file("shared", 150);
    GxrMapReader first{}, second{};
    ASSERT_EQ(GXR_MemMapOpenManage(&list_, &first, name.c_str()), GXR_OK);
    ASSERT_EQ(GXR_MemMapOpenManage(&list_, &second, name.c_str()), GXR_OK);
    ASSERT_NE(list_, nullptr);
    EXPECT_EQ(list_->next, nullptr);
    EXPECT_EQ(list_->references, 2);
    EXPECT_EQ(first.base, second.base);
    EXPECT_EQ(first.size, 150);

    char buffer[200];
    // Reading 10 bytes moves only first's offset; second still sits at 0.
    ASSERT_EQ(GXR_MemMapReadManage(&first, 10, buffer), GXR_OK);
    EXPECT_EQ(first.offset, 10);
    EXPECT_EQ(second.offset, 0);
    EXPECT_EQ(std::string(buffer, 10), bytes(10));

    // Closing a reader clears its base and size and drops the count to 1; the record stays while
    // another reader holds it.
    ASSERT_EQ(GXR_MemMapCloseManage(&list_, &first), GXR_OK);
    EXPECT_EQ(first.base, nullptr);
    EXPECT_EQ(first.size, 0);
    ASSERT_NE(list_, nullptr);
    EXPECT_EQ(list_->references, 1);
    // A reader whose base is already null is refused with -1 rather than dropping the count a
    // second time.
    EXPECT_EQ(GXR_MemMapCloseManage(&list_, &first), -1); // closed already
    // The last close removes the record, leaving the list empty, as TearDown requires.
    ASSERT_EQ(GXR_MemMapCloseManage(&list_, &second), GXR_OK);
    EXPECT_EQ(list_, nullptr);
}

// Opened in the order b, a, c, ab, the records must come out sorted by full path; all share the
// directory prefix, so the file names decide and ab sorts between a and b.
TEST_F(GxrMapped, ListStaysSortedByName) {
    const std::string b = file("b", 3), a = file("a", 3), c = file("c", 3), ab = file("ab", 3);
    GxrMapReader readers[4] = {};
    const std::string order[] = {b, a, c, ab};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(GXR_MemMapOpenManage(&list_, &readers[i], order[i].c_str()), GXR_OK);
    }
    std::vector<std::string> names;
    for (GxrMapRecord* r = list_; r != nullptr; r = r->next) names.push_back(r->name);
    EXPECT_EQ(names, (std::vector<std::string>{a, ab, b, c}));

    GxrMapRecord* found = nullptr;
    int position = -1;
    // Positions count from 0 along the sorted list: a 0, ab 1, b 2, c 3.
    ASSERT_EQ(GXR_MemMapLLSortPosFind(&list_, b.c_str(), &found, &position), GXR_OK);
    EXPECT_EQ(position, 2);
    EXPECT_STREQ(found->name, b.c_str());
    // A name not in the list yields no record and the position it would take, 3, between b and c.
    ASSERT_EQ(GXR_MemMapLLSortPosFind(&list_, (dir_ / "bb").c_str(), &found, &position), GXR_OK);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(position, 3);
    int index = -1;
    // The lookup by reader address finds the record for readers[2], which is c at index 3.
    ASSERT_EQ(GXR_MemMapLLAddrFind(&list_, &readers[2], &found, &index), GXR_OK);
    EXPECT_EQ(index, 3);
    GxrMapRecord* previous = nullptr;
    // Fetching index 3 also returns the record before it, b; index 4 lies past the last record and
    // gives GXR_NO_MATCH.
    ASSERT_EQ(GXR_MemMapLLReferenceGet(list_, 3, &found, &previous), GXR_OK);
    EXPECT_STREQ(found->name, c.c_str());
    EXPECT_STREQ(previous->name, b.c_str());
    EXPECT_EQ(GXR_MemMapLLReferenceGet(list_, 4, &found, &previous), GXR_NO_MATCH);

    // Closing from the middle keeps the rest linked and in order.
    ASSERT_EQ(GXR_MemMapCloseManage(&list_, &readers[3]), GXR_OK);
    names.clear();
    for (GxrMapRecord* r = list_; r != nullptr; r = r->next) names.push_back(r->name);
    EXPECT_EQ(names, (std::vector<std::string>{a, b, c}));
    // Closes the records for b, a and c; readers[3], for ab, was closed above, so each record is
    // released exactly once.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(GXR_MemMapCloseManage(&list_, &readers[i]), GXR_OK);
}

// After a seek to 90, a 100-byte read from the 150-byte file copies only the 60 bytes that remain
// and still reports GXR_OK; the offset then stands at 150, which both tell and eof reflect.
TEST_F(GxrMapped, ReadsStopAtTheEnd) {
    const std::string name = file("data", 150);
    GxrMapReader reader{};
    ASSERT_EQ(GXR_FileOpen(GXR_IO_OPEN_BIN_READ, &reader, name.c_str()), GXR_OK);
    ASSERT_EQ(GXR_FileSeek(GXR_IO_SEEK_START, &reader, 90), GXR_OK);
    char buffer[100];
    ASSERT_EQ(GXR_FileRead(&reader, 100, buffer), GXR_OK);
    EXPECT_EQ(std::string(buffer, 60), bytes(150).substr(90));
    int offset = 0;
    ASSERT_EQ(GXR_FileTell(&reader, &offset), GXR_OK);
    EXPECT_EQ(offset, 150);
    EXPECT_EQ(GXR_FileEof(&reader), 1);
    // A read at the end still returns GXR_OK and leaves the offset at 150.
    ASSERT_EQ(GXR_FileRead(&reader, 100, buffer), GXR_OK);
    EXPECT_EQ(reader.offset, 150);
    // A negative byte count is rejected with GXR_NEGATIVE_INPUT.
    EXPECT_EQ(GXR_FileRead(&reader, -1, buffer), GXR_NEGATIVE_INPUT);
    ASSERT_EQ(GXR_FileClose(&reader), GXR_OK);
    // A second close of the same reader returns -1.
    EXPECT_EQ(GXR_FileClose(&reader), -1);
}

// Each case first seeks to from, then applies the service with offset, and checks the status, the
// offset left behind and that current still equals base plus offset.
TEST_F(GxrMapped, SeeksStayInsideTheFile) {
    const std::string name = file("seek", 150);
    GxrMapReader reader{};
    ASSERT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, name.c_str()), GXR_OK);
    struct Case {
        int service;
        int from; // offset before the seek
        int offset;
        int status;
        int after;
    };
    // 150 is the last accepted offset in the 150-byte file. A refused seek leaves the offset at
    // from in every case but END by -160, which is expected to leave 0. CURRENT by INT32_MAX from
    // 100 takes the sum past the int range and must still report past end; REWIND ignores its
    // offset.
    const Case cases[] = {
        {GXR_IO_SEEK_START, 7, 150, GXR_OK, 150},
        {GXR_IO_SEEK_START, 7, 151, GXR_SEEK_PAST_END, 7},
        {GXR_IO_SEEK_START, 7, -1, GXR_SEEK_BEFORE_START, 7},
        {GXR_IO_SEEK_CURRENT, 0, -1, GXR_SEEK_BEFORE_START, 0},
        {GXR_IO_SEEK_CURRENT, 100, 50, GXR_OK, 150},
        {GXR_IO_SEEK_CURRENT, 100, 51, GXR_SEEK_PAST_END, 100},
        {GXR_IO_SEEK_CURRENT, 100, -100, GXR_OK, 0},
        {GXR_IO_SEEK_CURRENT, 100, INT32_MAX, GXR_SEEK_PAST_END, 100},
        {GXR_IO_SEEK_END, 7, -10, GXR_OK, 140},
        {GXR_IO_SEEK_END, 7, 1, GXR_SEEK_PAST_END, 7},
        {GXR_IO_SEEK_END, 7, -160, GXR_SEEK_BEFORE_START, 0},
        {GXR_IO_REWIND, 99, 12345, GXR_OK, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(GXR_FileSeek(GXR_IO_SEEK_START, &reader, c.from), GXR_OK);
        EXPECT_EQ(GXR_FileSeek(c.service, &reader, c.offset), c.status)
            << c.service << " by " << c.offset << " from " << c.from;
        EXPECT_EQ(reader.offset, c.after) << c.service << " by " << c.offset << " from " << c.from;
        EXPECT_EQ(reader.current, reader.base + reader.offset);
    }
    // GXR_IO_TELL is not taken as a seek service and is refused with GXR_BAD_SERVICE.
    EXPECT_EQ(GXR_FileSeek(GXR_IO_TELL, &reader, 0), GXR_BAD_SERVICE);
    ASSERT_EQ(GXR_FileClose(&reader), GXR_OK);
}

// GXR_FileOpen refuses the write service, and an empty file, a missing path and a directory all
// fail with GXR_MAP_OPEN, with the reader's base left null.
TEST_F(GxrMapped, OpenRefusesOtherServicesEmptyMissingAndUnsharedFiles) {
    const std::string name = file("only", 10);
    GxrMapReader reader{};
    EXPECT_EQ(GXR_FileOpen(GXR_IO_OPEN_WRITE, &reader, name.c_str()), GXR_BAD_SERVICE);
    EXPECT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, file("empty", 0).c_str()), GXR_MAP_OPEN);
    EXPECT_EQ(reader.base, nullptr);
    EXPECT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, (dir_ / "missing").c_str()), GXR_MAP_OPEN);
    EXPECT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, dir_.c_str()), GXR_MAP_OPEN);

    ASSERT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, name.c_str()), GXR_OK);
    // The same file under another form of its name is a second, refused open.
    GxrMapReader other{};
    // The extra . component names the same file with a different string, so the refusal below does
    // not depend on the two strings matching.
    const std::string alias = (dir_ / "." / "only").string();
    EXPECT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &other, alias.c_str()), GXR_MAP_OPEN);
    // The service interface is refused as well, even with the exact name.
    EXPECT_EQ(GXR_MemMap(GXR_IO_OPEN_READ, &other, name.c_str(), 0, nullptr, nullptr), GXR_MAP_OPEN);
    // And a copy cannot read it either: the open allows no sharing.
    EXPECT_EQ(GXR_FileCopy(name.c_str(), (dir_ / "copy").c_str()), GXR_SOURCE_NOT_FOUND);
    ASSERT_EQ(GXR_FileClose(&reader), GXR_OK);
    // Once the first reader is closed, the alias opens normally.
    EXPECT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &other, alias.c_str()), GXR_OK);
    ASSERT_EQ(GXR_FileClose(&other), GXR_OK);
}

// GXR_MemMap takes the service code, the reader, a name for opens, a byte count or seek offset, a
// buffer for reads and an int out-pointer for tell; arguments a service does not use are passed as
// null or 0.
TEST_F(GxrMapped, ServiceInterfaceDrivesTheManagerByCode) {
    const std::string name = file("service", 20);
    GxrMapReader reader{};
    ASSERT_EQ(GXR_MemMap(GXR_IO_OPEN_BIN_READ, &reader, name.c_str(), 0, nullptr, nullptr), 0);
    char buffer[8];
    ASSERT_EQ(GXR_MemMap(GXR_IO_READ, &reader, nullptr, 8, buffer, nullptr), GXR_OK);
    EXPECT_EQ(std::string(buffer, 8), bytes(8));
    // Seeking 5 back from the end of the 20-byte file leaves the offset at 15, which the tell
    // below reads back.
    ASSERT_EQ(GXR_MemMap(GXR_IO_SEEK_END, &reader, nullptr, -5, nullptr, nullptr), GXR_OK);
    int offset = -1;
    ASSERT_EQ(GXR_MemMap(GXR_IO_TELL, &reader, nullptr, 0, nullptr, &offset), GXR_OK);
    EXPECT_EQ(offset, 15);
    // Writing is refused on this reader with GXR_BAD_SERVICE.
    EXPECT_EQ(GXR_MemMap(GXR_IO_WRITE, &reader, nullptr, 0, nullptr, &offset), GXR_BAD_SERVICE);
    ASSERT_EQ(GXR_MemMap(GXR_IO_CLOSE, &reader, nullptr, 0, nullptr, nullptr), GXR_OK);
    // A second close through the service interface also gives -1.
    EXPECT_EQ(GXR_MemMap(GXR_IO_CLOSE, &reader, nullptr, 0, nullptr, nullptr), -1);
}

// Eight threads each open the file, read all 4096 bytes, compare them and close it, fifty times
// over; each thread counts failures in its own slot of the vector, so no two threads write the
// same int.
TEST_F(GxrMapped, ReadersOnManyThreadsShareTheMapping) {
    const std::string name = file("threads", 4096);
    const std::string expected = bytes(4096);
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value so each thread keeps its own index; name, expected and failures
        // are shared by reference and outlive the threads, which are all joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                GxrMapReader reader{};
                std::string got(4096, '\0');
                // The || chain stops at the first failure, so a failed open skips the read and the
                // close.
                if (GXR_FileOpen(GXR_IO_OPEN_READ, &reader, name.c_str()) != GXR_OK ||
                    GXR_FileRead(&reader, 4096, got.data()) != GXR_OK || got != expected ||
                    GXR_FileClose(&reader) != GXR_OK) {
                    ++failures[t];
                }
            }
        });
    }
    // All threads are joined before the checks, so every failure count is final.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << t;
}

} // namespace
