/*
 * Builds a router's table from candidate routes and answers exact and longest-prefix lookups,
 * using a bitmask of the prefix lengths present to skip lengths that no route has.
 */
#include "routing_table.hpp"

namespace routesim {

void add_next_hop(Route& route, NextHop next_hop) {
    auto at = std::lower_bound(route.next_hops.begin(), route.next_hops.end(), next_hop.address,
                               [](const NextHop& hop, Address address) { return hop.address < address; });
    // An address already present keeps its earlier entry and time.
    if (at != route.next_hops.end() && at->address == next_hop.address) return;
    route.next_hops.insert(at, next_hop);
}

namespace {

uint64_t lengths_of(const RouteMap& routes) {
    uint64_t lengths = 0;
    // Lengths run from 0 to 32, so one bit each fits in 64 bits.
    for (const Route& route : routes) lengths |= uint64_t{1} << route.prefix.length;
    return lengths;
}

} // namespace

RoutingTable::RoutingTable(std::vector<Route> candidates)
    : RoutingTable(route_map_of(std::move(candidates), [](Route& held, Route&& candidate, size_t) {
          // Replacement needs a strictly better candidate, so on a full tie the first one offered
          // stays.
          if (candidate.distance < held.distance ||
              (candidate.distance == held.distance && candidate.protocol < held.protocol))
              held = std::move(candidate);
      })) {}

RoutingTable::RoutingTable(RouteMap routes) : routes_(std::move(routes)), lengths_(lengths_of(routes_)) {}

const Route* RoutingTable::find(const Prefix& prefix) const {
    auto at = routes_.find(prefix);
    return at == routes_.end() ? nullptr : &*at;
}

const Route* RoutingTable::longest_match(Address address) const {
    // Length -1 matches no real prefix, so nothing is excluded.
    return longest_match(address, Prefix{0, -1});
}

const Route* RoutingTable::longest_match(Address address, const Prefix& excluded) const {
    for (int length = 32; length >= 0; --length) {
        // A table holding only /24 and /0 routes tries two lookups instead of 33.
        if ((lengths_ >> length & 1) == 0) continue;
        const Prefix prefix = Prefix::of(address, length);
        if (prefix == excluded) continue;
        if (const Route* route = find(prefix)) return route;
    }
    return nullptr;
}

} // namespace routesim
