/*
 * compare_paths walks the steps in order and returns the first one at which two candidates differ,
 * with whether the first wins there. The selector runs it twice: within each neighbouring AS with
 * MED, then among those groups' winners without MED.
 */
#include "best_path.hpp"

#include <algorithm>

namespace routesim {

PathComparison compare_paths(const BestPathCandidate& a, const BestPathCandidate& b, bool compare_med) {
    using Step = BestPathStep;
    // Higher weight wins: 32768 against 0 gives Weight with the first better.
    if (a.weight != b.weight) return {Step::Weight, a.weight > b.weight};
    if (a.local_preference != b.local_preference)
        return {Step::LocalPreference, a.local_preference > b.local_preference};
    if (a.locally_originated != b.locally_originated) return {Step::LocallyOriginated, a.locally_originated};
    if (a.as_path_length != b.as_path_length)
        return {Step::AsPathLength, a.as_path_length < b.as_path_length};
    // The lower Origin value wins.
    if (a.origin != b.origin) return {Step::Origin, a.origin < b.origin};
    if (compare_med && a.med != b.med) return {Step::Med, a.med < b.med};
    // An external path wins over an internal one.
    if (a.external != b.external) return {Step::ExternalOverInternal, a.external};
    if (a.igp_cost != b.igp_cost) return {Step::IgpCost, a.igp_cost < b.igp_cost};
    if (a.router_id != b.router_id) return {Step::RouterId, a.router_id < b.router_id};
    if (a.cluster_list_length != b.cluster_list_length)
        return {Step::ClusterListLength, a.cluster_list_length < b.cluster_list_length};
    if (a.neighbor_address != b.neighbor_address)
        return {Step::NeighborAddress, a.neighbor_address < b.neighbor_address};
    if (a.from != b.from) return {Step::From, a.from < b.from};
    // All steps equal gives Tie with first_better false.
    return {};
}

const BestPathCandidate* BestPathSelector::select(std::span<const BestPathCandidate> candidates) {
    group_bests_.clear();
    for (const BestPathCandidate& candidate : candidates) {
        // A linear search of the groups found so far, keyed by the first AS of the path.
        auto group =
            std::find_if(group_bests_.begin(), group_bests_.end(), [&](const BestPathCandidate* held) {
                return held->neighbor_as == candidate.neighbor_as;
            });
        if (group == group_bests_.end())
            group_bests_.push_back(&candidate);
        else if (compare_paths(candidate, **group, true).first_better)
            *group = &candidate;
    }
    // No candidates, no best.
    if (group_bests_.empty()) return nullptr;
    // The result points into candidates and lasts only as long as they do.
    const BestPathCandidate* best = group_bests_.front();
    for (const BestPathCandidate* candidate : group_bests_)
        if (compare_paths(*candidate, *best, false).first_better) best = candidate;
    return best;
}

} // namespace routesim
