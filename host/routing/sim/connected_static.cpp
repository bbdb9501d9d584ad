/*
 * Builds each router's directly connected and static routes and offers them under the router's
 * index through RoundOutput. Connected routes come from interface addresses alone. Static routes
 * resolve against context.tables, the previous round's tables.
 */
#include "connected_static.hpp"

#include <map>

#include "convergence.hpp"

namespace routesim {

void offer_connected_routes(const Network& network, RoundOutput& output) {
    for (size_t r = 0; r < network.routers.size(); ++r) {
        std::map<Prefix, Route> routes;
        for (const Interface& interface : network.routers[r].interfaces)
            for (const InterfaceAddress& address : interface.addresses()) {
                Route& route = routes[address.subnet()];
                route.prefix = address.subnet();
                route.protocol = Protocol::Direct;
                route.distance = kDistanceDirect;
                add_next_hop(route, {address.address, kConnectedTime});
            }
        // Offers come out in ascending prefix order.
        for (auto& [prefix, route] : routes) output.offer(static_cast<int>(r), std::move(route));
    }
}

void offer_static_routes(const RoundContext& context, RoundOutput& output) {
    for (size_t r = 0; r < context.network.routers.size(); ++r) {
        const Router& router = context.network.routers[r];
        const RoutingTable& table = context.tables[r];
        std::map<Prefix, Route> routes;
        for (const StaticRoute& configured : router.static_routes) {
            // The prefix argument keeps a route from resolving through its own prefix.
            if (!configured.discard &&
                table.longest_match(configured.next_hop, configured.prefix) == nullptr) {
                output.warn(router, "static route " + to_string(configured.prefix) + " via " +
                                        dotted(configured.next_hop) +
                                        " (\"IP Routing Parameters [0].Static Routing Table [" +
                                        std::to_string(configured.row) +
                                        "]\"): the next hop is unreachable; the route is not installed");
                continue;
            }
            auto [at, first] = routes.try_emplace(configured.prefix);
            Route& route = at->second;
            // A lower distance resets the route and drops the next hops gathered so far. An equal
            // distance adds its next hop. Rows via A at 5, then via B and via C at 1, give
            // distance 1 via B and C.
            if (first || configured.distance < route.distance) {
                route = Route{};
                route.prefix = configured.prefix;
                route.protocol = Protocol::Static;
                route.distance = configured.distance;
            } else if (configured.distance > route.distance) {
                continue;
            }
            // Discard routes carry next hop 0.
            add_next_hop(route, {configured.discard ? 0 : configured.next_hop, kStaticTime});
        }
        for (auto& [prefix, route] : routes) output.offer(static_cast<int>(r), std::move(route));
    }
}

} // namespace routesim
