// Nodes named on the command line: by the hierarchical name, or by their
// own name (the last level) where one node alone bears it.
#pragma once

#include <string>
#include <vector>

namespace xeqhost {

// The index in names of the node name stands for. Throws HostError for a
// name that stands for none, with the one meant where a name is a slip away
// from a hierarchical or an own name ("no KIND \"x\" WHERE; did you mean
// ...?") or else the names there are,
// and for a name several nodes bear, with their hierarchical names.
size_t node_named(const std::vector<std::string>& names, const std::string& name, const std::string& kind,
                  const std::string& where);

} // namespace xeqhost
