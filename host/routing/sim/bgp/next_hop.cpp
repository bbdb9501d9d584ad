/*
 * Resolves BGP next hops through a router's table and caches one Resolution per next-hop address
 * until clear().
 */
#include "next_hop.hpp"

namespace routesim {

NextHopResolver::Resolution NextHopResolver::resolution(const RoutingTable& table, const Route* route) {
    Resolution result{route, 0};
    // Follows BGP routes to whatever reaches their own next hop, for at most 8 steps; the cost is
    // kept only when the chain ends at an OSPF route, so connected and static routes give 0.
    for (int depth = 0;
         route != nullptr && route->protocol == Protocol::Bgp && depth < 8 && !route->next_hops.empty();
         ++depth)
        route = table.longest_match(route->next_hops.front().address, route->prefix);
    if (route != nullptr && route->protocol == Protocol::Ospf) result.cost = route->metric;
    return result;
}

std::optional<int> NextHopResolver::igp_cost(const Network& network, int router, const RoutingTable& table,
                                             Address next_hop, const Prefix& prefix) {
    // The cache is keyed by address alone. An address of the router itself keeps the default empty
    // Resolution, which yields none.
    auto [at, added] = resolved_.try_emplace(next_hop);
    if (added && network.owner_of(next_hop) != router)
        at->second = resolution(table, table.longest_match(next_hop));
    Resolution found = at->second;
    // A cached match for the path's own prefix is not reused: the lookup is redone, without
    // caching, with that prefix passed.
    if (found.route != nullptr && found.route->prefix == prefix)
        found = resolution(table, table.longest_match(next_hop, prefix));
    if (found.route == nullptr) return std::nullopt;
    return found.cost;
}

} // namespace routesim
