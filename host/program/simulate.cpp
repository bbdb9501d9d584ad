// xeqhost simulate: the routing simulation run on a model file, with the
// routing export file written where the analysis looks for it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "commands.hpp"
#include "plugin_loader.hpp"
#include "routesim.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

// The analysis window's Configure page keeps the routing-table export
// switch on this object.
constexpr char kConfigObject[] = "top.Config_Reachability_Analysis";
// Read as an int, and any non-zero value counts as on.
constexpr char kExportAttribute[] = "Reachability Info Export";

// Closes the loaded model on every exit from run_simulate, including a HostError thrown after the
// load.
struct ModelCloser {
    void operator()(XeqS_Model* model) const { Xeq_Host_Model_Close(model); }
};

bool export_enabled(XeqT_Model_Handle model) {
    const XeqT_Obj_Handle config = Xeq_Obj_From_Hname_Get(model, kConfigObject);
    int enabled = 0;
    // A missing object (handle 0), an attribute read that does not return 1, or a zero value all
    // count as off.
    return config != 0 && Xeq_Obj_Attr_Get(config, kExportAttribute, &enabled) == 1 && enabled != 0;
}

// "<model name>.atv.xml" in the model file's folder.
std::string default_export_path(XeqT_Model_Handle model) {
    char name[XEQC_MODEL_NAME_SIZE];
    Xeq_Model_Name_Get(model, name);
    const std::filesystem::path folder = std::filesystem::path(Xeq_Host_Model_Path_Get(model)).parent_path();
    // For example, a model named "net" whose path is /m/net.xeq gives /m/net.atv.xml.
    return (folder / (std::string(name) + ".atv.xml")).string();
}

// A bar on standard error when it is a terminal; nothing otherwise.
routesim::Progress terminal_progress() {
    // The empty Progress tells run_simulate that there is no bar line to end afterwards.
    if (isatty(STDERR_FILENO) == 0) return {};
    return [](std::string_view stage, int done, int total) {
        constexpr int kWidth = 30;
        // For example, 5 done of 20 gives 5*30/20 = 7 '#' and 23 blanks. A total of zero draws an
        // empty bar instead of dividing by zero. The leading \r redraws the bar over the same
        // line, and the stage text is padded or cut to 40 characters.
        const int filled = total > 0 ? std::min(kWidth, done * kWidth / total) : 0;
        std::fprintf(stderr, "\r[%s%s] %-40.*s", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), static_cast<int>(stage.size()),
                     stage.data());
        std::fflush(stderr);
    };
}

// "1 route", "2 routes".
std::string count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void print_summary(const routesim::Result& result) {
    using routesim::Protocol;
    auto of = [&](Protocol p) {
        const auto at = result.summary.find(p);
        // A protocol absent from the summary is printed from a default-constructed
        // ProtocolSummary.
        return at == result.summary.end() ? routesim::ProtocolSummary{} : at->second;
    };
    auto routes = [&](Protocol p) { return count(of(p).routes_installed, "route", "routes") + " installed"; };
    std::printf("direct: %s\n", routes(Protocol::Direct).c_str());
    std::printf("static: %s\n", routes(Protocol::Static).c_str());
    std::printf("ospf: %s up, %s\n", count(of(Protocol::Ospf).adjacencies, "adjacency", "adjacencies").c_str(),
                routes(Protocol::Ospf).c_str());
    std::printf("bgp: %d of %s up, %s\n", of(Protocol::Bgp).sessions_up,
                count(of(Protocol::Bgp).sessions_configured, "session", "sessions").c_str(), routes(Protocol::Bgp).c_str());
    std::printf("%s after %d round%s\n", result.settled ? "settled" : "did not settle", result.rounds,
                result.rounds == 1 ? "" : "s");
    for (const routesim::Warning& warning : result.warnings)
        std::printf("warning: %s: %s\n", warning.object.c_str(), warning.text.c_str());
}

} // namespace

int run_simulate(const Args& args) {
    // Exactly one positional word, the model file, is accepted.
    if (args.words.size() != 1) throw HostError("simulate takes one model file");
    char error[1024] = "";
    const std::unique_ptr<XeqS_Model, ModelCloser> model(
        Xeq_Host_Model_Load(args.words[0].c_str(), error, sizeof error));
    // error holds the loader's message when the load fails.
    if (!model) throw HostError(error);
    const routesim::Progress progress = terminal_progress();
    const routesim::Result result = routesim::simulate(model.get(), {}, progress);
    // Ends the bar's line, so the summary starts on a fresh line.
    if (progress) std::fputc('\n', stderr);
    const bool enabled = export_enabled(model.get());
    const std::string out = args.optional("out").empty() ? default_export_path(model.get()) : args.optional("out");
    print_summary(result);
    // An explicit --out overrides the model's export switch. Without it and with the switch off,
    // the summary is still printed, nothing is written, and the status is 1.
    if (args.optional("out").empty() && !enabled) {
        std::printf("routing table export is off: nothing written. Turn on \"Export routing tables\" on the "
                    "Configure page of the analysis window and save the model (attribute \"%s\" of %s), or "
                    "give --out FILE\n",
                    kExportAttribute, kConfigObject);
        return 1;
    }
    // An open or write failure throws only after the summary has already been printed.
    switch (routesim::write_export_file(result, out)) {
    case routesim::ExportStatus::Written: break;
    case routesim::ExportStatus::OpenFailed: throw HostError("cannot create '" + out + "'");
    case routesim::ExportStatus::WriteFailed: throw HostError("cannot write '" + out + "'");
    }
    std::printf("wrote %s\n", out.c_str());
    // Only the exact text "yes" enables strict mode; then any warning gives status 1 even though
    // the file was written.
    const bool strict = args.optional("strict") == "yes";
    return strict && !result.warnings.empty() ? 1 : 0;
}

} // namespace xeqhost
