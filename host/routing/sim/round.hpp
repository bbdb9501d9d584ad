// How a protocol takes part in a run. See README.md.
#pragma once

#include <map>
#include <vector>

#include "config.hpp"
#include "routing_table.hpp"
#include "warnings.hpp"

namespace routesim {

// What a protocol sees in a round: the configuration, and every router's
// table as the previous round left it (empty tables in the first round).
struct RoundContext {
    const Network& network;
    const std::vector<RoutingTable>& tables;
    int round; // from 1
};

// Counts a protocol reports of itself; the loop adds the routes installed.
struct ProtocolSummary {
    int adjacencies = 0;         // OSPF: neighbour pairs
    int sessions_configured = 0; // BGP: sessions some end names
    int sessions_up = 0;         // BGP
    int routes_installed = 0;    // routes of the protocol in the final tables
};

// What the protocols give in a round: candidate routes per router (the
// loop selects among them by administrative distance), and the warnings
// and counts of the round. Only the last round's warnings and counts are
// kept, so a protocol reports the state it computed, not its history.
struct RoundOutput {
    explicit RoundOutput(size_t routers) : candidates(routers) {}

    void offer(int router, Route route) {
        candidates[static_cast<size_t>(router)].push_back(std::move(route));
    }
    void warn(const Router& router, std::string text) { warnings.push_back({router.name, std::move(text)}); }

    std::vector<std::vector<Route>> candidates;
    Warnings warnings;
    std::map<Protocol, ProtocolSummary> summary;
};

} // namespace routesim
