// The BGP best-path order, on its own: what each step looks at, two
// candidates compared with the step that told them apart, and the choice of
// one best path among many (MEDs compared within groups of one
// neighbouring AS only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../core/prefix.hpp"
#include "route_file.hpp"

namespace routesim {

// A usable path as the order sees it.
struct BestPathCandidate {
    uint32_t weight = 0; // local to the router
    uint32_t local_preference = 100;
    bool locally_originated = false;
    size_t as_path_length = 0;
    Origin origin = Origin::Igp;
    uint32_t med = 0;         // a missing MED counts as 0
    uint32_t neighbor_as = 0; // the first AS of the AS path, 0 when empty: MEDs are compared within one
    bool external = false;    // learned over an external session
    int igp_cost = 0;         // to the next hop
    Address router_id = 0;    // of the sender; of the originator for a reflected path
    size_t cluster_list_length = 0;
    Address neighbor_address = 0;
    // The last word: where the path came from (networks before
    // redistribution of the same prefix, then session ends by index).
    int from = 0;
};

// The steps of the order, in order.
enum class BestPathStep {
    Weight,            // highest
    LocalPreference,   // highest
    LocallyOriginated, // over learned
    AsPathLength,      // shortest
    Origin,            // IGP, EGP, incomplete
    Med,               // lowest, within one neighbouring AS
    ExternalOverInternal,
    IgpCost,           // lowest cost to the next hop
    RouterId,          // lowest
    ClusterListLength, // shortest
    NeighborAddress,   // lowest
    From,              // see BestPathCandidate::from
    Tie,               // nothing tells them apart
};

struct PathComparison {
    BestPathStep step = BestPathStep::Tie; // the first step at which they differ
    bool first_better = false;
};

// a against b. Without compare_med the MED step is passed over (paths
// from different neighbouring ASes).
PathComparison compare_paths(const BestPathCandidate& a, const BestPathCandidate& b, bool compare_med);

// The best of candidates, or null when there are none: each neighbouring
// AS's best first (MEDs compared), then those against each other without
// MED. Keeps its working space from call to call.
class BestPathSelector {
public:
    const BestPathCandidate* select(std::span<const BestPathCandidate> candidates);

private:
    std::vector<const BestPathCandidate*> group_bests_;
};

} // namespace routesim
