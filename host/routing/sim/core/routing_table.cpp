#include "routing_table.hpp"

#include <algorithm>

namespace routesim {

void add_next_hop(Route& route, NextHop next_hop) {
    auto at = std::lower_bound(route.next_hops.begin(), route.next_hops.end(), next_hop.address,
                               [](const NextHop& hop, Address address) { return hop.address < address; });
    if (at != route.next_hops.end() && at->address == next_hop.address) return;
    route.next_hops.insert(at, next_hop);
}

void RoutingTable::offer(Route route) {
    // try_emplace leaves route as it is when the prefix is already there.
    auto [at, inserted] = routes_.try_emplace(route.prefix, std::move(route));
    if (inserted) {
        lengths_ |= uint64_t{1} << route.prefix.length;
        return;
    }
    Route& held = at->second;
    if (route.distance < held.distance || (route.distance == held.distance && route.protocol < held.protocol))
        held = std::move(route);
}

const Route* RoutingTable::find(const Prefix& prefix) const {
    auto at = routes_.find(prefix);
    return at == routes_.end() ? nullptr : &at->second;
}

const Route* RoutingTable::longest_match(Address address) const {
    return longest_match(address, Prefix{0, -1});
}

const Route* RoutingTable::longest_match(Address address, const Prefix& excluded) const {
    for (int length = 32; length >= 0; --length) {
        if ((lengths_ >> length & 1) == 0) continue;
        const Prefix prefix = Prefix::of(address, length);
        if (prefix == excluded) continue;
        if (const Route* route = find(prefix)) return route;
    }
    return nullptr;
}

} // namespace routesim
