// How far apart two names are, for "did you mean" answers.
#pragma once

#include <string>

namespace xeqhost {

// Edits (insertions, deletions, substitutions, two neighbours swapped)
// from a to b, letter case aside.
size_t edit_distance(const std::string& a, const std::string& b);

} // namespace xeqhost
