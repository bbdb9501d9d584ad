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
#include "output_format.hpp"
#include "plugin_loader.hpp"
#include "utf8.hpp"
#include "routesim.hpp"
#include "simulation_run.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

// A bar on standard error when it is a terminal; nothing otherwise.
routesim::Progress terminal_progress() {
    // isatty returns 0 for a pipe or file, and then the empty Progress is returned. run_simulate
    // tests that Progress to decide whether to end the bar's line.
    if (isatty(STDERR_FILENO) == 0) return {};
    return [](std::string_view stage, int done, int total) {
        constexpr int kWidth = 30;
        // Filled cells are done * 30 / total, capped at 30, and 0 when total is 0. For example,
        // done 7 of 20 gives 10 '#' and 20 spaces.
        const int filled = total > 0 ? std::min(kWidth, done * kWidth / total) : 0;
        // "\r" returns to the start of the line so each call redraws in place. The stage is padded
        // to 40 characters to blank out a longer earlier stage, and it is printed with its length
        // because a string_view need not end in NUL.
        std::fprintf(stderr, "\r[%s%s] %-40.*s", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(),
                     static_cast<int>(stage.size()), stage.data());
        std::fflush(stderr);
    };
}

// Text output comes in this order: the summary lines, each warning as "warning: object: text",
// then one line per forwarding finding.
void print_summary(const routesim::Result& result, const std::vector<Finding>& forwarding) {
    for (const std::string& line : simulation_summary(result, forwarding))
        std::printf("%s\n", printable(line).c_str());
    for (const routesim::Warning& warning : result.warnings)
        std::printf("warning: %s: %s\n", printable(warning.object).c_str(), printable(warning.text).c_str());
    for (const Finding& finding : forwarding) std::printf("%s\n", finding_line(finding).c_str());
}

// The summary as one object: per protocol what came up and the routes
// installed, the loops and black holes of the tables, the rounds and
// whether the run settled (with the prefixes still changing when not), the
// warnings, and the file written (null when none was: why not is in
// "not_written").
nlohmann::ordered_json summary_json(const routesim::Result& result, const std::vector<Finding>& forwarding) {
    using Json = nlohmann::ordered_json;
    Json protocols = Json::object();
    // All four protocols are always written. One missing from result.summary gets a default
    // ProtocolSummary; OSPF adds adjacencies and BGP adds configured and up sessions.
    for (const routesim::Protocol protocol : {routesim::Protocol::Direct, routesim::Protocol::Static,
                                              routesim::Protocol::Ospf, routesim::Protocol::Bgp}) {
        const auto at = result.summary.find(protocol);
        const routesim::ProtocolSummary counts =
            at == result.summary.end() ? routesim::ProtocolSummary{} : at->second;
        Json entry = {{"routes", counts.routes_installed}};
        if (protocol == routesim::Protocol::Ospf) entry["adjacencies"] = counts.adjacencies;
        if (protocol == routesim::Protocol::Bgp) {
            entry["sessions_configured"] = counts.sessions_configured;
            entry["sessions_up"] = counts.sessions_up;
        }
        protocols[routeexport::protocol_name(protocol)] = std::move(entry);
    }
    Json faults = Json::array();
    for (const Finding& finding : forwarding)
        faults.push_back({{"severity", finding.severity == Severity::Error ? "error" : "warning"},
                          {"prefix", finding.object},
                          {"text", finding.text}});
    const int loops = loop_count(forwarding);
    Json unsettled = Json::array();
    for (const routesim::UnsettledPrefix& prefix : result.unsettled)
        unsettled.push_back({{"prefix", routesim::to_string(prefix.prefix)}, {"routers", prefix.routers}});
    Json warnings = Json::array();
    for (const routesim::Warning& warning : result.warnings)
        warnings.push_back({{"object", warning.object}, {"text", warning.text}});
    return {{"protocols", std::move(protocols)},
            {"forwarding",
             {{"loops", loops},
              {"black_holes", static_cast<int>(forwarding.size()) - loops},
              {"faults", std::move(faults)}}},
            {"rounds", result.rounds},
            {"settled", result.settled},
            {"unsettled", std::move(unsettled)},
            {"warnings", std::move(warnings)}};
}

} // namespace

int run_simulate(const Args& args) {
    // Exactly one positional word, the model file, is accepted, and options other than --out,
    // --strict and --format are rejected before the model is opened.
    if (args.words.size() != 1) throw HostError("simulate takes one model file");
    for (const auto& [option, unused] : args.options)
        if (option != "out" && option != "strict" && option != "format")
            throw HostError("simulate has no option --" + option + " (it takes --out, --strict, --format)");
    const OutputFormat format = output_format(args);
    const OpenModel model(args.words[0]);
    const routesim::Progress progress = terminal_progress();
    routesim::Result result = simulate_model(model.get(), progress);
    // The bar prints no newline of its own, so one ends it before anything else goes to the
    // terminal.
    if (progress) std::fputc('\n', stderr);
    const std::vector<Finding> forwarding = forwarding_findings(model.get(), result);
    nlohmann::ordered_json summary =
        format == OutputFormat::Json ? summary_json(result, forwarding) : nullptr;
    if (format == OutputFormat::Text) print_summary(result, forwarding);
    const bool strict = args.optional("strict") == "yes";
    // With --strict yes, any warning or forwarding finding gives exit status 1 even when the file
    // is written. Without it they do not change the status.
    const int status = strict && (!result.warnings.empty() || !forwarding.empty()) ? 1 : 0;
    const std::string given = args.optional("out");
    // An explicit --out writes the file even when the model's export switch is off; the switch
    // only stops a write to the default path.
    if (given.empty() && !routing_export_enabled(model.get())) {
        const std::vector<std::string> lines = export_off_lines();
        // export_off_lines gives two lines, joined here into one message with the --out hint
        // added.
        const std::string why = lines[0] + "; " + lines[1] + ", or give --out FILE";
        if (format == OutputFormat::Json) {
            summary["written"] = nullptr;
            summary["not_written"] = why;
            print_json(summary);
        } else {
            std::printf("%s\n", why.c_str());
        }
        // With export off the exit status is 1 whatever --strict says, and no file is written.
        return 1;
    }
    const std::string out = given.empty() ? routing_export_path(model.get()) : given;
    // result.routers is moved out only here, after the summary has been printed or built from
    // result.
    write_routing_export(routeexport::tables_of(std::move(result.routers)), out, model.get());
    if (format == OutputFormat::Json) {
        // In JSON the summary is printed only after a successful write. A failed write throws
        // HostError before anything is printed.
        summary["written"] = out;
        print_json(summary);
    } else {
        std::printf("wrote %s\n", printable(out).c_str());
    }
    return status;
}

} // namespace xeqhost
