// xeqhost simulate: the routing simulation run on a model file, with the
// routing export file written where the analysis looks for it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.hpp"
#include "open_model.hpp"
#include "plugin_loader.hpp"
#include "utf8.hpp"
#include "routesim.hpp"
#include "simulation_run.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

// A bar on standard error when it is a terminal; nothing otherwise.
routesim::Progress terminal_progress() {
    if (isatty(STDERR_FILENO) == 0) return {};
    return [](std::string_view stage, int done, int total) {
        constexpr int kWidth = 30;
        const int filled = total > 0 ? std::min(kWidth, done * kWidth / total) : 0;
        std::fprintf(stderr, "\r[%s%s] %-40.*s", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(),
                     static_cast<int>(stage.size()), stage.data());
        std::fflush(stderr);
    };
}

void print_summary(const routesim::Result& result) {
    for (const std::string& line : simulation_summary(result)) std::printf("%s\n", printable(line).c_str());
    for (const routesim::Warning& warning : result.warnings)
        std::printf("warning: %s: %s\n", printable(warning.object).c_str(), printable(warning.text).c_str());
}

} // namespace

int run_simulate(const Args& args) {
    if (args.words.size() != 1) throw HostError("simulate takes one model file");
    const OpenModel model(args.words[0]);
    const routesim::Progress progress = terminal_progress();
    routesim::Result result = routesim::simulate(model.get(), {}, progress);
    if (progress) std::fputc('\n', stderr);
    print_summary(result);
    const std::string given = args.optional("out");
    if (given.empty() && !routing_export_enabled(model.get())) {
        const std::vector<std::string> lines = export_off_lines();
        std::printf("%s; %s, or give --out FILE\n", lines[0].c_str(), lines[1].c_str());
        return 1;
    }
    const std::string out = given.empty() ? routing_export_path(model.get()) : given;
    write_routing_export(routeexport::tables_of(std::move(result.routers)), out, model.get());
    std::printf("wrote %s\n", printable(out).c_str());
    const bool strict = args.optional("strict") == "yes";
    return strict && !result.warnings.empty() ? 1 : 0;
}

} // namespace xeqhost
