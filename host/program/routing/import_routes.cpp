// xeqhost import-routes: routing tables captured on real routers written
// as the routing export file of a model, so that the analysis runs on the
// network as it runs.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture.hpp"
#include "commands.hpp"
#include "edit_distance.hpp"
#include "export_file.hpp"
#include "open_model.hpp"
#include "plugin_loader.hpp"
#include "simulation_run.hpp"
#include "utf8.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

// One NODE=CAPTURE word, read.
struct Import {
    size_t router = 0; // index in the model's routers
    std::string path;
    routeimport::Capture capture;
};

using Routers = std::vector<std::string>; // the model's, in model order

// The routers whose name ends in ".name": a router named as it is shown.
std::vector<size_t> routers_shown_as(const Routers& routers, const std::string& name) {
    std::vector<size_t> found;
    const std::string tail = "." + name;
    for (size_t i = 0; i < routers.size(); ++i)
        if (routers[i].size() > tail.size() && routers[i].ends_with(tail)) found.push_back(i);
    return found;
}

// The router's index, by its hierarchical name or, where one router bears
// it, by its own name; an unknown name is refused with the name meant, or
// the names there are.
size_t router_index(const Routers& routers, const std::string& name) {
    for (size_t i = 0; i < routers.size(); ++i)
        if (routers[i] == name) return i;
    if (name.find('.') == std::string::npos) {
        const std::vector<size_t> shown = routers_shown_as(routers, name);
        if (shown.size() == 1) return shown.front();
        if (shown.size() > 1) {
            std::string which;
            for (size_t i : shown) which += " \"" + routers[i] + "\"";
            throw HostError("\"" + name + "\" names several routers; give one of:" + which);
        }
    }
    const std::string* nearest = nullptr;
    size_t best = name.size() < 8 ? 2 : 4;
    for (const std::string& router : routers)
        if (const size_t d = edit_distance(name, router); d < best) {
            best = d;
            nearest = &router;
        }
    if (nearest != nullptr)
        throw HostError("no router \"" + name + "\" in the model; did you mean \"" + *nearest + "\"?");
    std::string known;
    for (const std::string& router : routers) known += " \"" + router + "\"";
    throw HostError("no router \"" + name +
                    "\" in the model; its routers:" + (known.empty() ? " none" : known));
}

Import read_import(const Routers& routers, const std::string& word, const routeimport::ReadOptions& options) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
        throw HostError("'" + word + "' is not NODE=CAPTURE");
    Import import;
    import.router = router_index(routers, word.substr(0, equals));
    import.path = word.substr(equals + 1);
    const routeimport::CaptureFile file = routeimport::read_capture_file(import.path);
    if (!file.refusal.empty()) throw HostError(file.refusal);
    routeimport::CaptureResult result = routeimport::read_capture(file.text, options);
    if (const auto* error = std::get_if<routeimport::CaptureError>(&result))
        throw HostError(import.path + (error->line > 0 ? ":" + std::to_string(error->line) : std::string()) +
                        ": " + error->reason);
    import.capture = std::move(std::get<routeimport::Capture>(result));
    return import;
}

// A route's age becomes an insert time measured from the oldest route of
// all the captures: the captures are taken together, so the route that has
// been up longest was inserted first, at 0.
double oldest_age(const std::vector<Import>& imports) {
    double oldest = -1.0;
    for (const Import& import : imports)
        for (const routesim::Route& route : import.capture.routes)
            for (const routesim::NextHop& hop : route.next_hops) oldest = std::max(oldest, hop.time);
    return oldest;
}

// Every router of the model gets a table, an empty one when no capture
// is its.
routeexport::Tables tables_of(const Routers& routers, const std::vector<Import>& imports) {
    std::vector<routesim::RoutingTable> tables(routers.size());
    const double oldest = oldest_age(imports);
    for (const Import& import : imports)
        for (routesim::Route route : import.capture.routes) {
            for (routesim::NextHop& hop : route.next_hops)
                if (hop.time >= 0) hop.time = oldest - hop.time;
            tables[import.router].offer(std::move(route));
        }
    routeexport::Tables named;
    for (size_t i = 0; i < routers.size(); ++i)
        named.push_back({routers[i], std::move(tables[i]).take_routes()});
    return named;
}

void print_report(const Import& import, const std::string& router, bool verbose) {
    const routeimport::Capture& capture = import.capture;
    std::printf("%s <- %s: layout %s; tables", printable(router).c_str(), printable(import.path).c_str(),
                capture.format.c_str());
    for (const std::string& table : capture.tables) std::printf(" \"%s\"", printable(table).c_str());
    std::printf("; read \"%s\"; routes written: %zu\n", printable(capture.table).c_str(),
                capture.routes.size());
    std::map<std::string, size_t> counts;
    for (const routeimport::SkippedLine& line : capture.skipped) ++counts[line.reason];
    std::printf("  %zu %s skipped", capture.skipped.size(), capture.skipped.size() == 1 ? "line" : "lines");
    const char* separator = ": ";
    for (const auto& [reason, count] : counts) {
        std::printf("%s%s %zu", separator, reason.c_str(), count);
        separator = ", ";
    }
    std::printf("\n");
    if (verbose)
        for (const routeimport::SkippedLine& line : capture.skipped)
            std::printf("  line %zu: %s\n", line.line, line.reason.c_str());
}

} // namespace

int run_import_routes(const Args& args) {
    const std::string& model_path = args.required("model");
    const std::string& out = args.required("out");
    if (args.words.empty()) throw HostError("import-routes takes one NODE=CAPTURE or more");
    const OpenModel model(model_path);
    const Routers routers = routeexport::model_routers(model.get());
    const routeimport::ReadOptions options{args.optional("vrf"), args.optional("strict") == "yes"};
    std::vector<Import> imports;
    for (const std::string& word : args.words) {
        imports.push_back(read_import(routers, word, options));
        for (size_t i = 0; i + 1 < imports.size(); ++i)
            if (imports[i].router == imports.back().router)
                throw HostError("router \"" + routers[imports.back().router] + "\" is given twice");
    }
    const bool verbose = args.optional("verbose") == "yes";
    for (const Import& import : imports) print_report(import, routers[import.router], verbose);
    write_routing_export(tables_of(routers, imports), out, model.get());
    std::printf("wrote %s\n", printable(out).c_str());
    return 0;
}

} // namespace xeqhost
