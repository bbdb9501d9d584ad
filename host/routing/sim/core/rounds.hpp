// The run: rounds of every protocol until no table changes, and what a run
// comes to.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol.hpp"

namespace routesim {

struct Options {
    // Rounds after which a run that has not settled stops (BGP can
    // oscillate); the prefixes still changing are then reported.
    int max_rounds = 50;
    // Where route files are looked for; empty: default_route_file_search.
    std::vector<std::string> route_file_directories;
};

// Called as the run goes: what it is doing, and how far it is (done of
// total steps; total may grow while the rounds run).
using Progress = std::function<void(std::string_view stage, int done, int total)>;

struct RouterResult {
    XeqT_Obj_Handle node = 0;
    std::string name; // hierarchical name
    RoutingTable table;
};

// A prefix whose route still changed in the last round of a run that did
// not settle, and the routers where it did.
struct UnsettledPrefix {
    Prefix prefix;
    std::vector<std::string> routers;
};

struct Result {
    std::vector<RouterResult> routers; // every router in model order, external AS nodes included
    std::map<Protocol, ProtocolSummary> summary;
    Warnings warnings;
    int rounds = 0;
    bool settled = true;
    std::vector<UnsettledPrefix> unsettled; // ascending prefix
};

// Runs the protocols, prepared on network, round after round; the result's
// warnings are configuration_warnings followed by those of the last round.
Result run_rounds(const Network& network, std::span<RoutingProtocol* const> protocols, const Options& options,
                  const Progress& progress, Warnings configuration_warnings);

} // namespace routesim
