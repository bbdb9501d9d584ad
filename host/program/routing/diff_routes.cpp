// xeqhost diff-routes: two routing export files compared router by router
// and prefix by prefix (a capture against the simulation, or a capture
// before a change against one after it), and how each router reaches a
// network in each.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands.hpp"
#include "export_reader.hpp"
#include "open_model.hpp"
#include "plugin_loader.hpp"
#include "printable.hpp"
#include "routesim.hpp"
#include "text.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

using routeimport::ExportedRouter;
using routeimport::ExportedTables;
using routesim::Prefix;
using routesim::Route;
using Routes = std::map<Prefix, Route>;

// "1 route", "2 routes".
std::string counted(size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

ExportedTables read_tables(const std::string& path) {
    auto result = routeimport::read_export_file(path);
    if (const auto* error = std::get_if<routeimport::ExportError>(&result))
        throw HostError(path + (error->line > 0 ? ":" + std::to_string(error->line) : std::string()) + ": " +
                        error->reason);
    auto tables = std::get<ExportedTables>(std::move(result));
    for (const routeimport::ExportNote& note : tables.notes)
        std::printf("note: %s:%zu: %s\n", xeq::printable(path).c_str(), note.line,
                    xeq::printable(note.text).c_str());
    return tables;
}

std::map<std::string, const Routes*> by_name(const ExportedTables& tables) {
    std::map<std::string, const Routes*> routers;
    for (const ExportedRouter& router : tables.routers) routers[router.name] = &router.routes;
    return routers;
}

// Insert times change with every run: routes are the same without them.
std::vector<routesim::Address> addresses(const Route& route) {
    std::vector<routesim::Address> out;
    for (const routesim::NextHop& hop : route.next_hops) out.push_back(hop.address);
    return out;
}

// A directly connected route's next hop says only which router holds the
// network: a simulation writes the router's own address, a capture often
// none (0.0.0.0). Two such routes are not told apart by it.
bool same_next_hops(const Route& a, const Route& b) {
    const bool connected =
        a.protocol == routesim::Protocol::Direct && b.protocol == routesim::Protocol::Direct;
    return connected || addresses(a) == addresses(b);
}

// Captures often do not give the process (-1): it differs only when both
// files give one.
bool same_protocol(const Route& a, const Route& b) {
    return a.protocol == b.protocol && (a.process == b.process || a.process < 0 || b.process < 0);
}

bool same(const Route& a, const Route& b) {
    return same_protocol(a, b) && a.metric == b.metric && same_next_hops(a, b);
}

std::string protocol_text(const Route& route) {
    return std::string(routesim::protocol_name(route.protocol)) +
           (route.process >= 0 ? " " + std::to_string(route.process) : std::string());
}

std::string next_hops_text(const Route& route) {
    if (route.next_hops.empty()) return "no next hop";
    std::string text = "via";
    for (const routesim::NextHop& hop : route.next_hops) text += " " + routesim::dotted(hop.address);
    return text;
}

// "10.1.0.0/24 ospf 1 metric 20 via 10.0.0.1 10.0.0.2"
std::string route_text(const Route& route) {
    return routesim::to_string(route.prefix) + " " + protocol_text(route) + " metric " +
           std::to_string(route.metric) + " " + next_hops_text(route);
}

// What changed of a prefix's route, field by field.
std::string change_text(const Route& before, const Route& after) {
    std::vector<std::string> parts;
    if (!same_protocol(before, after))
        parts.push_back("protocol " + protocol_text(before) + " -> " + protocol_text(after));
    if (before.metric != after.metric)
        parts.push_back("metric " + std::to_string(before.metric) + " -> " + std::to_string(after.metric));
    if (!same_next_hops(before, after))
        parts.push_back("next hops " + next_hops_text(before) + " -> " + next_hops_text(after));
    std::string text = routesim::to_string(after.prefix);
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? ": " : "; ") + parts[i];
    return text;
}

struct Counts {
    size_t routers = 0; // routers whose routes differ
    size_t gained = 0;
    size_t lost = 0;
    size_t changed = 0;
};

// One line per prefix whose route differs, in prefix order.
std::vector<std::string> route_differences(const Routes& before, const Routes& after, Counts& counts) {
    std::set<Prefix> prefixes;
    for (const auto& [prefix, route] : before) prefixes.insert(prefix);
    for (const auto& [prefix, route] : after) prefixes.insert(prefix);
    std::vector<std::string> lines;
    for (const Prefix& prefix : prefixes) {
        const auto was = before.find(prefix);
        const auto is = after.find(prefix);
        if (was == before.end()) {
            lines.push_back("+ " + route_text(is->second));
            ++counts.gained;
        } else if (is == after.end()) {
            lines.push_back("- " + route_text(was->second));
            ++counts.lost;
        } else if (!same(was->second, is->second)) {
            lines.push_back("~ " + change_text(was->second, is->second));
            ++counts.changed;
        }
    }
    return lines;
}

struct Side {
    std::string path;
    std::map<std::string, const Routes*> routers;

    const Routes* find(const std::string& name) const {
        const auto at = routers.find(name);
        return at == routers.end() ? nullptr : at->second;
    }
};

// Every router of either file, by name, with what differs; whether
// anything did.
bool print_router_differences(const Side& before, const Side& after, Counts& counts) {
    std::set<std::string> names;
    for (const auto& [name, routes] : before.routers) names.insert(name);
    for (const auto& [name, routes] : after.routers) names.insert(name);
    bool differ = false;
    for (const std::string& name : names) {
        const Routes* was = before.find(name);
        const Routes* is = after.find(name);
        if (!was || !is) {
            const Side& in = was ? before : after;
            const size_t routes = (was ? was : is)->size();
            std::printf("router \"%s\": only in %s (%s)\n", xeq::printable(name).c_str(),
                        xeq::printable(in.path).c_str(), counted(routes, "route").c_str());
            ++counts.routers;
            differ = true;
            continue;
        }
        Counts mine;
        const std::vector<std::string> lines = route_differences(*was, *is, mine);
        if (lines.empty()) continue;
        std::printf("router \"%s\": %zu gained, %zu lost, %zu changed\n", xeq::printable(name).c_str(),
                    mine.gained, mine.lost, mine.changed);
        for (const std::string& line : lines) std::printf("  %s\n", xeq::printable(line).c_str());
        counts.gained += mine.gained;
        counts.lost += mine.lost;
        counts.changed += mine.changed;
        ++counts.routers;
        differ = true;
    }
    return differ;
}

// The route the analysis takes for network: the longest of those whose
// prefix holds the whole network.
const Route* route_to(const Routes* routes, const Prefix& network) {
    if (!routes) return nullptr;
    for (int length = network.length; length >= 0; --length)
        if (const auto at = routes->find(Prefix::of(network.address, length)); at != routes->end())
            return &at->second;
    return nullptr;
}

std::string reach_text(const Route* route) { return route ? route_text(*route) : "no route"; }

void print_network(const Side& before, const Side& after, const Prefix& network) {
    std::set<std::string> names;
    for (const auto& [name, routes] : before.routers) names.insert(name);
    for (const auto& [name, routes] : after.routers) names.insert(name);
    std::printf("network %s:\n", routesim::to_string(network).c_str());
    std::vector<std::string> gained, lost;
    for (const std::string& name : names) {
        const Route* was = route_to(before.find(name), network);
        const Route* is = route_to(after.find(name), network);
        if (!was && is) gained.push_back(name);
        if (was && !is) lost.push_back(name);
        if ((!was && !is) || (was && is && was->prefix == is->prefix && same(*was, *is)))
            std::printf("  \"%s\": %s (unchanged)\n", xeq::printable(name).c_str(), reach_text(is).c_str());
        else
            std::printf("  \"%s\": %s -> %s\n", xeq::printable(name).c_str(), reach_text(was).c_str(),
                        reach_text(is).c_str());
    }
    for (const auto& [label, list] : {std::pair{"gained it", &gained}, std::pair{"lost it", &lost}}) {
        std::printf("  %s:", label);
        for (const std::string& name : *list) std::printf(" \"%s\"", xeq::printable(name).c_str());
        std::printf("%s\n", list->empty() ? " none" : "");
    }
}

// Routers of the model that a file lacks: a capture not taken, a router
// the simulation left out.
void print_missing_routers(const std::string& model_path, const Side& before, const Side& after) {
    const OpenModel model(model_path);
    routesim::Warnings warnings;
    const routesim::Network network =
        routesim::read_network(model.get(), routesim::default_route_file_search(model.get()), warnings);
    for (const Side* side : {&before, &after})
        for (const routesim::Router& router : network.routers)
            if (!side->find(router.name))
                std::printf("router \"%s\" of the model is not in %s\n", xeq::printable(router.name).c_str(),
                            xeq::printable(side->path).c_str());
}

Prefix network_option(const std::string& text) {
    const std::optional<Prefix> prefix = routeimport::parse_prefix(text);
    if (!prefix) throw HostError("--network \"" + text + "\" is not A.B.C.D/N");
    return *prefix;
}

} // namespace

int run_diff_routes(const Args& args) {
    if (args.words.size() != 2) throw HostError("diff-routes takes two routing export files");
    for (const auto& [option, unused] : args.options)
        if (option != "model" && option != "network")
            throw HostError("diff-routes has no option --" + option + " (it takes --model and --network)");
    const std::optional<Prefix> network = args.optional("network").empty()
                                              ? std::nullopt
                                              : std::optional(network_option(args.optional("network")));
    const ExportedTables before_tables = read_tables(args.words[0]);
    const ExportedTables after_tables = read_tables(args.words[1]);
    const Side before{args.words[0], by_name(before_tables)};
    const Side after{args.words[1], by_name(after_tables)};
    Counts counts;
    const bool differ = print_router_differences(before, after, counts);
    if (network) print_network(before, after, *network);
    if (!args.optional("model").empty()) print_missing_routers(args.optional("model"), before, after);
    if (differ)
        std::printf("%s differ%s: %s gained, %zu lost, %zu changed\n",
                    counted(counts.routers, "router").c_str(), counts.routers == 1 ? "s" : "",
                    counted(counts.gained, "route").c_str(), counts.lost, counts.changed);
    else
        std::printf("no difference in the routes of %s\n", counted(after.routers.size(), "router").c_str());
    return differ ? 1 : 0;
}

} // namespace xeqhost
