#include "in_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace xeqhost {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool write_all(int fd, const std::vector<double>& numbers) {
    const char* data = reinterpret_cast<const char*>(numbers.data());
    size_t left = numbers.size() * sizeof(double);
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written, left -= static_cast<size_t>(written);
    }
    return true;
}

// The child dies with its parent: a host that ends, however, during a
// layout leaves no Graphviz behind. The signal is asked for after the fork,
// so a parent that died before then is seen by the child's new parent.
// (Linux sends it when the thread that forked ends: the callers fork from
// the program's main thread.)
void die_with(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
}

// The child's processor time ends a little after the parent's wait would:
// should the parent be unable to kill it (stopped, say), the kernel does,
// with SIGXCPU at the soft limit and SIGKILL a second later. A lower limit
// the process already has is kept.
void limit_cpu(std::chrono::milliseconds limit) {
    rlimit cpu{};
    if (::getrlimit(RLIMIT_CPU, &cpu) != 0) return;
    const auto seconds = static_cast<rlim_t>(std::chrono::ceil<std::chrono::seconds>(limit).count()) + 1;
    cpu.rlim_cur = std::min(seconds, cpu.rlim_max);
    cpu.rlim_max = std::min(seconds + 1, cpu.rlim_max);
    ::setrlimit(RLIMIT_CPU, &cpu);
}

// The numbers after their count: a job that ends the child itself, even
// with status 0, is told from one that returned no numbers.
[[noreturn]] void run_child(const std::function<std::optional<std::vector<double>>()>& job, int fd,
                            pid_t parent, std::chrono::milliseconds limit) {
    die_with(parent);
    limit_cpu(limit);
    bool written = false;
    try {
        if (const std::optional<std::vector<double>> numbers = job())
            written = write_all(fd, {static_cast<double>(numbers->size())}) && write_all(fd, *numbers);
    } catch (...) {}
    ::_exit(written ? 0 : 1);
}

// Everything written to fd until its writer closes it, or nothing when the
// deadline passes first.
std::optional<std::string> read_all(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        bytes.append(chunk, static_cast<size_t>(got));
    }
}

bool exited_well(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::optional<std::vector<double>>
numbers_from_child(const std::function<std::optional<std::vector<double>>()>& job,
                   std::chrono::milliseconds limit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    Descriptor from_child(ends[0]), to_parent(ends[1]);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) run_child(job, to_parent.get(), parent, limit);
    to_parent.reset();
    const std::optional<std::string> bytes =
        read_all(from_child.get(), std::chrono::steady_clock::now() + limit);
    if (!bytes) ::kill(child, SIGKILL);
    if (!exited_well(child) || !bytes || bytes->size() < sizeof(double) ||
        bytes->size() % sizeof(double) != 0)
        return std::nullopt;
    std::vector<double> numbers(bytes->size() / sizeof(double));
    std::copy(bytes->begin(), bytes->end(), reinterpret_cast<char*>(numbers.data()));
    if (numbers.front() != static_cast<double>(numbers.size() - 1)) return std::nullopt;
    numbers.erase(numbers.begin());
    return numbers;
}

} // namespace xeqhost
