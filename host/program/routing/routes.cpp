// xeqhost routes: every route of one router in the model's routing export
// file, with its protocol, metric, next hops and their insert times.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "commands.hpp"
#include "node_names.hpp"
#include "open_model.hpp"
#include "output_format.hpp"
#include "plugin_loader.hpp"
#include "route_json.hpp"
#include "routing_snapshot.hpp"
#include "utf8.hpp"

namespace xeqhost {
namespace {

using Json = nlohmann::ordered_json;
using routesim::Prefix;
using routesim::Route;

// A route a packet to some address of network may take: inside it, or
// holding it.
bool overlaps(const Prefix& route, const Prefix& network) {
    return route.length <= network.length ? route.contains(network.address) : network.contains(route.address);
}

// "via 10.0.0.2 (13.75 s), 10.0.0.6 (13.75 s)"; a next hop without an
// insert time has none.
std::string next_hops_text(const Route& route) {
    if (route.next_hops.empty()) return "no next hop";
    std::string text = "via";
    for (const routesim::NextHop& hop : route.next_hops) {
        char time[32] = "";
        if (hop.time >= 0) std::snprintf(time, sizeof time, " (%g s)", hop.time);
        // The first hop is joined with a space and later ones with ", ", told apart by text still
        // being exactly "via". A hop without a time appends the empty buffer.
        text += (text == "via" ? " " : ", ") + routesim::dotted(hop.address) + time;
    }
    return text;
}

std::optional<Prefix> network_option(const Args& args) {
    const std::string text = args.optional("network");
    // An absent or empty --network means no filter, and any text that parse_prefix rejects becomes
    // a HostError.
    if (text.empty()) return std::nullopt;
    const std::optional<Prefix> prefix = routesim::parse_prefix(text);
    if (!prefix) throw HostError("--network \"" + text + "\" is not A.B.C.D/N");
    return prefix;
}

} // namespace

int run_routes(const Args& args) {
    // Unknown options are rejected by name before anything is opened.
    for (const auto& [option, unused] : args.options)
        if (option != "model" && option != "routes" && option != "router" && option != "network" &&
            option != "format")
            throw HostError("routes has no option --" + option +
                            " (it takes --model, --routes, --router, --network, --format)");
    if (!args.words.empty()) throw HostError("routes takes options only, not '" + args.words[0] + "'");
    // Format and --network are checked before the model is opened, so a bad value fails without
    // loading it.
    const OutputFormat format = output_format(args);
    const std::optional<Prefix> network = network_option(args);
    const OpenModel model(args.required("model"));
    const std::string& name = args.required("router");
    const RoutingSnapshot snapshot(model.get(), find_routing_export(model.get(), args.optional("routes")));
    say_if_older_than_model(snapshot.path(), args.required("model"));
    const std::vector<std::string> routers = snapshot.router_names();
    // The names come from the snapshot in the same model order its tables are indexed by, so the
    // returned index selects this router's table.
    const int router = static_cast<int>(node_named(routers, name, "router", "in the model"));
    const routesim::RoutingTable* table = snapshot.forwarding().table(router);
    // A null table means the export file has no entry for a router the model has.
    if (table == nullptr)
        throw HostError("router \"" + routers[static_cast<size_t>(router)] + "\" has no table in " +
                        snapshot.path());
    std::vector<const Route*> listed;
    for (const Route& route : table->routes())
        if (!network || overlaps(route.prefix, *network)) listed.push_back(&route);
    if (format == OutputFormat::Json) {
        Json routes = Json::array();
        for (const Route* route : listed) routes.push_back(route_json(*route));
        print_json({{"router", routers[static_cast<size_t>(router)]},
                    {"network", network ? Json(routesim::to_string(*network)) : Json(nullptr)},
                    {"routes", std::move(routes)}});
    } else {
        for (const Route* route : listed)
            std::printf("%-18s %-10s metric %-6d %s\n", routesim::to_string(route->prefix).c_str(),
                        routeexport::protocol_text(*route).c_str(), route->metric,
                        next_hops_text(*route).c_str());
        std::printf("%zu route%s of %s%s\n", listed.size(), listed.size() == 1 ? "" : "s",
                    printable(routers[static_cast<size_t>(router)]).c_str(),
                    network ? (" overlapping " + routesim::to_string(*network)).c_str() : "");
    }
    // The exit status is 1 when nothing is listed, whether the table is empty or no route overlaps
    // --network.
    return listed.empty() ? 1 : 0;
}

} // namespace xeqhost
