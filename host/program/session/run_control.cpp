/*
 * Carries out the checks of a run: begin fixes the memory bound, from XEQHOST_RUN_MEMORY_MB or
 * else half the physical memory, and records it with the run's name. Each step first lets the face
 * serve the requests that wait, then stops the run for a closing face, a cancel, or resident
 * memory above the bound. The Run that begin returns clears that record when its scope ends.
 */
#include "run_control.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace xeqhost {
namespace {

constexpr char kMemoryVariable[] = "XEQHOST_RUN_MEMORY_MB";
constexpr std::uint64_t kMegabyte = 1024 * 1024;

std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes / kMegabyte) + " MB"; }

std::uint64_t half_the_physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    // The bound is half of pages times page size: 2,097,152 pages of 4096 bytes (8 GiB) give 4
    // GiB. When sysconf cannot tell either number, 4096 MB is used instead.
    return pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2
                                 : std::uint64_t{4096} * kMegabyte;
}

// The bound in bytes; nullopt when the variable is set to no whole number
// of megabytes above 0.
std::optional<std::uint64_t> memory_bound() {
    const char* set = std::getenv(kMemoryVariable);
    if (!set) return half_the_physical_memory();
    const char* end = set + std::strlen(set);
    std::uint64_t mb = 0;
    const auto [stop, error] = std::from_chars(set, end, mb);
    // An empty value, a sign, or trailing text such as "512MB" fails here, and so does 0; the last
    // test keeps mb * kMegabyte from overflowing.
    if (error != std::errc() || stop != end || mb == 0 || mb > UINT64_MAX / kMegabyte) return std::nullopt;
    return mb * kMegabyte;
}

// The process's resident memory: the second number of statm, in pages.
std::uint64_t resident_memory() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    // An unreadable statm gives 0, which no bound is below, so the memory check then lets the run
    // go on.
    if (!(statm >> size >> resident)) return 0;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace

RunControl::Run RunControl::begin(const std::string& what) {
    const std::optional<std::uint64_t> bound = memory_bound();
    if (!bound)
        throw RunStopped(what + " did not start: " + kMemoryVariable + " is \"" +
                             std::getenv(kMemoryVariable) + "\", not a whole number of megabytes above 0",
                         false);
    running_ = Going{what, *bound, false};
    return Run(*this);
}

std::optional<std::string> RunControl::running() const {
    return running_ ? std::optional<std::string>(running_->what) : std::nullopt;
}

bool RunControl::cancel() {
    if (!running_) return false;
    running_->cancelled = true;
    return true;
}

void RunControl::Run::step() {
    // With no serve function set, the face counts as open. Serving comes first, so a cancel that
    // arrives among the waiting requests ends the run in this same step rather than the next.
    const bool face_open = !control_.serve_waiting_ || control_.serve_waiting_();
    const Going& going = *control_.running_;
    if (!face_open) throw RunStopped(going.what + " was stopped: the server is stopping", false);
    if (going.cancelled) throw RunStopped(going.what + " was cancelled", true);
    if (const std::uint64_t held = resident_memory(); held > going.memory_bound)
        throw RunStopped(going.what + " was stopped: the process holds " + megabytes(held) +
                             " of memory, beyond the bound of " + megabytes(going.memory_bound) + " (" +
                             kMemoryVariable + ")",
                         false);
}

} // namespace xeqhost
