// The routing policy a router's BGP configuration names: per neighbour,
// on networks and on redistribution, and the router's own settings
// ("BGP Parameters" [0], host/MODEL_FORMAT.md). The lists and maps they
// name are the router's "Routing Policy" (Router::policy).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "../core/prefix.hpp"

namespace routesim {

class NodeReader;

// What a neighbour's routes pass: prefix list then route map, in and out;
// the weight its routes get; the default route sent to it.
struct NeighborPolicy {
    std::string prefix_list_in;
    std::string route_map_in;
    std::string prefix_list_out;
    std::string route_map_out;
    std::optional<uint32_t> weight; // none: 0
    bool default_originate = false;
    std::string default_route_map; // "" sends the default unconditionally

    bool has_inbound() const { return !prefix_list_in.empty() || !route_map_in.empty(); }
    bool has_outbound() const { return !prefix_list_out.empty() || !route_map_out.empty(); }
    bool operator==(const NeighborPolicy&) const = default;
};

// What the routes of one redistributed protocol get: their MED (none: the
// route's metric) and the route map they pass ("" none).
struct RedistributionPolicy {
    std::optional<uint32_t> metric;
    std::string route_map;
};

struct BgpRouterPolicy {
    // An external session without a prefix list or route map in a
    // direction exchanges no routes in that direction.
    bool ebgp_requires_policy = false;
    uint32_t default_local_preference = 100;
    std::optional<Address> router_id; // none: the router's
};

// The neighbour row at row's policy.
NeighborPolicy read_neighbor_policy(const NodeReader& node, const std::string& row);
// A redistribution row's ("...Routing Protocols [0].<protocol> [0]").
RedistributionPolicy read_redistribution_policy(const NodeReader& node, const std::string& row);
// The router's, from "BGP Parameters [0]" at bgp.
BgpRouterPolicy read_bgp_router_policy(const NodeReader& node, const std::string& bgp);

} // namespace routesim
