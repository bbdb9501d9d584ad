/*
 * Gathers the host-side steps of a routing simulation run. The export switch is read from an
 * attribute of a fixed configuration object, the file path comes from the model's name and folder,
 * and a result becomes summary lines and host messages. run_simulation_item runs the simulation
 * under a ProgressBar, reports, then writes through write_routing_export unless the switch is off.
 * That writer refuses a path that is the model file itself.
 */
#include "simulation_run.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "file_name.hpp"
#include "plugin_loader.hpp"
#include "utf8.hpp"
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
    // count(1, "route", "routes") gives "1 route", and count(0, ...) gives "0 routes".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The host's progress bar over a run: started at the run's first step,
// filled and ended when the run is over, however it ends.
class ProgressBar {
public:
    ~ProgressBar() {
        // A bar that was never started, because no callback ran, is neither advanced nor ended.
        if (total_ == 0) return;
        // Whatever the run last reported, the bar is filled to its total before it ends, also when
        // the run leaves by an exception.
        if (shown_ < total_) Xeq_Progress_Bar_Advance(total_ - shown_);
        Xeq_Progress_Bar_End();
    }

    routesim::Progress callback() {
        return [this](std::string_view, int done, int total) {
            // The bar starts on the first call, and that call's total, at least 1, stays fixed for
            // the run; later totals are ignored.
            if (total_ == 0) {
                total_ = std::max(1, total);
                Xeq_Progress_Bar_Start("Running the routing simulation", total_);
            }
            // done is clamped to the total and shown_ only grows, so a smaller or repeated done
            // advances nothing.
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
        Xeq_Msg_Warning(0, printable(warning.object + ": " + warning.text).c_str());
}

// Whether a and b are one file, whatever the names: links followed.
bool same_file(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // stat follows links, so two names of one file share device and inode. A path that does not
    // exist yet compares unequal.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool routing_export_enabled(XeqT_Model_Handle model) {
    const XeqT_Obj_Handle config = Xeq_Obj_From_Hname_Get(model, kConfigObject);
    int enabled = 0;
    // A missing object (handle 0), a failed read or a zero value all count as off.
    return config != 0 && Xeq_Obj_Attr_Get(config, kExportAttribute, &enabled) == 1 && enabled != 0;
}

std::string routing_export_path(XeqT_Model_Handle model) {
    char name[XEQC_MODEL_NAME_SIZE];
    Xeq_Model_Name_Get(model, name);
    if (!hostfiles::is_plain_file_name(name))
        throw HostError(
            "the model's name \"" + std::string(name) +
            "\" cannot name its routing export file (it is empty, \".\" or \"..\", or holds \"/\" "
            "or a control character): rename the model");
    // With no folder in the model path, parent_path is empty and the result is the bare file name.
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
        // The bar lives in its own block so that it is ended before the summary messages are
        // shown.
        ProgressBar bar;
        result = routesim::simulate(model, {}, bar.callback());
    }
    show_summary(result);
    if (!routing_export_enabled(model)) {
        const std::vector<std::string> lines = export_off_lines();
        // With export off, the reason and the way to turn the export on are shown and nothing is
        // written.
        Xeq_Msg_Info(0, lines[0].c_str(), lines[1].c_str());
        return;
    }
    try {
        const std::string path = routing_export_path(model);
        write_routing_export(routeexport::tables_of(std::move(result.routers)), path, model);
        Xeq_Msg_Info(0, printable("wrote " + path).c_str());
    } catch (const HostError& failure) {
        Xeq_Msg_Warning(0, printable(failure.what()).c_str());
    }
}

void write_routing_export(const routeexport::Tables& tables, const std::string& path,
                          XeqT_Model_Handle model) {
    const std::string model_path = Xeq_Host_Model_Path_Get(model);
    // An empty model path skips the comparison.
    if (!model_path.empty() && same_file(path, model_path))
        throw HostError("'" + path + "' is the model file '" + model_path +
                        "': the routing export file is not written over it");
    if (const std::optional<routeexport::FileError> error = routeexport::write_export_file(tables, path))
        throw HostError("cannot write '" + path + "': " + error->reason);
}

} // namespace xeqhost
