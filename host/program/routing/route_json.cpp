/*
 * Turns one route into an ordered JSON object, with the prefix and addresses as text and a
 * negative process or next-hop time written as null.
 */
#include "route_json.hpp"

#include "format.hpp"

namespace xeqhost {

nlohmann::ordered_json route_json(const routesim::Route& route) {
    using Json = nlohmann::ordered_json;
    Json hops = Json::array();
    for (const routesim::NextHop& hop : route.next_hops)
        hops.push_back({{"address", routesim::dotted(hop.address)},
                        {"time", hop.time >= 0 ? Json(hop.time) : Json(nullptr)}});
    return {{"prefix", routesim::to_string(route.prefix)},
            {"protocol", routeexport::protocol_name(route.protocol)},
            {"process", route.process >= 0 ? Json(route.process) : Json(nullptr)},
            {"metric", route.metric},
            {"next_hops", std::move(hops)}};
}

} // namespace xeqhost
