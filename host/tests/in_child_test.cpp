// Work in a child process: the parent gets the child's numbers whole, or
// nothing, whatever the child does, and never waits past the limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "in_child.hpp"

namespace {

using Job = std::function<std::optional<std::vector<double>>()>;
using namespace std::chrono_literals;

TEST(InChild, TheChildsNumbersComeBackWhole) {
    std::vector<double> many(100000); // far beyond what a pipe holds at once
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i) / 3;
    for (const std::vector<double>& numbers : {std::vector<double>{}, std::vector<double>{1.5, -2}, many})
        EXPECT_EQ(xeqhost::numbers_from_child([&] { return numbers; }, 10s), numbers);
}

TEST(InChild, AChildThatFailsGivesNothing) {
    const struct {
        const char* what;
        Job job;
    } cases[] = {
        {"returns nothing", [] { return std::nullopt; }},
        {"throws", []() -> std::optional<std::vector<double>> { throw std::runtime_error("no"); }},
        {"aborts", []() -> std::optional<std::vector<double>> { std::abort(); }},
        {"exits well before answering", []() -> std::optional<std::vector<double>> { ::_exit(0); }},
    };
    for (const auto& c : cases) EXPECT_EQ(xeqhost::numbers_from_child(c.job, 10s), std::nullopt) << c.what;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child left behind";
}

TEST(InChild, AChildPastTheLimitIsKilled) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(xeqhost::numbers_from_child(
                  [] {
                      std::this_thread::sleep_for(60s);
                      return std::optional<std::vector<double>>(std::vector<double>{1});
                  },
                  200ms),
              std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child left behind";
}

// Waits up to limit for child to end; its status, or nothing (it is
// killed and reaped then).
std::optional<int> status_within(pid_t child, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return std::nullopt;
}

// A host killed while it waits for its child's layout left the child (dot
// running) behind, for as long as dot ran.
TEST(InChild, TheChildDiesWithItsParent) {
    // The orphaned child comes to this process, which can then wait for it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        ::close(ends[0]);
        xeqhost::numbers_from_child(
            [&] {
                const pid_t me = ::getpid();
                if (::write(ends[1], &me, sizeof me) != sizeof me) ::_exit(1);
                std::this_thread::sleep_for(60s);
                return std::optional<std::vector<double>>(std::vector<double>{1});
            },
            60s);
        ::_exit(0);
    }
    ::close(ends[1]);
    pid_t layout = 0;
    const bool told = ::read(ends[0], &layout, sizeof layout) == sizeof layout;
    ::close(ends[0]);
    ::kill(host, SIGKILL);
    ::waitpid(host, nullptr, 0);
    ASSERT_TRUE(told);
    const std::optional<int> status = status_within(layout, 10s);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(status.has_value()) << "the child outlived its parent";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

// Should the parent be unable to kill it, the kernel ends the child a
// little after the parent's limit.
TEST(InChild, TheChildsProcessorTimeEndsALittleAfterTheLimit) {
    for (const auto limit : {200ms, 5000ms}) {
        const auto limits = xeqhost::numbers_from_child(
            [] {
                rlimit cpu{};
                ::getrlimit(RLIMIT_CPU, &cpu);
                return std::optional<std::vector<double>>(std::vector<double>{
                    static_cast<double>(cpu.rlim_cur), static_cast<double>(cpu.rlim_max)});
            },
            limit);
        ASSERT_TRUE(limits.has_value());
        const double seconds = std::chrono::duration<double>(limit).count();
        EXPECT_GE((*limits)[0], seconds);
        EXPECT_LE((*limits)[0], seconds + 2);
        EXPECT_GT((*limits)[1], (*limits)[0]);
        EXPECT_LE((*limits)[1], seconds + 3);
    }
}

} // namespace
