#include "simulation_run.hpp"

#include <algorithm>
#include <filesystem>

#include "vyqlib.h"
#include "xeq_host.h"

namespace xeqhost {
namespace {

// The analysis window's Configure page keeps the routing-table export
// switch on this object.
constexpr char kConfigObject[] = "top.Config_Reachability_Analysis";
constexpr char kExportAttribute[] = "Reachability Info Export";

// "1 route", "2 routes".
std::string count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The host's progress bar over a run: started at the run's first step,
// filled and ended when the run is over, however it ends.
class ProgressBar {
public:
    ~ProgressBar() {
        if (total_ == 0) return;
        if (shown_ < total_) Xeq_Progress_Bar_Advance(total_ - shown_);
        Xeq_Progress_Bar_End();
    }

    routesim::Progress callback() {
        return [this](std::string_view, int done, int total) {
            if (total_ == 0) {
                total_ = std::max(1, total);
                Xeq_Progress_Bar_Start("Running the routing simulation", total_);
            }
            const int reached = std::min(done, total_);
            if (reached > shown_) Xeq_Progress_Bar_Advance(reached - shown_);
            shown_ = std::max(shown_, reached);
        };
    }

private:
    int total_ = 0;
    int shown_ = 0;
};

void show_summary(const routesim::Result& result) {
    for (const std::string& line : simulation_summary(result)) Xeq_Msg_Info(0, line.c_str());
    for (const routesim::Warning& warning : result.warnings)
        Xeq_Msg_Warning(0, (warning.object + ": " + warning.text).c_str());
}

} // namespace

bool routing_export_enabled(XeqT_Model_Handle model) {
    const XeqT_Obj_Handle config = Xeq_Obj_From_Hname_Get(model, kConfigObject);
    int enabled = 0;
    return config != 0 && Xeq_Obj_Attr_Get(config, kExportAttribute, &enabled) == 1 && enabled != 0;
}

std::string routing_export_path(XeqT_Model_Handle model) {
    char name[XEQC_MODEL_NAME_SIZE];
    Xeq_Model_Name_Get(model, name);
    const std::filesystem::path folder = std::filesystem::path(Xeq_Host_Model_Path_Get(model)).parent_path();
    return (folder / (std::string(name) + ".atv.xml")).string();
}

std::vector<std::string> simulation_summary(const routesim::Result& result) {
    using routesim::Protocol;
    auto of = [&](Protocol p) {
        const auto at = result.summary.find(p);
        return at == result.summary.end() ? routesim::ProtocolSummary{} : at->second;
    };
    auto routes = [&](Protocol p) { return count(of(p).routes_installed, "route", "routes") + " installed"; };
    return {
        "direct: " + routes(Protocol::Direct),
        "static: " + routes(Protocol::Static),
        "ospf: " + count(of(Protocol::Ospf).adjacencies, "adjacency", "adjacencies") + " up, " +
            routes(Protocol::Ospf),
        "bgp: " + std::to_string(of(Protocol::Bgp).sessions_up) + " of " +
            count(of(Protocol::Bgp).sessions_configured, "session", "sessions") + " up, " +
            routes(Protocol::Bgp),
        std::string(result.settled ? "settled" : "did not settle") + " after " +
            count(result.rounds, "round", "rounds"),
    };
}

std::vector<std::string> export_off_lines() {
    return {"routing table export is off: nothing written",
            std::string("turn on \"Export routing tables\" on the Configure page of the analysis window "
                        "(attribute \"") +
                kExportAttribute + "\" of " + kConfigObject + ") and run the simulation again"};
}

void run_simulation_item(XeqT_Model_Handle model) {
    routesim::Result result;
    {
        ProgressBar bar;
        result = routesim::simulate(model, {}, bar.callback());
    }
    show_summary(result);
    if (!routing_export_enabled(model)) {
        const std::vector<std::string> lines = export_off_lines();
        Xeq_Msg_Info(0, lines[0].c_str(), lines[1].c_str());
        return;
    }
    const std::string path = routing_export_path(model);
    if (const std::string failure = write_routing_export(result, path); !failure.empty()) {
        Xeq_Msg_Warning(0, failure.c_str());
        return;
    }
    Xeq_Msg_Info(0, ("wrote " + path).c_str());
}

std::string write_routing_export(const routesim::Result& result, const std::string& path) {
    switch (routesim::write_export_file(result, path)) {
    case routesim::ExportStatus::Written:
        break;
    case routesim::ExportStatus::OpenFailed:
        return "cannot create '" + path + "'";
    case routesim::ExportStatus::WriteFailed:
        return "cannot write '" + path + "'";
    }
    return {};
}

} // namespace xeqhost
