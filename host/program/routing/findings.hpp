// What the checks find, as check, check --routes, simulate and the plug-ins'
// commands that read a routing export file report it; and the one reporter
// of forwarding loops and black holes, whether the tables are a routing
// export file's (check --routes) or a simulation's just run (simulate, the
// "Run Simulation" menu item).
#pragma once

#include <string>
#include <vector>

#include "forwarding.hpp"
#include "routesim.hpp"
#include "xeqed.h"

namespace xeqhost {

enum class Severity { Error, Warning };

struct Finding {
    Severity severity;
    std::string object; // the object, or the file and its line, or a prefix
    std::string text;
};

// A finding as check prints it: "error: OBJECT: TEXT", control
// characters escaped.
std::string finding_line(const Finding& finding);

// The loops and black holes of the tables forwarding reads
// (forwarding::find_forwarding_faults), each under its prefix: a loop an
// error (a loop is never meant) with the routers of the loop, a black hole
// a warning (a router may lack a route by design) with the router where
// packets end and those sending them there.
std::vector<Finding> forwarding_findings(const forwarding::Forwarding& tables);

// The same for the tables of a run of the simulation on model.
std::vector<Finding> forwarding_findings(XeqT_Model_Handle model, const routesim::Result& run);

// How many of forwarding_findings are loops; the others are black holes.
int loop_count(const std::vector<Finding>& forwarding);

} // namespace xeqhost
