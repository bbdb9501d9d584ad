/*
 * Turns the previous round's routes into external routes: from each boundary router, the routes
 * redistributed from its table and its originated default. For one router it then picks, per
 * prefix, the best of those routes it can reach. A route with a forwarding address is reached by
 * the router's longest-matching intra- or inter-area path to that address; any other is reached by
 * the path to the advertising boundary router. Type 1 routes compare the total cost. Type 2 routes
 * compare the external metric, then the cost to reach it, and routes of equal rank are merged.
 */
#include "externals.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "redistribution_policy.hpp"

namespace routesim {

namespace {

// The address an external route is forwarded to: its next hop, when it
// lies in the subnet of one of the boundary router's OSPF interfaces
// (passive or not) and is no address of its own; else none (0).
Address forwarding_address(const Router& router, const OspfConfig& ospf, const Route& route) {
    // The first next hop that qualifies wins. Zero and the router's own addresses are skipped, and
    // any address of any OSPF interface counts, passive ones included.
    for (const NextHop& hop : route.next_hops) {
        if (hop.address == 0 || router.owns(hop.address)) continue;
        for (const OspfInterface& config : ospf.interfaces)
            for (const InterfaceAddress& own :
                 router.interfaces[static_cast<size_t>(config.interface)].addresses())
                if (own.subnet().contains(hop.address)) return hop.address;
    }
    return 0;
}

// The intra- or inter-area path of table leading to address (longest
// match over networks), or null.
const OspfPath* path_to_address(const OspfTable& table, Address address) {
    for (int length = 32; length >= 0; --length)
        if (auto at = table.find(OspfDestination::network(Prefix::of(address, length))); at != table.end())
            return &at->second;
    return nullptr;
}

struct ExternalChoice {
    // The type comes first, so any type 1 route ranks before every type 2 route.
    std::tuple<int, int64_t, int64_t> rank; // type, then the costs compared
    Route route;
};

} // namespace

std::vector<ExternalRoute> external_routes(const OspfDomain& domain, const RoundContext& context) {
    std::vector<ExternalRoute> externals;
    for (size_t r = 0; r < domain.boundary.size(); ++r) {
        // Routers that are not boundary routers, or that have no active area, contribute nothing.
        if (!domain.boundary[r] || domain.areas_of[r].empty()) continue;
        const Router& router = domain.network.routers[r];
        const OspfConfig& ospf = domain.configs[r];
        for (const OspfRedistribution& redistribution : ospf.redistribution)
            for (const Route& route : context.tables[r].routes())
                if (route.protocol == redistribution.protocol && route.prefix != kDefaultPrefix)
                    if (const std::optional<int> metric =
                            redistributed_metric(router.policy, redistribution, route.prefix))
                        externals.push_back({route.prefix, static_cast<int>(r), *metric,
                                             redistribution.metric_type,
                                             forwarding_address(router, ospf, route)});
        if (auto originated = originated_default(router, static_cast<int>(r), ospf, context.tables[r]))
            externals.push_back(*originated);
    }
    return externals;
}

void add_external_routes(const OspfDomain& domain, int r, const std::vector<ExternalRoute>& externals,
                         std::vector<Route>& candidates) {
    const Router& router = domain.network.routers[static_cast<size_t>(r)];
    const int process = domain.configs[static_cast<size_t>(r)].process;
    const OspfTable& table = domain.table[static_cast<size_t>(r)];
    std::map<Prefix, ExternalChoice> chosen;
    for (const ExternalRoute& external : externals) {
        // A router does not install the external routes it advertises itself.
        if (external.boundary_router == r) continue;
        // A network reached by an intra- or inter-area path is never taken from an external route.
        if (table.contains(OspfDestination::network(external.prefix)))
            continue; // intra- and inter-area first
        const OspfPath* base = nullptr;
        OspfHops hops;
        if (external.forwarding != 0) {
            // When the forwarding address is the router's own, the route is skipped.
            if (router.owns(external.forwarding)) continue;
            base = path_to_address(table, external.forwarding);
            if (base == nullptr) continue;
            // On a network of its own the router sends to the forwarding
            // address itself, beside any equal-cost path through others.
            hops = base->hops;
            if (base->direct) merge_hops(hops, {external.forwarding});
        } else {
            base = boundary_router_path(table, external.boundary_router);
            if (base == nullptr) continue;
            hops = base->hops;
        }
        // A route whose path leaves no next hop is skipped.
        if (hops.empty()) continue;
        const bool type1 = external.metric_type == 1;
        const OspfPathType type = type1 ? OspfPathType::External1 : OspfPathType::External2;
        // The sum is taken in 64 bits, and the type 1 metric is capped at INT32_MAX when stored.
        const int64_t total = int64_t{base->cost} + external.metric;
        ExternalChoice candidate{
            type1 ? std::make_tuple(1, total, int64_t{0})
                  : std::make_tuple(2, int64_t{external.metric}, int64_t{base->cost}),
            ospf_route(process, external.prefix, type,
                       type1 ? static_cast<int>(std::min<int64_t>(total, INT32_MAX)) : external.metric,
                       base->routers_crossed, hops)};
        auto [at, added] = chosen.try_emplace(external.prefix, candidate);
        if (added || candidate.rank < at->second.rank) {
            at->second = std::move(candidate);
        } else if (candidate.rank == at->second.rank) {
            for (const NextHop& hop : candidate.route.next_hops) add_next_hop(at->second.route, hop);
            for (NextHop& hop : at->second.route.next_hops)
                hop.time = std::min(hop.time, candidate.route.next_hops.front().time);
        }
    }
    // chosen is ordered by prefix, so the routes are appended in ascending prefix order.
    for (auto& [prefix, choice] : chosen) candidates.push_back(std::move(choice.route));
}

} // namespace routesim
