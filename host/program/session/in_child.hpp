// Work run in a child process of its own, for libraries that keep global
// state, may take long, or end their process when something fails: what
// goes wrong stays in the child, and the parent gets an answer or nothing,
// never a crash or a wait past its limit.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace xeqhost {

// Runs job in a forked child and returns the numbers it returned; nothing
// when it returned nothing, threw, died, or was still running after limit
// (it is killed then). The child ends with _exit: no handler of the
// parent's exit runs in it. It dies with the calling thread, and its
// processor time is limited to a little more than limit, in case the
// parent cannot kill it. Call it from one thread while no other thread
// loads libraries.
std::optional<std::vector<double>>
numbers_from_child(const std::function<std::optional<std::vector<double>>()>& job,
                   std::chrono::milliseconds limit);

} // namespace xeqhost
