/*
 * Reads an OSPF process's default-information settings from the model, and runs a router's route
 * maps over the metrics OSPF advertises as external routes. A redistribution row and the
 * originated default both go through through_route_map. It hands the metric to the route map as
 * the route's MED and reads back whatever MED the map leaves, capped at the largest external
 * metric. originated_default works from the previous round's table, so a required default can
 * count only after another protocol has installed one there.
 */
#include "redistribution_policy.hpp"

#include <algorithm>

#include "../core/node_reader.hpp"
#include "../core/policy_reader.hpp"

namespace routesim {

namespace {

// The largest metric an external route carries (LSInfinity less one).
constexpr uint32_t kMaxExternalMetric = 16777214;

// metric through the route map ("" none) for prefix; none when refused.
std::optional<int> through_route_map(const routepolicy::Policy& policy, const std::string& name,
                                     const Prefix& prefix, int metric) {
    // With no route map named, the metric passes through unchanged and nothing is refused.
    if (name.empty()) return metric;
    routepolicy::Route route;
    route.prefix = {prefix.address, prefix.length};
    // The metric travels as the MED so the route map can read and rewrite it.
    route.med = static_cast<uint32_t>(metric);
    if (policy.route_map(name, route) == routepolicy::Action::Deny) return std::nullopt;
    // A map that sets a MED above the cap, say 20000000, yields 16777214.
    return static_cast<int>(std::min(route.med, kMaxExternalMetric));
}

// "Default Information Requires Default Route"; models written before it
// say the same with "Default Information Always" off, which is still read
// where the newer attribute is not written.
bool requires_default_route(const NodeReader& node, const std::string& ospf) {
    const std::string requires_path = ospf + ".Default Information Requires Default Route";
    // The newer attribute decides whenever it is written. Otherwise the older one requires a
    // default only when it is written and off; with neither written, none is required.
    if (node.exists(requires_path)) return node.toggle(requires_path);
    const std::string always_path = ospf + ".Default Information Always";
    return node.exists(always_path) && !node.toggle(always_path);
}

} // namespace

OspfDefaultInformation read_default_information(const NodeReader& node, const std::string& ospf) {
    OspfDefaultInformation information;
    information.requires_default_route = requires_default_route(node, ospf);
    information.metric = node.integer_in(ospf + ".Default Information Metric", 0, kMaxExternalMetric, 1);
    information.metric_type = node.integer_in(ospf + ".Default Information Metric Type", 1, 2, 2);
    information.route_map = route_map_named(node, ospf + ".Default Information Route Map");
    return information;
}

std::optional<int> redistributed_metric(const routepolicy::Policy& policy, const OspfRedistribution& row,
                                        const Prefix& prefix) {
    return through_route_map(policy, row.route_map, prefix, row.metric);
}

std::optional<ExternalRoute> originated_default(const Router& router, int r, const OspfConfig& ospf,
                                                const RoutingTable& table) {
    if (!ospf.default_originate) return std::nullopt;
    const OspfDefaultInformation& how = ospf.default_information;
    if (how.requires_default_route) {
        const Route* held = table.find(kDefaultPrefix);
        // A default that OSPF itself installed does not count, so OSPF's own default route cannot
        // keep the origination going.
        if (held == nullptr || held->protocol == Protocol::Ospf) return std::nullopt;
    }
    const std::optional<int> metric =
        through_route_map(router.policy, how.route_map, kDefaultPrefix, how.metric);
    if (!metric) return std::nullopt;
    // A forwarding address of 0 has other routers reach the default through the originating router
    // itself.
    return ExternalRoute{kDefaultPrefix, r, *metric, how.metric_type, 0};
}

} // namespace routesim
