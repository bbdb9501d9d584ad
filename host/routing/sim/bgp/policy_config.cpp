/*
 * Reads the policy parts of a router's BGP configuration: per-neighbour filters, weight and
 * default origination; per-protocol redistribution MED and route map; and router-wide settings.
 * Numeric fields all pass the same range check.
 */
#include "policy_config.hpp"

#include <limits>

#include "../core/node_reader.hpp"
#include "../core/policy_reader.hpp"

namespace routesim {

namespace {

// A non-negative integer at path within high; none when not written or
// not usable (reported).
std::optional<uint32_t> unsigned_value(const NodeReader& node, const std::string& path, int high) {
    // An unwritten field gives none without a warning, and an out-of-range one gives none with a
    // warning, so the caller's default applies either way. Example: a Weight of 70000 exceeds
    // 65535 and is dropped, so the weight stays none.
    const std::optional<int> value = node.integer(path);
    if (!value) return std::nullopt;
    if (*value < 0 || *value > high) {
        node.warn("\"" + path + "\" is " + std::to_string(*value) + ", outside 0.." + std::to_string(high) +
                  "; it is not used");
        return std::nullopt;
    }
    return static_cast<uint32_t>(*value);
}

} // namespace

NeighborPolicy read_neighbor_policy(const NodeReader& node, const std::string& row) {
    NeighborPolicy policy;
    policy.prefix_list_in = prefix_list_named(node, row + ".Prefix List In");
    policy.route_map_in = route_map_named(node, row + ".Route Map In");
    policy.prefix_list_out = prefix_list_named(node, row + ".Prefix List Out");
    policy.route_map_out = route_map_named(node, row + ".Route Map Out");
    policy.weight = unsigned_value(node, row + ".Weight", 65535);
    policy.default_originate = node.toggle(row + ".Default Originate");
    policy.default_route_map = route_map_named(node, row + ".Default Originate Route Map");
    // The default route map is kept all the same; the warning states that no default route is
    // sent.
    if (!policy.default_route_map.empty() && !policy.default_originate)
        node.warn("\"" + row +
                  ".Default Originate Route Map\" is set without \"Default Originate\"; no default "
                  "route is sent");
    return policy;
}

RedistributionPolicy read_redistribution_policy(const NodeReader& node, const std::string& row) {
    RedistributionPolicy policy;
    policy.metric = unsigned_value(node, row + ".Metric", std::numeric_limits<int>::max());
    policy.route_map = route_map_named(node, row + ".Route Map");
    return policy;
}

BgpRouterPolicy read_bgp_router_policy(const NodeReader& node, const std::string& bgp) {
    BgpRouterPolicy policy;
    policy.ebgp_requires_policy = node.toggle(bgp + ".eBGP Requires Policy");
    // A missing or out-of-range value falls back to 100.
    policy.default_local_preference =
        unsigned_value(node, bgp + ".Default Local Preference", std::numeric_limits<int>::max())
            .value_or(100);
    const std::string id = node.text(bgp + ".Router ID").value_or("");
    // An empty field or "Auto Assigned" leaves router_id none. Text that does not parse also
    // leaves it none, with a warning.
    if (!id.empty() && id != "Auto Assigned") {
        policy.router_id = parse_address(id);
        if (!policy.router_id)
            node.warn("\"" + bgp + ".Router ID\" is \"" + id +
                      "\", not a dotted address; the router's is used");
    }
    return policy;
}

} // namespace routesim
