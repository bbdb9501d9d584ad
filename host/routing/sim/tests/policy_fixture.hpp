// Routing policy for the simulation's test networks: the lists and maps
// of a router's "Routing Policy" [0], entry by entry.
#pragma once

#include <string>

#include "sim_fixture.hpp"

namespace routesim::test {

// An entry of a list or map: its sequence, action and further attributes.
inline json entry(int sequence, const char* action, json fields = json::object()) {
    fields["Sequence"] = sequence;
    fields["Action"] = action;
    return fields;
}

// A list or map of router's "Routing Policy" [0]: compound is "Prefix
// Lists", "AS Path Lists", "Community Lists" or "Route Maps".
inline void policy_list(TestNet& net, const std::string& router, const std::string& compound,
                        const std::string& name, json entries) {
    json& attributes = net.node_attributes(router);
    if (!attributes.contains("Routing Policy")) attributes["Routing Policy"] = json::array({json::object()});
    json& lists = attributes["Routing Policy"][0][compound];
    if (lists.is_null()) lists = json::array();
    lists.push_back({{"Name", name}, {"Entries", std::move(entries)}});
}

} // namespace routesim::test
