// The reachability tree of a routing export file: the routing reader's
// routers, each of their route entries filed under its destination while
// the file is read.
#pragma once

#include <cstddef>

class RaBtTree;

// The entries read before they are filed, in file order, a batch at a time.
constexpr std::size_t RAC_TREE_FILING_BATCH = 65536;

// The routing export file of the current model ("<model name>.atv.xml"
// beside the model's own file in the model directories), read into a new
// tree that the caller owns. Null when there is no such file or memory
// runs out. A damaged file yields what was read before the damage.
RaBtTree* ra_parse_xml();

// Reads one routing export file into a new tree (the caller owns it); the
// tree's file path is set to path. Null when memory runs out at any point
// (nothing read is kept then).
RaBtTree* ra_parse_xml_file(const char* path);
