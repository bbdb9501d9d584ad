// qovlib: text lists and per-thread trace frames.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "qovlib.h"

namespace {

// ---- text lists -------------------------------------------------------------

TEST(QovTextlist, AppendPositionsAndCopies) {
    // Position -1 appends at the tail, -2 inserts at the head, and n inserts before index n, where
    // n may equal the count. Traced: "second", then "first" at the head, then "last", then "third"
    // at 2, then "" at 4, which is the count at that moment. That gives five lines; 6 and -3 lie
    // out of range and null is refused.
    QovT_Textlist* list = Qov_Textlist_Create();
    ASSERT_NE(list, nullptr);
    char line[] = "second";
    EXPECT_EQ(Qov_Textlist_Append(list, line, -1), 1);
    line[0] = 'X'; // the list keeps its own copy
    EXPECT_EQ(Qov_Textlist_Append(list, "first", -2), 1);
    EXPECT_EQ(Qov_Textlist_Append(list, "last", -1), 1);
    EXPECT_EQ(Qov_Textlist_Append(list, "third", 2), 1);
    EXPECT_EQ(Qov_Textlist_Append(list, "", 4), 1);
    EXPECT_EQ(Qov_Textlist_Append(list, "bad", 6), 0);
    EXPECT_EQ(Qov_Textlist_Append(list, "bad", -3), 0);
    EXPECT_EQ(Qov_Textlist_Append(list, nullptr, -1), 0);
    ASSERT_EQ(Qov_Textlist_Count(list), 5);
    const char* expected[] = {"first", "second", "third", "last", ""};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(Qov_Textlist_Line_Get(list, i), expected[i]);
    EXPECT_EQ(Qov_Textlist_Line_Get(list, 5), nullptr);
    EXPECT_EQ(Qov_Textlist_Line_Get(list, -1), nullptr);
    Qov_Textlist_Destroy(list);

    EXPECT_EQ(Qov_Textlist_Append(nullptr, "x", -1), 0);
    EXPECT_EQ(Qov_Textlist_Count(nullptr), 0);
    EXPECT_EQ(Qov_Textlist_Line_Get(nullptr, 0), nullptr);
    Qov_Textlist_Destroy(nullptr);
}

// ---- trace frames -----------------------------------------------------------

int framed_leaf() {
    // QOV_FRAME opens a frame that closes when its scope ends; Qov_Fstack_Depth counts the frames
    // open on this thread.
    QOV_FRAME("framed_leaf()");
    return Qov_Fstack_Depth();
}

int framed_caller(bool early) {
    QOV_FRAME("framed_caller(early)");
    if (early) return Qov_Fstack_Depth();
    return framed_leaf();
}

void framed_thrower() {
    QOV_FRAME("framed_thrower()");
    throw std::runtime_error("out");
}

// Prints into a temporary file, sizes the text by ftell at the end of the file, rewinds and reads
// it back. The text is trimmed to what fread actually got.
std::string printed_frames() {
    FILE* out = std::tmpfile();
    Qov_Fstack_Print(out);
    std::string text(static_cast<size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    const size_t got = std::fread(text.data(), 1, text.size(), out);
    std::fclose(out);
    text.resize(got);
    return text;
}

TEST(QovFstack, FramesCloseOnEveryExit) {
    const int base = Qov_Fstack_Depth();
    // Calling through to the leaf gives two frames and returning early gives one. After the throw
    // the depth is back to base, so frames close both on return and on an exception.
    EXPECT_EQ(framed_caller(false), base + 2);
    EXPECT_EQ(framed_caller(true), base + 1);
    EXPECT_THROW(framed_thrower(), std::runtime_error);
    EXPECT_EQ(Qov_Fstack_Depth(), base);
}

TEST(QovFstack, PrintShowsOpenFramesInnermostFirst) {
    EXPECT_EQ(printed_frames(), "Trace frames: none open\n");
    QOV_FRAME("outer(int)");
    // Each frame records the line where it was opened; inner() is opened four lines below outer,
    // and the innermost frame gets the highest number, #1.
    const int outer_line = __LINE__ - 1;
    std::string text;
    {
        QOV_FRAME("inner()");
        text = printed_frames();
    }
    const std::string expected = "Trace frames (2 open, innermost first):\n  #1 inner(), line " +
                                 std::to_string(outer_line + 4) + "\n  #0 outer(int), line " +
                                 std::to_string(outer_line) + "\n";
    EXPECT_EQ(text, expected);
    Qov_Fstack_Print(nullptr);
}

int recurse(int levels) {
    QOV_FRAME("recurse(levels)");
    if (levels == 1) return Qov_Fstack_Depth();
    return recurse(levels - 1);
}

int recurse_and_print(int levels, std::string& printed) {
    QOV_FRAME("recurse_and_print(levels, printed)");
    if (levels == 1) {
        printed = printed_frames();
        return Qov_Fstack_Depth();
    }
    return recurse_and_print(levels - 1, printed);
}

// Frames beyond the recorded depth are counted but must not write past the
// stack: the outermost frame's record survives a runaway recursion.
TEST(QovFstack, DepthOverflowIsCountedNotRecorded) {
    // The test needs no frame open beforehand, so that its own frame sits in slot 0.
    ASSERT_EQ(Qov_Fstack_Depth(), 0);
    QOV_FRAME("overflow_test");
    const int line = __LINE__ - 1;
    const QovT_Thread_Local_Data* data = Qov_Thread_Data_Get();
    const QovT_Fstack_Static_Info* outermost = data->frames[0];
    const int extra = 40;
    // With N = QOVC_FSTACK_MAX_DEPTH, recurse opens N + 40 frames on top of overflow_test, and all
    // 1 + N + 40 are counted though only N are recorded. After the return the depth is 1 again,
    // and slot 0 still holds the outer frame and its line.
    EXPECT_EQ(recurse(QOVC_FSTACK_MAX_DEPTH + extra), 1 + QOVC_FSTACK_MAX_DEPTH + extra);
    EXPECT_EQ(Qov_Fstack_Depth(), 1);
    EXPECT_EQ(data->frames[0], outermost);
    EXPECT_EQ(data->lines[0], line);
    EXPECT_STREQ(data->frames[QOVC_FSTACK_MAX_DEPTH - 1]->label, "recurse(levels)");

    std::string printed;
    // N + 4 recursive frames on top of overflow_test give a depth of N + 5; N of them are
    // recorded, so the print names the 5 beyond them as not recorded.
    EXPECT_EQ(recurse_and_print(QOVC_FSTACK_MAX_DEPTH + 4, printed), QOVC_FSTACK_MAX_DEPTH + 5);
    EXPECT_NE(printed.find("(" + std::to_string(QOVC_FSTACK_MAX_DEPTH + 5) + " open, innermost first)"),
              std::string::npos);
    EXPECT_NE(printed.find("... 5 deeper frames not recorded\n"), std::string::npos);
    EXPECT_NE(printed.find("#0 overflow_test, line " + std::to_string(line) + "\n"), std::string::npos);
}

TEST(QovFstack, EachThreadHasItsOwnFrames) {
    QOV_FRAME("main thread frame");
    QovT_Thread_Local_Data* main_data = Qov_Thread_Data_Get();
    // In multi-thread mode, each thread's data is kept under the pthread key.
    EXPECT_EQ(pthread_getspecific(static_cast<pthread_key_t>(QovS_Thread_Data_Key)), main_data);
    const int main_depth = Qov_Fstack_Depth();

    QovT_Thread_Local_Data* other_data = nullptr;
    int other_start = -1;
    int other_inner = -1;
    int other_end = -1;
    // The new thread starts at depth 0, reaches 2 inside framed_caller and ends at 0; the main
    // thread's depth and data stay as they were.
    std::thread other([&] {
        other_data = Qov_Thread_Data_Get();
        other_start = Qov_Fstack_Depth();
        other_inner = framed_caller(false);
        other_end = Qov_Fstack_Depth();
    });
    other.join(); // the key's destructor releases the thread's data

    EXPECT_NE(other_data, main_data);
    EXPECT_EQ(other_start, 0);
    EXPECT_EQ(other_inner, 2);
    EXPECT_EQ(other_end, 0);
    EXPECT_EQ(Qov_Fstack_Depth(), main_depth);
    EXPECT_EQ(Qov_Thread_Data_Get(), main_data);
}

TEST(QovFstack, SingleThreadModeUsesTheSharedPointer) {
    ASSERT_EQ(Qov_Fstack_Depth(), 0);
    // Turning the multi-thread flag off makes Qov_Thread_Data_Get return the shared pointer.
    // Setting it back to 1 restores this thread's own data, which is not the shared one.
    QovS_Mt_Multiple_Threads = 0;
    QovT_Thread_Local_Data* single = Qov_Thread_Data_Get();
    EXPECT_EQ(single, QovS_Single_Thread_Local_Data_Ptr);
    EXPECT_NE(single, nullptr);
    EXPECT_EQ(framed_caller(false), single->depth + 2);
    EXPECT_EQ(single->depth, 0);
    QovS_Mt_Multiple_Threads = 1;
    EXPECT_NE(Qov_Thread_Data_Get(), single);
}

} // namespace
