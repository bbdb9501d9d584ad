/*
 * Reads each router's static routing table once, then offers the installable routes in every
 * round. read_router appends one list per call, and run_round indexes those lists by router
 * position. So read_router must run once per router, in the order of Network::routers, before the
 * first round. Next hops resolve against context.tables.
 */
#include "static_routes.hpp"

#include <map>

#include "../core/convergence.hpp"
#include "../core/node_reader.hpp"

namespace routesim {

std::vector<StaticRoute> read_static_routes(const NodeReader& reader) {
    std::vector<StaticRoute> routes;
    const std::string table = kIpRouting + ".Static Routing Table";
    for (int i = 0, n = reader.count(table); i < n; ++i) {
        const std::string row = row_path(table, i);
        // A missing field reads as empty text and shows empty in the warning.
        const std::string destination = reader.text(row + ".Destination").value_or("");
        const std::string mask = reader.text(row + ".Subnet Mask").value_or("");
        const std::string next_hop = reader.text(row + ".Next Hop").value_or("");
        const std::optional<Address> address = parse_address(destination);
        const std::optional<int> length = parse_mask(mask);
        StaticRoute route;
        route.row = i;
        route.discard = next_hop == "Null0";
        // "Null0" makes a discard route with next hop 0 and skips address parsing.
        const std::optional<Address> hop =
            route.discard ? std::optional<Address>(0) : parse_address(next_hop);
        if (!address || !length || !hop) {
            reader.warn("\"" + row + "\" (" + destination + " " + mask + " via " + next_hop +
                        ") is not a destination, mask and next hop; the route is left out");
            continue;
        }
        route.prefix = Prefix::of(*address, *length);
        route.next_hop = *hop;
        // Distance is read with bounds 1 and 255 and default 1.
        route.distance = reader.integer_in(row + ".Administrative Distance", 1, 255, 1);
        routes.push_back(route);
    }
    return routes;
}

// One entry per call, even an empty list, keeps routes_ aligned with router indexes.
void StaticProtocol::read_router(const NodeReader& node) { routes_.push_back(read_static_routes(node)); }

void StaticProtocol::run_round(const RoundContext& context, RoundOutput& output) {
    for (size_t r = 0; r < context.network.routers.size(); ++r) {
        const Router& router = context.network.routers[r];
        const RoutingTable& table = context.tables[r];
        std::map<Prefix, Route> routes;
        for (const StaticRoute& configured : routes_[r]) {
            // Routes at kDistanceNeverInstalled are dropped without the unreachable warning.
            if (configured.distance == kDistanceNeverInstalled) continue;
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
            // A lower distance replaces the route and its next hops. An equal distance adds a next
            // hop. A higher distance is skipped.
            if (first || configured.distance < route.distance) {
                route = Route{};
                route.prefix = configured.prefix;
                route.protocol = Protocol::Static;
                route.distance = configured.distance;
            } else if (configured.distance > route.distance) {
                continue;
            }
            add_next_hop(route, {configured.discard ? 0 : configured.next_hop, kStaticTime});
        }
        for (auto& [prefix, route] : routes) output.offer(static_cast<int>(r), std::move(route));
    }
}

} // namespace routesim
