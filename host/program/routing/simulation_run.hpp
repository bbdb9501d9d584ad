// The routing simulation as the host runs it on a model: where the routing
// export file goes, whether the model wants it written, and what a run
// tells the user. `xeqhost simulate` and the host's "Run Simulation" menu
// item share these; `xeqhost import-routes` writes its file the same way.
#pragma once

#include <string>
#include <vector>

#include "export_file.hpp"
#include "findings.hpp"
#include "routesim.hpp"
#include "run_control.hpp"
#include "xeqed.h"

namespace xeqhost {

// The text of the host's menu item that runs the simulation.
inline constexpr char kRunSimulationItem[] = "Run Simulation";

// Whether the model's routing-table export is on: the switch the analysis
// window's Configure page keeps on "top.Config_Reachability_Analysis".
bool routing_export_enabled(XeqT_Model_Handle model);

// "<model name>.atv.xml" in the model file's folder, where the analysis
// looks for it. Throws HostError when the model's name cannot name a file
// in that folder: empty, "." or "..", or holding "/" or a control
// character (the name would put the file elsewhere, or nowhere).
std::string routing_export_path(XeqT_Model_Handle model);

// The simulation of model, the slips in its routing configuration's
// attribute names (as xeqhost check finds them, with the plug-ins a user
// gets without naming any) first among its warnings.
routesim::Result simulate_model(XeqT_Model_Handle model, const routesim::Progress& progress);

// What a run came to, a line each: per protocol the adjacencies and
// sessions that came up and the routes installed, the loops and black holes
// of its tables (forwarding, its forwarding_findings), then whether it
// settled.
std::vector<std::string> simulation_summary(const routesim::Result& result,
                                            const std::vector<Finding>& forwarding);

// Writes tables as the routing export file at path, for the model they
// are of. Throws HostError saying why not, as the user is told: path is
// the model's own file (however named: a link, another name of it), which
// would be replaced, or it cannot be written.
void write_routing_export(const routeexport::Tables& tables, const std::string& path,
                          XeqT_Model_Handle model);

// Why nothing was written when the export is off, and how to turn it on.
std::vector<std::string> export_off_lines();

// The menu item: runs the simulation on the open model (as it is now,
// unsaved edits included) with the host's progress bar, shows the summary,
// the warnings and the loops and black holes as host messages, and writes
// the routing export file when the model's export is on. A run of runs: the
// face serves its user between the rounds; a run cancelled, or stopped at
// the memory bound, says so and writes nothing.
void run_simulation_item(XeqT_Model_Handle model, RunControl& runs);

} // namespace xeqhost
