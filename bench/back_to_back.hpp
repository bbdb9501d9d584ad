// Timing a piece of work against its floor back to back: wall and CPU time
// of each run, and the median of the pairs' ratios. On a shared machine
// other processes stretch wall time; the thread's CPU time is the steadier
// figure, so both are reported.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace back_to_back {

struct Seconds {
    double wall = 0;
    double cpu = 0;
};

inline double thread_cpu_now() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
Seconds time_of(Work&& work) {
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = thread_cpu_now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
            thread_cpu_now() - cpu};
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The ratios of the pairs measured so far, work over floor.
class Ratios {
public:
    void add(const Seconds& floor, const Seconds& work) {
        wall_.push_back(work.wall / floor.wall);
        cpu_.push_back(work.cpu / floor.cpu);
        floor_total_.wall += floor.wall;
        floor_total_.cpu += floor.cpu;
        work_total_.wall += work.wall;
        work_total_.cpu += work.cpu;
    }
    double median_wall() const { return median(wall_); }
    double median_cpu() const { return median(cpu_); }
    size_t pairs() const { return wall_.size(); }
    const Seconds& floor_total() const { return floor_total_; }
    const Seconds& work_total() const { return work_total_; }

private:
    std::vector<double> wall_;
    std::vector<double> cpu_;
    Seconds floor_total_;
    Seconds work_total_;
};

} // namespace back_to_back
