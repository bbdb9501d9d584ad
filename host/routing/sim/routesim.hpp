// The stand-in host's routing simulation: every router's routing table
// computed from a loaded model's routing configuration (connected and static
// routes, OSPFv2, BGP-4, redistribution). The routing export file the
// reachability analysis reads is written from its tables by
// host/routing/export.
//
// The configuration it reads and the rules it follows are described in
// host/MODEL_FORMAT.md ("Routing configuration"); how the protocols meet in
// a run, in README.md beside this header.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "round.hpp"
#include "routing_table.hpp"
#include "warnings.hpp"
#include "xeqed.h"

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

// Runs the simulation on model. Never fails: what cannot be honoured is
// left out and reported in the result's warnings.
Result simulate(XeqT_Model_Handle model, const Options& options = {}, const Progress& progress = {});

// The same on a configuration already read (the tests build them by hand).
Result simulate(const Network& network, const Options& options = {}, const Progress& progress = {},
                Warnings configuration_warnings = {});

} // namespace routesim
