// The host program's commands; each returns the process exit status.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace xeqhost {

// Parsed "--name value" options and the remaining words.
struct Args {
    std::map<std::string, std::string> options;          // the last value of each
    std::map<std::string, std::vector<std::string>> all; // every value, in order
    std::vector<std::string> words;

    // Throws HostError when a required option is missing.
    const std::string& required(const std::string& name) const;
    std::string optional(const std::string& name) const;
};

int run_convert(const Args& args);
int run_diff(const Args& args);
int run_check(const Args& args);
int run_call(const Args& args);
// The interactive or scripted session; 1 when a command of a script failed.
int run_ui(const Args& args);
// A picture (SVG) of a saved model, paths in the plug-ins' styles.
int run_draw(const Args& args);
// The routing simulation of a model file (simulate.cpp): 0 when the export
// file was written.
int run_simulate(const Args& args);
// Routing tables captured on real routers written as a model's routing
// export file (import_routes.cpp): 0 when it was written.
int run_import_routes(const Args& args);
// Router configurations read into a model (routing/import_configs.cpp): 0
// when the model was written.
int run_import_configs(const Args& args);
// Two routing export files compared per router and prefix
// (diff_routes.cpp): 0 when they agree, 1 when they differ.
int run_diff_routes(const Args& args);
// Where packets from a router or host to an address go, through the
// model's routing export file (routing/trace.cpp): 0 when every branch is
// delivered or leaves the network, 1 otherwise.
int run_trace(const Args& args);
// One router's routes in the model's routing export file
// (routing/routes.cpp): 0 when it lists some, 1 when none.
int run_routes(const Args& args);
// The browser face over a model (web_server.cpp).
int run_serve(const Args& args);

} // namespace xeqhost
