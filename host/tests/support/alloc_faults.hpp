// Memory running out at every allocation of an operation in turn, for the
// tests of the host's callers: the host's allocations (kpl_mem_alloc and
// kpl_pmo_alloc) fail after n successes, for n = 0, 1, 2, ... until a run
// in which none was refused.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qovlib.h"
#include "xeq_host.h"

// One run's failure point: between start() and stop(), allocations fail
// after n successes.
class FailurePoint {
public:
    explicit FailurePoint(int n) : n_(n) {}
    ~FailurePoint() { stop(); }
    FailurePoint(const FailurePoint&) = delete;
    FailurePoint& operator=(const FailurePoint&) = delete;

    void start() {
        Xeq_Host_Alloc_Fail_After(n_);
        started_ = true;
    }
    void stop() {
        if (!started_) return;
        refused_ = Xeq_Host_Alloc_Failures();
        Xeq_Host_Alloc_Fail_After(-1);
        started_ = false;
    }
    // Allocations refused between start() and stop().
    int refused() const { return refused_; }

private:
    int n_;
    bool started_ = false;
    int refused_ = 0;
};

// Calls run(point) for the failure points n = 0, 1, 2, ... until a run in
// which no allocation was refused. run starts the point where the operation
// starts and stops it where it ends, checks what the operation left (a
// whole answer or the documented failure) and says whether it succeeded;
// the run in which nothing was refused must succeed. snapshot() (what
// lives, as any comparable value) and the trace frame depth are the same
// before and after each run.
template <typename Run, typename Snapshot>
void at_every_failure_point_of_run(Run run, Snapshot snapshot) {
    constexpr int kLimit = 100000; // far more allocations than any operation here makes
    for (int n = 0; n < kLimit; ++n) {
        SCOPED_TRACE("allocations failing after " + std::to_string(n));
        const auto before = snapshot();
        const int depth = Qov_Fstack_Depth();
        FailurePoint point(n);
        const bool succeeded = run(point);
        point.stop();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(Qov_Fstack_Depth(), depth);
        if (point.refused() == 0) {
            EXPECT_TRUE(succeeded);
            return;
        }
        if (::testing::Test::HasFailure()) return;
    }
    ADD_FAILURE() << "never succeeded";
}

// The same for attempt(*fresh()) failing from its start: attempt checks
// what it got itself and says whether it succeeded; fresh runs with memory
// and what it made is released with memory.
template <typename Attempt, typename Fresh, typename Snapshot>
void at_every_failure_point(Attempt attempt, Fresh fresh, Snapshot snapshot) {
    at_every_failure_point_of_run(
        [&](FailurePoint& point) {
            auto state = fresh();
            point.start();
            const bool succeeded = attempt(*state);
            point.stop();
            return succeeded;
        },
        snapshot);
}
