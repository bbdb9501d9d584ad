// A route of a routing export file as the JSON forms of the routing
// commands give it.
#pragma once

#include <nlohmann/json.hpp>

#include "core/routing_table.hpp"

namespace xeqhost {

// {"prefix", "protocol", "process" (null for none), "metric",
//  "next_hops": [{"address", "time" (null for none)}]}
nlohmann::ordered_json route_json(const routesim::Route& route);

} // namespace xeqhost
