// How a protocol takes part in a run: the interface the loop of rounds
// iterates, and what a protocol sees and gives in a round. See README.md.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "network.hpp"
#include "routing_table.hpp"
#include "warnings.hpp"

namespace routesim {

class NodeReader;

// What a protocol sees in a round: the configuration, and every router's
// table as the previous round left it (empty tables in the first round),
// with which of them that round changed (all in the first round), so that
// a round's work can be bounded by what changed.
struct RoundContext {
    const Network& network;
    const std::vector<RoutingTable>& tables;
    const std::vector<char>& changed; // per router
    int round;                        // from 1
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
    // Prefixes whose routes a protocol found changing for good under this
    // round's tables (it offers one state of them), with the routers where.
    std::map<Prefix, std::set<int>> not_settling;
};

// A routing protocol as the run drives it: it reads its own configuration
// of each router, works out once what the configuration alone decides,
// then offers its routes round after round.
class RoutingProtocol {
public:
    virtual ~RoutingProtocol() = default;

    // The protocol's configuration of one router, read after the router's
    // interfaces (node.router(), the next of Network::routers in model
    // order); what cannot be used is reported through node.
    virtual void read_router(const NodeReader& node) = 0;
    // Once every router is read: what depends on the configuration alone.
    // The network outlives the protocol.
    virtual void prepare(const Network& network, Warnings& warnings) = 0;
    // One round: candidate routes from the previous round's tables.
    virtual void run_round(const RoundContext& context, RoundOutput& output) = 0;
    // Once every protocol has run the round, as router's new table is
    // made: candidates of router added then rather than offered in
    // run_round, so that a protocol holding a whole table per router (BGP)
    // adds no copy of every table to the round.
    virtual void add_candidates(int /*router*/, std::vector<Route>& /*candidates*/) const {}
};

} // namespace routesim
