// Shortest paths within each area (RFC 2328 16.1): a tree per router and
// area with every equal-cost next hop, and from it the router's intra-area
// paths and its paths to the border routers of the area.
#pragma once

#include "domain.hpp"

namespace routesim {

// A shortest-path tree from one root of an area.
struct ShortestPathTree {
    std::vector<int> cost; // per vertex; kUnreached when not reached
    std::vector<OspfHops> hops;
    std::vector<bool> through_attached_network; // a network the root is attached to
    std::vector<int> routers_crossed;

    static constexpr int kUnreached = -1;
};

// Next hops as 16.1.1: through a network the root is attached to, the
// router on it is the next hop.
ShortestPathTree shortest_paths(const Area& area, int root);

// Fills every router's table with its intra-area paths (best over its
// areas) and its paths to the border routers of each of its areas.
void intra_area_paths(OspfDomain& domain);

} // namespace routesim
