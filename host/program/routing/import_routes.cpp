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
#include "export_file.hpp"
#include "node_names.hpp"
#include "open_model.hpp"
#include "plugin_loader.hpp"
#include "simulation_run.hpp"
#include "utf8.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

// One NODE=CAPTURE word, read.
struct Import {
    // This is a position in the Routers list given to read_import. run_import_routes uses it to
    // reject a router named twice, and tables_of uses it to pick the route list it fills.
    size_t router = 0; // index in the model's routers
    std::string path;
    routeimport::Capture capture;
};

using Routers = std::vector<std::string>; // the model's, in model order

// Splits a word at its first '=' into a router name and a capture path, resolving the name through
// node_named so own names and near misses are handled there. It then reads and parses the file,
// and every failure becomes a HostError that stops the whole command.
Import read_import(const Routers& routers, const std::string& word, const routeimport::ReadOptions& options) {
    const size_t equals = word.find('=');
    // Rejects a word with no '=', an empty router name ("=cap.txt") or an empty path ("r1="). For
    // "r1=cap.txt" the router is "r1" and the path "cap.txt"; a later '=' stays inside the path.
    if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
        throw HostError("'" + word + "' is not NODE=CAPTURE");
    Import import;
    import.router = node_named(routers, word.substr(0, equals), "router", "in the model");
    import.path = word.substr(equals + 1);
    const routeimport::CaptureFile file = routeimport::read_capture_file(import.path);
    if (!file.refusal.empty()) throw HostError(file.refusal);
    routeimport::CaptureResult result = routeimport::read_capture(file.text, options);
    // A parse error reads "path:line: reason", or "path: reason" when its line is 0.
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
    // Starts at -1, so with no hops at all the result is -1. tables_of converts only non-negative
    // times, so that value is then never used.
    double oldest = -1.0;
    for (const Import& import : imports)
        for (const routesim::Route& route : import.capture.routes)
            for (const routesim::NextHop& hop : route.next_hops) oldest = std::max(oldest, hop.time);
    return oldest;
}

// Every router of the model gets a table, an empty one when no capture
// is its.
routeexport::Tables tables_of(const Routers& routers, const std::vector<Import>& imports) {
    // Indexed by Import::router, so each capture's routes land in its router's slot. A router
    // given twice has already been rejected, so no slot mixes two captures.
    std::vector<std::vector<routesim::Route>> routes(routers.size());
    const double oldest = oldest_age(imports);
    for (const Import& import : imports)
        for (routesim::Route route : import.capture.routes) {
            for (routesim::NextHop& hop : route.next_hops)
                if (hop.time >= 0) hop.time = oldest - hop.time;
            routes[import.router].push_back(std::move(route));
        }
    routeexport::Tables named;
    for (size_t i = 0; i < routers.size(); ++i)
        named.push_back({routers[i], routesim::RoutingTable(std::move(routes[i])).take_routes()});
    return named;
}

// Prints one capture's summary: the layout, every table name found, the table read and the number
// of routes written, then the skipped lines grouped by reason. With verbose it also prints each
// skipped line with its number.
void print_report(const Import& import, const std::string& router, bool verbose) {
    const routeimport::Capture& capture = import.capture;
    std::printf("%s <- %s: layout %s; tables", printable(router).c_str(), printable(import.path).c_str(),
                capture.format.c_str());
    for (const std::string& table : capture.tables) std::printf(" \"%s\"", printable(table).c_str());
    std::printf("; read \"%s\"; routes written: %zu\n", printable(capture.table).c_str(),
                capture.routes.size());
    // std::map orders the reasons alphabetically, not by first appearance. With nothing skipped
    // only "0 lines skipped" is printed.
    std::map<std::string, size_t> counts;
    for (const routeimport::SkippedLine& line : capture.skipped) ++counts[line.reason];
    std::printf("  %zu %s skipped", capture.skipped.size(), capture.skipped.size() == 1 ? "line" : "lines");
    // Prints ": " before the first reason and ", " before each later one, as in "3 lines skipped:
    // A 1, B 2".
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
    // --model and --out are looked up first, so a missing one is reported before a missing
    // NODE=CAPTURE.
    if (args.words.empty()) throw HostError("import-routes takes one NODE=CAPTURE or more");
    const OpenModel model(model_path);
    const Routers routers = routeexport::model_routers(model.get());
    // One set of --vrf and --strict settings applies to every capture, and strict is on only for
    // the exact value "yes".
    const routeimport::ReadOptions options{args.optional("vrf"), args.optional("strict") == "yes"};
    std::vector<Import> imports;
    for (const std::string& word : args.words) {
        imports.push_back(read_import(routers, word, options));
        // Each new import is compared with those read before it, so the second mention of a router
        // fails only after its capture has been read. An own name and its full name resolve to the
        // same index and count as the same router.
        for (size_t i = 0; i + 1 < imports.size(); ++i)
            if (imports[i].router == imports.back().router)
                throw HostError("router \"" + routers[imports.back().router] + "\" is given twice");
    }
    const bool verbose = args.optional("verbose") == "yes";
    // Reports are printed only after every capture has been read and checked, so a failing word
    // produces no partial report and no file.
    for (const Import& import : imports) print_report(import, routers[import.router], verbose);
    write_routing_export(tables_of(routers, imports), out, model.get());
    std::printf("wrote %s\n", printable(out).c_str());
    return 0;
}

} // namespace xeqhost
