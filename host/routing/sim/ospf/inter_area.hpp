// Inter-area paths (RFC 2328 16.2): area border routers summarise, without
// aggregation, the intra-area paths of non-backbone areas into the
// backbone and their whole table into the non-backbone areas; a border
// router reads only backbone summaries.
#pragma once

#include "domain.hpp"

namespace routesim {

// Adds every router's inter-area paths to its table, once its intra-area
// paths are there. Without a backbone there are none.
void inter_area_paths(OspfDomain& domain);

} // namespace routesim
