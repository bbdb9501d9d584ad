// Locks, threads, byte order, time stamps and RPC start-up.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "gxr/gxr.h"

namespace {

using namespace std::chrono_literals;

// Long enough for a thread that is not blocked to get past a lock.
constexpr auto kSettle = 100ms;

// Each GXR_ThreadInit raises a count and each GXR_ThreadCleanup lowers it. The file-manager lock
// exists only while the count is above zero. Two inits and one cleanup leave the count at 1, so
// the open in between succeeds, and the second cleanup brings it to 0 and takes the lock away.
TEST(GxrLocks, InitNestsAndOnlyTheLastCleanupDestroysTheFileManagerLock) {
    // The process id in the name keeps runs of this test in parallel processes from sharing one
    // file.
    const std::string name =
        (std::filesystem::temp_directory_path() / ("gxr-lock-" + std::to_string(getpid()))).string();
    // Writes a few bytes so that the read-only opens below find an existing file.
    std::ofstream(name) << "data";
    GxrMapReader reader{};

    ASSERT_EQ(GXR_ThreadInit(), GXR_OK);
    ASSERT_EQ(GXR_ThreadInit(), GXR_OK);
    EXPECT_EQ(GXR_ThreadCleanup(), GXR_OK);
    ASSERT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, name.c_str()), GXR_OK); // lock still there
    ASSERT_EQ(GXR_FileClose(&reader), GXR_OK);
    EXPECT_EQ(GXR_ThreadCleanup(), GXR_OK);
    // No file-manager lock: open and close refuse to run unguarded.
    EXPECT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, name.c_str()), GXR_MUTEX_LOCK);
    // A refused open leaves the zero-initialised reader as it was, with base still null.
    EXPECT_EQ(reader.base, nullptr);
    EXPECT_EQ(GXR_FileClose(&reader), GXR_MUTEX_LOCK);

    // A cleanup without its init drives the count below zero; the next init
    // then creates nothing.
    EXPECT_EQ(GXR_ThreadCleanup(), GXR_OK);
    // Trace: the extra cleanup left the count at -1, and this init only brings it back to 0, one
    // step short of creating the lock.
    ASSERT_EQ(GXR_ThreadInit(), GXR_OK);
    EXPECT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, name.c_str()), GXR_MUTEX_LOCK);
    ASSERT_EQ(GXR_ThreadInit(), GXR_OK); // count 0 again: creates
    ASSERT_EQ(GXR_FileOpen(GXR_IO_OPEN_READ, &reader, name.c_str()), GXR_OK);
    ASSERT_EQ(GXR_FileClose(&reader), GXR_OK);
    // Brings the count back to 0, so the lock is gone again when the next test starts.
    EXPECT_EQ(GXR_ThreadCleanup(), GXR_OK);
    std::filesystem::remove(name);
}

// Takes one lock through create, take, give and destroy, and checks the status each misuse
// returns: giving a lock nobody holds, an unknown service code, a destroyed handle and a null
// handle pointer.
TEST(GxrLocks, ServiceOperations) {
    GxrLock lock = nullptr;
    ASSERT_EQ(GXR_ThreadMutexService(GXR_LOCK_CREATE, &lock), GXR_OK);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(GXR_ThreadMutexService(GXR_LOCK_GIVE, &lock), GXR_MUTEX_UNLOCK); // free already
    ASSERT_EQ(GXR_ThreadMutexService(GXR_LOCK_TAKE, &lock), GXR_OK);
    ASSERT_EQ(GXR_ThreadMutexService(GXR_LOCK_GIVE, &lock), GXR_OK);
    EXPECT_EQ(GXR_ThreadMutexService(GXR_LOCK_GIVE, &lock), GXR_MUTEX_UNLOCK);
    // Neither 5 nor 0 is accepted as a service code, so the call returns GXR_BAD_SERVICE and the
    // lock is left alone.
    EXPECT_EQ(GXR_ThreadMutexService(5, &lock), GXR_BAD_SERVICE);
    EXPECT_EQ(GXR_ThreadMutexService(0, &lock), GXR_BAD_SERVICE);
    EXPECT_EQ(GXR_ThreadMutexService(GXR_LOCK_DESTROY, &lock), GXR_OK);
    // Destroy writes null back through the handle pointer, which is why the take that follows
    // finds no lock.
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(GXR_ThreadMutexService(GXR_LOCK_TAKE, &lock), GXR_MUTEX_LOCK); // no lock
    EXPECT_EQ(GXR_ThreadMutexService(GXR_LOCK_TAKE, nullptr), GXR_NULL_POINTER);
}

// The taker takes the lock and then tries to take it again. A recursive lock would let the second
// take return at once, and stage would reach 2 before the main thread gave anything back.
TEST(GxrLocks, NotRecursiveAndReleasedByAnyThread) {
    GxrLock lock = nullptr;
    ASSERT_EQ(GXR_ThreadMutexService(GXR_LOCK_CREATE, &lock), GXR_OK);
    std::atomic<int> stage{0};
    std::thread taker([&] {
        GXR_ThreadMutexService(GXR_LOCK_TAKE, &lock);
        stage = 1;
        GXR_ThreadMutexService(GXR_LOCK_TAKE, &lock); // blocks: the lock is its own
        stage = 2;
    });
    while (stage < 1) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(stage, 1);
    // Another thread gives the lock back, which lets the taker through.
    ASSERT_EQ(GXR_ThreadMutexService(GXR_LOCK_GIVE, &lock), GXR_OK);
    taker.join();
    EXPECT_EQ(stage, 2);
    // The taker's second take left the lock held when that thread ended, so it is given back here
    // before destroy.
    ASSERT_EQ(GXR_ThreadMutexService(GXR_LOCK_GIVE, &lock), GXR_OK);
    GXR_ThreadMutexService(GXR_LOCK_DESTROY, &lock);
}

// State shared between a test and the thread it starts. Both fields are atomics because the thread
// writes and the test reads without a lock. release lets the test decide when a thread may finish.
struct Work {
    std::atomic<int> value{0};
    std::atomic<bool> release{false};
};

void setToSeven(void* argument) { static_cast<Work*>(argument)->value = 7; }

// Stores 1, then ends its own thread through GXR_ThreadExit; a 2 in value would mean the call had
// returned.
void exitHalfway(void* argument) {
    static_cast<Work*>(argument)->value = 1;
    GXR_ThreadExit();
    static_cast<Work*>(argument)->value = 2; // never reached
}

// Spins until the test sets release, so waiters started in the meantime are sure to find the
// thread still running. Then it stores 3.
void waitForRelease(void* argument) {
    auto* work = static_cast<Work*>(argument);
    while (!work->release) std::this_thread::sleep_for(1ms);
    work->value = 3;
}

// A handle from GXR_ThreadCreate is joined once. Later waits on that handle, and a wait on -1,
// return GXR_OK; a wait that blocked would hang the test.
TEST(GxrThreads, StartWaitAndWaitAgain) {
    Work work;
    GxrThread thread = -1;
    ASSERT_EQ(GXR_ThreadCreate(setToSeven, &work, &thread), GXR_OK);
    EXPECT_NE(thread, -1);
    ASSERT_EQ(GXR_ThreadWait(thread), GXR_OK);
    EXPECT_EQ(work.value, 7);
    // The handle no longer designates a thread: not an error, and no second
    // join of a stale thread.
    EXPECT_EQ(GXR_ThreadWait(thread), GXR_OK);
    EXPECT_EQ(GXR_ThreadWait(-1), GXR_OK);
    EXPECT_EQ(GXR_ThreadCreate(nullptr, &work, &thread), GXR_NULL_POINTER);
}

// Address space of the process in KiB.
long addressSpaceKiB() {
    // Linux only: reads the VmSize line of /proc/self/status. std::stol skips the blanks after the
    // seven-character prefix and stops at the unit, so "VmSize:   123456 kB" gives 123456. Returns
    // -1 when no such line exists, which fails the caller's ASSERT_GT.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    }
    return -1;
}

void markDone(void* argument) { static_cast<std::atomic<bool>*>(argument)->store(true); }

// Threads nobody waits for give their stacks back when they end: a few
// hundred of them, one after another, leave the address space about where
// it was (kept, each would hold its stack of several megabytes).
TEST(GxrThreads, FinishedThreadsNobodyWaitsForReleaseTheirStacks) {
    // The allowance is 1024 * 1024 KiB, that is 1 GiB, well below what 400 kept stacks of several
    // megabytes each would add.
    constexpr int kThreads = 400;
    constexpr long kAllowedGrowthKiB = 1024 * 1024;
    const long before = addressSpaceKiB();
    ASSERT_GT(before, 0);
    GxrThread last = -1;
    for (int i = 0; i < kThreads; ++i) {
        // Each iteration waits until its thread has stored true before starting the next, so the
        // threads run one after another; only the last handle is kept.
        std::atomic<bool> done{false};
        ASSERT_EQ(GXR_ThreadCreate(markDone, &done, &last), GXR_OK);
        while (!done.load()) std::this_thread::yield();
    }
    // Gives the last thread time to finish exiting after its store, before the address space is
    // measured.
    std::this_thread::sleep_for(50ms);
    EXPECT_LT(addressSpaceKiB() - before, kAllowedGrowthKiB);
    // Waiting for a thread that ended unwaited is no error.
    EXPECT_EQ(GXR_ThreadWait(last), GXR_OK);
}

TEST(GxrThreads, ExitEndsTheCallingThread) {
    Work work;
    GxrThread thread = -1;
    ASSERT_EQ(GXR_ThreadCreate(exitHalfway, &work, &thread), GXR_OK);
    ASSERT_EQ(GXR_ThreadWait(thread), GXR_OK);
    EXPECT_EQ(work.value, 1);
}

// Two test threads wait on one GXR thread. Both must stay blocked until release is set; after that
// both must return GXR_OK and see value 3, which shows the wait ends only after the thread
// function has returned.
TEST(GxrThreads, TwoWaitersBothReturnOnceTheThreadHasEnded) {
    Work work;
    GxrThread thread = -1;
    ASSERT_EQ(GXR_ThreadCreate(waitForRelease, &work, &thread), GXR_OK);
    std::atomic<int> returned{0};
    std::atomic<int> sawValue{0};
    auto waiter = [&] {
        // sawValue counts only waiters that both got GXR_OK and found the thread's final store.
        if (GXR_ThreadWait(thread) == GXR_OK && work.value == 3) ++sawValue;
        ++returned;
    };
    std::thread first(waiter);
    std::thread second(waiter);
    // After kSettle, with release still unset, neither waiter may have returned.
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(returned, 0);
    work.release = true;
    first.join();
    second.join();
    EXPECT_EQ(sawValue, 2);
}

// handle 0 means not yet published. The thread exists before GXR_ThreadCreate stores its handle,
// so the test copies the handle in afterwards and the thread spins until then. status starts at -1
// so that an unset result stays visible.
struct SelfWait {
    std::atomic<GxrThread> handle{0};
    std::atomic<int> status{-1};
};

void waitForItself(void* argument) {
    auto* self = static_cast<SelfWait*>(argument);
    while (self->handle == 0) std::this_thread::sleep_for(1ms);
    // The wait on its own handle must return GXR_CANNOT_WAIT rather than block. The main thread's
    // wait then still joins the thread normally.
    self->status = GXR_ThreadWait(self->handle);
}

TEST(GxrThreads, AThreadCannotWaitForItselfButOthersStillCan) {
    SelfWait self;
    GxrThread thread = -1;
    ASSERT_EQ(GXR_ThreadCreate(waitForItself, &self, &thread), GXR_OK);
    self.handle = thread;
    EXPECT_EQ(GXR_ThreadWait(thread), GXR_OK);
    EXPECT_EQ(self.status, GXR_CANNOT_WAIT);
}

TEST(GxrThreads, IdentifierIsTheSystemThreadId) {
    uint32_t mine = 0;
    ASSERT_EQ(GXR_ThreadIDGet(&mine), GXR_OK);
    EXPECT_EQ(mine, static_cast<uint32_t>(syscall(SYS_gettid)));
    uint32_t other = 0;
    // A second thread must report an id different from the test thread's, so the value is per
    // thread and not per process.
    std::thread([&] { GXR_ThreadIDGet(&other); }).join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(GXR_ThreadIDGet(nullptr), GXR_NULL_POINTER);
}

// The asserts on 0x1234 show GXR_BIG reversing the bytes and GXR_LITTLE leaving them. An unknown
// order returns GXR_BAD_BYTE_ORDER and leaves the value unchanged.
TEST(GxrByteOrder, SwapsReverseForBigAndKeepForLittle) {
    uint16_t s = 0x1234;
    EXPECT_EQ(GXR_ShortSwap(GXR_BIG, &s), GXR_OK);
    EXPECT_EQ(s, 0x3412);
    s = 0x1234;
    EXPECT_EQ(GXR_ShortSwap(GXR_LITTLE, &s), GXR_OK);
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(GXR_ShortSwap(2, &s), GXR_BAD_BYTE_ORDER);
    EXPECT_EQ(s, 0x1234);

    unsigned char l[4] = {0x11, 0x22, 0x33, 0x44};
    // The four bytes are swapped in place: 11 22 33 44 becomes 44 33 22 11, and the second swap
    // restores them.
    EXPECT_EQ(GXR_LongSwap(GXR_BIG, l), GXR_OK);
    EXPECT_EQ(std::memcmp(l, "\x44\x33\x22\x11", 4), 0);
    EXPECT_EQ(GXR_FloatSwap(GXR_BIG, l), GXR_OK); // the same operation under its second name
    EXPECT_EQ(std::memcmp(l, "\x11\x22\x33\x44", 4), 0);
    EXPECT_EQ(GXR_LongSwap(-1, l), GXR_BAD_BYTE_ORDER);

    // The double is compared byte by byte through memcpy copies, so the check does not depend on
    // what number the swapped bits form. Two swaps must give back exactly 1234.5678.
    double d = 1234.5678;
    unsigned char before[8];
    std::memcpy(before, &d, 8);
    ASSERT_EQ(GXR_DoubleSwap(GXR_BIG, &d), GXR_OK);
    unsigned char after[8];
    std::memcpy(after, &d, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(after[i], before[7 - i]) << i;
    ASSERT_EQ(GXR_DoubleSwap(GXR_BIG, &d), GXR_OK);
    EXPECT_EQ(d, 1234.5678);
    EXPECT_EQ(GXR_DoubleSwap(GXR_LITTLE, nullptr), GXR_NULL_POINTER);
}

// The stamp must equal local time formatted as %Y%m%d.%H.%M.%S. Reading the clock before and after
// the call covers a second boundary crossed during it.
TEST(GxrTime, StampIsLocalTimeAsYearMonthDayDotHourMinuteSecond) {
    auto stamp = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d.%H.%M.%S", &local);
        return std::string(text);
    };
    const std::time_t before = std::time(nullptr);
    char* text = nullptr;
    ASSERT_EQ(GXR_DateTimeGet(&text), GXR_OK);
    const std::time_t after = std::time(nullptr);
    ASSERT_NE(text, nullptr);
    const std::string got = text;
    // The text is allocated by the library; got copies it before GXR_PtrFree releases it.
    GXR_PtrFree(reinterpret_cast<void**>(&text));
    EXPECT_TRUE(std::regex_match(got, std::regex(R"(\d{8}\.\d{2}\.\d{2}\.\d{2})"))) << got;
    EXPECT_TRUE(got == stamp(before) || got == stamp(after)) << got;
    EXPECT_EQ(GXR_DateTimeGet(nullptr), GXR_NULL_POINTER);
}

// A second GXR_RPCInit must succeed just as the first did.
TEST(GxrRpc, InitIsIdempotent) {
    EXPECT_EQ(GXR_RPCInit(), GXR_OK);
    EXPECT_EQ(GXR_RPCInit(), GXR_OK);
}

} // namespace
