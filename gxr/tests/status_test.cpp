// Status-message table, version, environment and heap functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "gxr/gxr.h"

// Defined in the C file with C linkage, so this declaration needs extern "C" to link.
extern "C" int gxr_c_header_probe(void);

#ifdef __SANITIZE_ADDRESS__
// The heap-exhaustion cases ask for impossible sizes; under AddressSanitizer
// those must fail as they do in production instead of aborting the run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// The table as published, one row a line: - CODE [`NAME`]: "TEXT"
std::vector<std::string> publishedRows() {
    // GXR_TEST_DATA_DIR must be a string literal, since it is joined to the file name at compile
    // time.
    std::ifstream in(GXR_TEST_DATA_DIR "/status_rows.txt");
    // Group 1 is the code and group 2 the text between the outer quotes; the backquoted name is
    // optional, and the greedy .* keeps any quotes inside a text.
    const std::regex row(R"re(^- (\d+)(?: `[A-Z_0-9]+`)?: "(.*)"$)re");
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) {
            // A malformed line fails the test, but reading goes on, so every bad line is reported
            // in one run.
            ADD_FAILURE() << "unreadable fixture line: " << line;
            continue;
        }
        // Codes must run 0, 1, 2 and so on with no gap, since a row's place in the vector is the
        // code it is later compared against.
        EXPECT_EQ(std::stoul(m[1]), texts.size());
        texts.push_back(m[2]);
    }
    return texts;
}

// Copies the looked-up text before freeing it; a null text becomes "<null>" so the comparison
// fails instead of crashing.
std::string message(int code) {
    char* text = nullptr;
    EXPECT_EQ(GXR_ErrorGet(code, &text), GXR_OK);
    std::string copy = text != nullptr ? text : "<null>";
    GXR_PtrFree(reinterpret_cast<void**>(&text));
    return copy;
}

TEST(GxrStatusTable, EveryRowMatchesThePublishedTextByteForByte) {
    const std::vector<std::string> rows = publishedRows();
    // The fixture must hold exactly one row for each code in the table.
    ASSERT_EQ(rows.size(), static_cast<size_t>(GXR_STATUS_ROWS));
    for (int code = 0; code < GXR_STATUS_ROWS; ++code) {
        EXPECT_EQ(message(code), rows[code]) << "code " << code;
    }
    // Trailing blanks are part of the texts.
    EXPECT_EQ(message(GXR_COMPLETE), "GXR -- Operation complete ");
    EXPECT_EQ(message(GXR_BAD_DATUM), "GXR -- Datum Code is invalid ");
}

TEST(GxrStatusTable, CodesOutsideTheTableAreWordedAsInvalidCode) {
    // GXR_STATUS_ROWS is the first code past the last row; all four codes get the same
    // invalid-code text, while the lookup itself still returns GXR_OK.
    for (int code : {GXR_STATUS_ROWS, -1, 100000, INT32_MIN}) {
        EXPECT_EQ(message(code), "GXR -- Invalid error code") << code;
    }
    // 303 gets a row text of its own, not the invalid-code text.
    EXPECT_EQ(message(303), "YBR -- Analysis Results color table is corrupt.");
    // A null out-pointer is refused with GXR_NULL_POINTER.
    EXPECT_EQ(GXR_ErrorGet(0, nullptr), GXR_NULL_POINTER);
}

TEST(GxrFrame, VersionFillsTheFourTexts) {
    // Each buffer is exactly one byte longer than the text expected in it, so the terminator fits
    // with nothing to spare.
    char name[13];
    char version[8];
    char date[13];
    char extra[4];
    ASSERT_EQ(GXR_VersionGet(name, version, date, extra), GXR_OK);
    EXPECT_STREQ(name, "QWPX Utility");
    EXPECT_STREQ(version, "4.1.1.0");
    EXPECT_STREQ(date, "NOV 15, 1999");
    EXPECT_STREQ(extra, "N/A");
    // Filling name first shows that a call refused for a null argument writes nothing into name.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(GXR_VersionGet(name, version, nullptr, extra), GXR_NULL_POINTER);
    EXPECT_EQ(name[0], 'x');
}

TEST(GxrFrame, EnvironmentLookupHandsBackTheEnvironmentsOwnText) {
    ASSERT_EQ(setenv("GXR_TEST_VARIABLE", "some value", 1), 0);
    char* value = nullptr;
    ASSERT_EQ(GXR_EnvGet("GXR_TEST_VARIABLE", &value), GXR_OK);
    // Pointer equality, not string equality: the result is the environment's own storage rather
    // than a copy, so it must not be handed to GXR_PtrFree.
    EXPECT_EQ(value, std::getenv("GXR_TEST_VARIABLE"));
    EXPECT_STREQ(value, "some value");

    unsetenv("GXR_TEST_VARIABLE");
    char sentinel[] = "unchanged";
    value = sentinel;
    // An unset name gives GXR_ENV_ERROR and leaves the out-pointer as it was.
    EXPECT_EQ(GXR_EnvGet("GXR_TEST_VARIABLE", &value), GXR_ENV_ERROR);
    EXPECT_EQ(value, sentinel);
    EXPECT_EQ(GXR_EnvGet(nullptr, &value), GXR_NULL_POINTER);
    EXPECT_EQ(GXR_EnvGet("PATH", nullptr), GXR_NULL_POINTER);
}

TEST(GxrFrame, MemGetZeroFillsAndGivesABlockForZeroBytes) {
    void* block = nullptr;
    // 64 elements of 4 bytes make 256 bytes, and every one must read zero.
    ASSERT_EQ(GXR_MemGet(&block, 64, 4), GXR_OK);
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
    GXR_PtrFree(&block);

    // A zero size still yields a non-null block, which must be freed.
    ASSERT_EQ(GXR_MemGet(&block, 0, 8), GXR_OK);
    EXPECT_NE(block, nullptr);
    GXR_PtrFree(&block);

    // SIZE_MAX elements of 16 bytes would overflow size_t, so the call reports GXR_NO_MEMORY and
    // sets the pointer to null.
    EXPECT_EQ(GXR_MemGet(&block, SIZE_MAX, 16), GXR_NO_MEMORY);
    EXPECT_EQ(block, nullptr);
}

TEST(GxrFrame, MemReallocKeepsContentsAndSizeZeroReleases) {
    void* block = nullptr;
    ASSERT_EQ(GXR_MemRealloc(&block, 4), GXR_OK); // null allocates
    std::memcpy(block, "abc", 4);
    // Growing to 1 MiB keeps the first four bytes, so the text is still there.
    ASSERT_EQ(GXR_MemRealloc(&block, 1 << 20), GXR_OK);
    EXPECT_STREQ(static_cast<char*>(block), "abc");
    // A size of 0 releases the block, reports GXR_NO_MEMORY and leaves the pointer null.
    EXPECT_EQ(GXR_MemRealloc(&block, 0), GXR_NO_MEMORY);
    EXPECT_EQ(block, nullptr);

    // A resize that fails leaves null and no block behind (the sanitizer build
    // would report the leak).
    ASSERT_EQ(GXR_MemGet(&block, 1, 16), GXR_OK);
    // A size of SIZE_MAX - 8 cannot be met; the 1-byte block is not left behind and the pointer is
    // nulled.
    EXPECT_EQ(GXR_MemRealloc(&block, SIZE_MAX - 8), GXR_NO_MEMORY);
    EXPECT_EQ(block, nullptr);
}

TEST(GxrFrame, PtrFreeReleasesOnceAndAcceptsNull) {
    void* block = nullptr;
    // Freeing a null block is accepted and returns GXR_OK.
    EXPECT_EQ(GXR_PtrFree(&block), GXR_OK);
    ASSERT_EQ(GXR_MemGet(&block, 1, 1), GXR_OK);
    // A real block is freed and its pointer nulled, so the next call is again a null free and
    // cannot free the block twice.
    EXPECT_EQ(GXR_PtrFree(&block), GXR_OK);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(GXR_PtrFree(&block), GXR_OK);
    // Even a null pointer-to-pointer is accepted.
    EXPECT_EQ(GXR_PtrFree(nullptr), GXR_OK);
}

// The probe returns its count of failed checks, so 0 means every C-side check held.
TEST(GxrFrame, HeaderCompilesAsPlainCAndLinks) { EXPECT_EQ(gxr_c_header_probe(), 0); }

} // namespace
