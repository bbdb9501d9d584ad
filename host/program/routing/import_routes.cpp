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
#include "open_model.hpp"
#include "plugin_loader.hpp"
#include "printable.hpp"
#include "routesim.hpp"
#include "simulation_run.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

// One NODE=CAPTURE word, read.
struct Import {
    size_t router = 0; // index in the model's routers
    std::string path;
    routeimport::Capture capture;
};

// The routers whose name ends in ".name": a router named as it is shown.
std::vector<size_t> routers_shown_as(const std::vector<routesim::Router>& routers, const std::string& name) {
    std::vector<size_t> found;
    const std::string tail = "." + name;
    for (size_t i = 0; i < routers.size(); ++i)
        if (routers[i].name.size() > tail.size() && routers[i].name.ends_with(tail)) found.push_back(i);
    return found;
}

// The router's index, by its hierarchical name or, where one router bears
// it, by its own name; an unknown name is refused with the name meant, or
// the names there are.
size_t router_index(const routesim::Network& network, const std::string& name) {
    const auto& routers = network.routers;
    for (size_t i = 0; i < routers.size(); ++i)
        if (routers[i].name == name) return i;
    if (name.find('.') == std::string::npos) {
        const std::vector<size_t> shown = routers_shown_as(routers, name);
        if (shown.size() == 1) return shown.front();
        if (shown.size() > 1) {
            std::string which;
            for (size_t i : shown) which += " \"" + routers[i].name + "\"";
            throw HostError("\"" + name + "\" names several routers; give one of:" + which);
        }
    }
    const routesim::Router* nearest = nullptr;
    size_t best = name.size() < 8 ? 2 : 4;
    for (const routesim::Router& router : routers)
        if (const size_t d = edit_distance(name, router.name); d < best) {
            best = d;
            nearest = &router;
        }
    if (nearest != nullptr)
        throw HostError("no router \"" + name + "\" in the model; did you mean \"" + nearest->name + "\"?");
    std::string known;
    for (const routesim::Router& router : routers) known += " \"" + router.name + "\"";
    throw HostError("no router \"" + name +
                    "\" in the model; its routers:" + (known.empty() ? " none" : known));
}

Import read_import(const routesim::Network& network, const std::string& word,
                   const routeimport::ReadOptions& options) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
        throw HostError("'" + word + "' is not NODE=CAPTURE");
    Import import;
    import.router = router_index(network, word.substr(0, equals));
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

routesim::Result tables_of(const routesim::Network& network, const std::vector<Import>& imports) {
    routesim::Result result;
    for (const routesim::Router& router : network.routers)
        result.routers.push_back({router.node, router.name, {}});
    const double oldest = oldest_age(imports);
    for (const Import& import : imports)
        for (routesim::Route route : import.capture.routes) {
            for (routesim::NextHop& hop : route.next_hops)
                if (hop.time >= 0) hop.time = oldest - hop.time;
            result.routers[import.router].table.offer(std::move(route));
        }
    return result;
}

void print_report(const Import& import, const std::string& router, bool verbose) {
    const routeimport::Capture& capture = import.capture;
    std::printf("%s <- %s: layout %s; tables", xeq::printable(router).c_str(),
                xeq::printable(import.path).c_str(), capture.format.c_str());
    for (const std::string& table : capture.tables) std::printf(" \"%s\"", xeq::printable(table).c_str());
    std::printf("; read \"%s\"; routes written: %zu\n", xeq::printable(capture.table).c_str(),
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
    routesim::Warnings warnings;
    const routesim::Network network =
        routesim::read_network(model.get(), routesim::default_route_file_search(model.get()), warnings);
    const routeimport::ReadOptions options{args.optional("vrf"), args.optional("strict") == "yes"};
    std::vector<Import> imports;
    for (const std::string& word : args.words) {
        imports.push_back(read_import(network, word, options));
        for (size_t i = 0; i + 1 < imports.size(); ++i)
            if (imports[i].router == imports.back().router)
                throw HostError("router \"" + network.routers[imports.back().router].name +
                                "\" is given twice");
    }
    const bool verbose = args.optional("verbose") == "yes";
    for (const Import& import : imports) print_report(import, network.routers[import.router].name, verbose);
    if (const std::string failure = write_routing_export(tables_of(network, imports), out); !failure.empty())
        throw HostError(failure);
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

} // namespace xeqhost
