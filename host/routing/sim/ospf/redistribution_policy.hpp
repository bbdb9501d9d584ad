// Routing policy where OSPF applies it: the route map of a redistribution
// row, and "Default Information Originate" with its conditions, metric,
// type and route map. The maps are the router's "Routing Policy"
// (Router::policy); an OSPF route map looks at the prefix (the routes
// redistributed carry no AS path or communities) and may set the metric.
#pragma once

#include <optional>
#include <string>

#include "../core/network.hpp"
#include "../core/routing_table.hpp"
#include "config.hpp"
#include "externals.hpp"

namespace routesim {

class NodeReader;

// "Default Information Requires Default Route" (or its earlier spelling,
// "Default Information Always" off), "Metric", "Metric Type" and "Route
// Map" of "OSPF Parameters" [0] at ospf.
OspfDefaultInformation read_default_information(const NodeReader& node, const std::string& ospf);

// The metric the route to prefix is redistributed with under row: the
// row's, or what its route map sets; none when the route map refuses it.
std::optional<int> redistributed_metric(const routepolicy::Policy& policy, const OspfRedistribution& row,
                                        const Prefix& prefix);

// The default route router (index r of the network) originates this
// round, from its table of the previous round; none when it does not.
std::optional<ExternalRoute> originated_default(const Router& router, int r, const OspfConfig& ospf,
                                                const RoutingTable& table);

} // namespace routesim
