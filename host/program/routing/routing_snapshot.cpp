/*
 * Builds what the routing commands read: the model's routers as routesim reads them, the routing
 * export file's tables matched to those routers by name, and a Forwarding built over both. The
 * snapshot owns the network and the tables, and forwarding_ is built from pointers into tables_,
 * so copying is deleted. Read failures become HostError naming the file and line.
 */
#include "routing_snapshot.hpp"

#include <map>

#include "kpllib.h"
#include "model_directories.hpp"
#include "plugin_loader.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

routesim::Network read_routers(XeqT_Model_Handle model) {
    routesim::Warnings ignored; // check reports the model's faults; a trace goes by what it can read
    return routesim::read_network(model, {}, ignored);
}

// The tables of the file's routers that the model has, in model order; a
// router the file lacks has none.
std::vector<const routesim::RoutingTable*> table_of_each(const routesim::Network& network,
                                                         routeexport::Tables&& file,
                                                         std::vector<routesim::RoutingTable>& tables) {
    std::map<std::string, size_t> index;
    // emplace keeps the first index when a name repeats.
    for (size_t i = 0; i < network.routers.size(); ++i) index.emplace(network.routers[i].name, i);
    // tables is sized once before any address is taken, so the pointers in found stay valid while
    // the vector is not resized again.
    tables.resize(network.routers.size());
    std::vector<const routesim::RoutingTable*> found(network.routers.size(), nullptr);
    for (routeexport::RouterTable& router : file) {
        const auto at = index.find(router.name);
        // A router in the file that the model lacks is skipped. A name the file lists twice keeps
        // its later table.
        if (at == index.end()) continue;
        tables[at->second] = routesim::RoutingTable(std::move(router.routes));
        found[at->second] = &tables[at->second];
    }
    return found;
}

} // namespace

routeexport::ExportedTables read_routing_export(const std::string& path) {
    auto result = routeexport::read_export_file(path);
    // Errors read "path:line: reason", leaving out ":line" when the line is 0.
    if (const auto* error = std::get_if<routeexport::FileError>(&result))
        throw HostError(path + (error->line > 0 ? ":" + std::to_string(error->line) : std::string()) + ": " +
                        error->reason);
    return std::get<routeexport::ExportedTables>(std::move(result));
}

std::string find_routing_export(XeqT_Model_Handle model, const std::string& given) {
    char name[XEQC_MODEL_NAME_SIZE];
    Xeq_Model_Name_Get(model, name);
    const ModelDirectoryInUse beside(directory_of(Xeq_Host_Model_Path_Get(model)));
    const auto first =
        given.empty() ? nullptr
                      : given_model_file("routes", given, name, kpl_tfile_suffix(KPLC_TFILE_ROUTING_EXPORT));
    if (std::optional<std::string> path = model_file_path(name, KPLC_TFILE_ROUTING_EXPORT)) return *path;
    throw HostError("no routing export file '" + std::string(name) + "." +
                    kpl_tfile_suffix(KPLC_TFILE_ROUTING_EXPORT) +
                    "' in the model directories or beside the model");
}

// Members are initialized in declaration order, so network_ and the empty tables_ exist before
// forwarding_. Its initializer reads network_ and fills tables_ through table_of_each, and
// reordering the members in the header would break this.
RoutingSnapshot::RoutingSnapshot(XeqT_Model_Handle model, const std::string& path)
    : path_(path), network_(read_routers(model)),
      forwarding_(network_, table_of_each(network_, read_routing_export(path).routers, tables_)) {}

std::vector<std::string> RoutingSnapshot::router_names() const {
    std::vector<std::string> names;
    // Names come in network_.routers order, the same index order as tables_ and
    // forwarding().table(router).
    for (const routesim::Router& router : network_.routers) names.push_back(router.name);
    return names;
}

} // namespace xeqhost
