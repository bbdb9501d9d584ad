// Work in a child process: the parent gets the child's numbers whole, or
// nothing, whatever the child does, and never waits past the limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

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

} // namespace
