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

#include <string>

#include "core/rounds.hpp"
#include "xeqed.h"

namespace routesim {

// Runs the simulation on model. Never fails: what cannot be honoured is
// left out and reported in the result's warnings.
Result simulate(XeqT_Model_Handle model, const Options& options = {}, const Progress& progress = {});

// The same on a configuration already read (the tests build them by hand).
Result simulate(const Network& network, const Options& options = {}, const Progress& progress = {},
                Warnings configuration_warnings = {});

} // namespace routesim
