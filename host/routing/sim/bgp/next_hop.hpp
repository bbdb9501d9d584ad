// Next-hop resolution: whether a BGP path's next hop is reachable through
// a router's table and at what IGP cost. A route is usable only when its
// next hop resolves through the table (the longest match, BGP routes and
// the default route included), never through a route for the path's own
// prefix.
#pragma once

#include <optional>
#include <unordered_map>

#include "../core/network.hpp"
#include "../core/routing_table.hpp"

namespace routesim {

// One router's resolutions in one round, kept while its table stays.
class NextHopResolver {
public:
    // Forgets every resolution: a new round's table.
    void clear() { resolved_.clear(); }

    // The IGP cost to next_hop for a path to prefix at router of network,
    // resolving through table; none when it does not resolve. The cost is
    // the metric of the OSPF route reaching the next hop, followed through
    // BGP routes to the route that reaches their own next hop; 0 through
    // connected and static routes. An address of the router itself
    // resolves to nothing.
    std::optional<int> igp_cost(const Network& network, int router, const RoutingTable& table,
                                Address next_hop, const Prefix& prefix);

private:
    // The longest match for a next hop (none for an address of the router
    // itself) and the IGP cost through it.
    struct Resolution {
        const Route* route = nullptr;
        int cost = 0;
    };
    static Resolution resolution(const RoutingTable& table, const Route* route);

    std::unordered_map<Address, Resolution> resolved_;
};

} // namespace routesim
