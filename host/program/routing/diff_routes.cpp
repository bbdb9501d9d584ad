// xeqhost diff-routes: two routing export files compared router by router
// and prefix by prefix (a capture against the simulation, or a capture
// before a change against one after it), and how each router reaches a
// network in each.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands.hpp"
#include "export_file.hpp"
#include "open_model.hpp"
#include "node_names.hpp"
#include "output_format.hpp"
#include "plugin_loader.hpp"
#include "route_json.hpp"
#include "routing_snapshot.hpp"
#include "text.hpp"
#include "utf8.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

using routeexport::ExportedTables;
using routeexport::RouterTable;
using routeexport::Routes;
using routesim::Prefix;
using routesim::Route;
using Json = nlohmann::ordered_json;

// "1 route", "2 routes".
std::string counted(size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Insert times change with every run: routes are the same without them.
std::vector<routesim::Address> addresses(const Route& route) {
    // Next hops are compared in the order the file lists them, since vectors compare element by
    // element: the same two addresses in swapped order count as a change.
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
    // The exception needs both routes directly connected; a connected route against any other
    // still compares addresses, though same_protocol already tells them apart.
    return connected || addresses(a) == addresses(b);
}

// Captures often do not give the process (-1): it differs only when both
// files give one.
bool same_protocol(const Route& a, const Route& b) {
    // Within one protocol, process 1 against process -1 is the same and 1 against 2 is not; routes
    // of differing protocols never are.
    return a.protocol == b.protocol && (a.process == b.process || a.process < 0 || b.process < 0);
}

// Compares protocol, metric and next hops but not the prefix: route_changes only pairs routes of
// one prefix, and Reach::unchanged checks the prefixes itself.
bool same(const Route& a, const Route& b) {
    return same_protocol(a, b) && a.metric == b.metric && same_next_hops(a, b);
}

std::string next_hops_text(const Route& route) {
    if (route.next_hops.empty()) return "no next hop";
    std::string text = "via";
    for (const routesim::NextHop& hop : route.next_hops) text += " " + routesim::dotted(hop.address);
    return text;
}

// "10.1.0.0/24 ospf 1 metric 20 via 10.0.0.1 10.0.0.2"
std::string route_text(const Route& route) {
    return routesim::to_string(route.prefix) + " " + routeexport::protocol_text(route) + " metric " +
           std::to_string(route.metric) + " " + next_hops_text(route);
}

// What changed of a prefix's route, field by field.
std::string change_text(const Route& before, const Route& after) {
    std::vector<std::string> parts;
    // Called only for '~' changes, where same() is false, so at least one of the three parts below
    // is added; each test mirrors one term of same().
    if (!same_protocol(before, after))
        parts.push_back("protocol " + routeexport::protocol_text(before) + " -> " +
                        routeexport::protocol_text(after));
    if (before.metric != after.metric)
        parts.push_back("metric " + std::to_string(before.metric) + " -> " + std::to_string(after.metric));
    if (!same_next_hops(before, after))
        parts.push_back("next hops " + next_hops_text(before) + " -> " + next_hops_text(after));
    std::string text = routesim::to_string(after.prefix);
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? ": " : "; ") + parts[i];
    return text;
}

// A router's own address as a captured table lists it: a directly
// connected /32 inside another of its directly connected routes (the
// interface's subnet). A simulation writes none, so one file alone having
// it is no difference.
bool local_route(const Route& route, const Routes& table) {
    if (route.protocol != routesim::Protocol::Direct || route.prefix.length != 32) return false;
    for (int length = 31; length >= 0; --length)
        if (const auto at = table.find(Prefix::of(route.prefix.address, length));
            at != table.end() && at->protocol == routesim::Protocol::Direct)
            return true;
    return false;
}

// What differs of one router's routes, in prefix order.
struct RouteChange {
    // before is null for '+' and after is null for '-'; both are set for '~'. They point into the
    // Routes of a Side, so a RouteChange is valid only while both Sides live.
    char mark; // '+' gained, '-' lost, '~' changed
    const Route* before = nullptr;
    const Route* after = nullptr;
};

// One routing export file, read whole on construction; routers maps each router's name to its
// table inside tables.
struct Side {
    std::string path;
    ExportedTables tables;
    std::map<std::string, const Routes*> routers;

    // path is declared before tables, so it is already set when read_routing_export(path) runs;
    // the member order matters for that.
    explicit Side(std::string file) : path(std::move(file)), tables(read_routing_export(path)) {
        for (const RouterTable& router : tables.routers) routers[router.name] = &router.routes;
    }
    // Copying is forbidden because routers holds pointers into this object's own tables; a copy's
    // map would still point at the original's.
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;
    const Routes* find(const std::string& name) const {
        const auto at = routers.find(name);
        return at == routers.end() ? nullptr : at->second;
    }
};

// A router whose routes differ: one file's alone, or its changes.
struct RouterDiff {
    std::string name;
    // Set to the Side holding the router when the other file lacks it; then routes counts its
    // routes and changes stays empty. Null when both files have it, and then routes is 0.
    const Side* only_in = nullptr;
    size_t routes = 0; // of the router only one file has
    std::vector<RouteChange> changes;

    size_t count(char mark) const {
        return static_cast<size_t>(std::count_if(changes.begin(), changes.end(),
                                                 [mark](const RouteChange& c) { return c.mark == mark; }));
    }
};

// The changes of one router's routes; its local routes in one file alone
// are counted in local, not listed.
std::vector<RouteChange> route_changes(const Routes& before, const Routes& after, size_t& local) {
    // The union of both tables' prefixes, in set order, so the changes come out sorted by prefix
    // and each prefix is looked at once.
    std::set<Prefix> prefixes;
    for (const Route& route : before) prefixes.insert(route.prefix);
    for (const Route& route : after) prefixes.insert(route.prefix);
    std::vector<RouteChange> changes;
    for (const Prefix& prefix : prefixes) {
        const auto was = before.find(prefix);
        const auto is = after.find(prefix);
        // Each prefix of the set is in at least one table, so when was is end, is is not, and the
        // other way round. A local route in one file alone is counted, not listed; one in both
        // files that differs is still listed as '~'.
        if (was == before.end() && local_route(*is, after))
            ++local;
        else if (is == after.end() && local_route(*was, before))
            ++local;
        else if (was == before.end())
            changes.push_back({'+', nullptr, &*is});
        else if (is == after.end())
            changes.push_back({'-', &*was, nullptr});
        else if (!same(*was, *is))
            changes.push_back({'~', &*was, &*is});
    }
    return changes;
}

std::set<std::string> router_names(const Side& before, const Side& after) {
    std::set<std::string> names;
    for (const auto& [name, routes] : before.routers) names.insert(name);
    for (const auto& [name, routes] : after.routers) names.insert(name);
    return names;
}

// The routers compared: those of either file, or those named with
// --routers (each by its hierarchical name, or its own where one router of
// the files bears it); with --common, only those both files have.
std::set<std::string> routers_compared(const Side& before, const Side& after, const Args& args) {
    std::set<std::string> names = router_names(before, after);
    if (const std::string list = args.optional("routers"); !list.empty()) {
        const std::vector<std::string> known(names.begin(), names.end());
        std::set<std::string> named;
        // The loop runs until at passes the end so the last name is read: "r1,r2" gives "r1" then
        // "r2", while "r1," or ",r1" leaves an empty name and throws.
        for (size_t at = 0; at <= list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            const std::string name = list.substr(at, comma - at);
            if (name.empty())
                throw HostError("--routers \"" + list + "\" names no router between two commas");
            // The result of node_named indexes known, the union of both files' names, so each name
            // kept is one that some file has.
            named.insert(known[node_named(known, name, "router", "in either file")]);
            at = comma + 1;
        }
        names = std::move(named);
    }
    // --common applies after --routers, so a router named there but absent from one file is
    // dropped.
    if (args.optional("common") == "yes")
        std::erase_if(names,
                      [&](const std::string& name) { return !before.find(name) || !after.find(name); });
    return names;
}

// Every router compared, by name, whose routes differ; the local routes
// not compared are counted in local.
std::vector<RouterDiff> router_differences(const Side& before, const Side& after,
                                           const std::set<std::string>& compared, size_t& local) {
    std::vector<RouterDiff> diffs;
    for (const std::string& name : compared) {
        const Routes* was = before.find(name);
        const Routes* is = after.find(name);
        // Each name compared comes from one file or the other, so at least one of was and is is
        // set here.
        if (!was || !is) {
            diffs.push_back({name, was ? &before : &after, (was ? was : is)->size(), {}});
            continue;
        }
        std::vector<RouteChange> changes = route_changes(*was, *is, local);
        // Routers that match in full are left out, so this can be shorter than compared;
        // Comparison::compared keeps the full count for the summary.
        if (!changes.empty()) diffs.push_back({name, nullptr, 0, std::move(changes)});
    }
    return diffs;
}

// The route the analysis takes for network: the longest of those whose
// prefix holds the whole network.
const Route* route_to(const Routes* routes, const Prefix& network) {
    // A router absent from a file has no table there, and so no route.
    if (!routes) return nullptr;
    for (int length = network.length; length >= 0; --length)
        if (const auto at = routes->find(Prefix::of(network.address, length)); at != routes->end())
            return &*at;
    return nullptr;
}

// How one router reaches the network in each file.
struct Reach {
    std::string name;
    const Route* before = nullptr;
    const Route* after = nullptr;
    // Both absent counts as unchanged. Both present needs the same prefix as well, since same()
    // ignores it: a /16 before and a /24 after with equal fields is a change.
    bool unchanged() const {
        return (!before && !after) ||
               (before && after && before->prefix == after->prefix && same(*before, *after));
    }
};

std::vector<Reach> reaches(const Side& before, const Side& after, const std::set<std::string>& compared,
                           const Prefix& network) {
    std::vector<Reach> out;
    // One entry per router compared, in name order, including those with no route to the network
    // in either file.
    for (const std::string& name : compared)
        out.push_back({name, route_to(before.find(name), network), route_to(after.find(name), network)});
    return out;
}

// A router of the model that a file lacks: a capture not taken, a router
// the simulation left out.
struct Missing {
    std::string router;
    const Side* from;
};

// With --routers or --common, only the routers compared are named.
std::vector<Missing> missing_routers(const std::string& model_path, const Side& before, const Side& after,
                                     const std::set<std::string>* compared) {
    const OpenModel model(model_path);
    const std::vector<std::string> routers = routeexport::model_routers(model.get());
    std::vector<Missing> missing;
    // All of before's missing routers come first, then after's; a router absent from both files
    // appears twice.
    for (const Side* side : {&before, &after})
        for (const std::string& router : routers)
            if (!side->find(router) && (!compared || compared->count(router)))
                missing.push_back({router, side});
    return missing;
}

// All that was compared, to be printed either way.
struct Comparison {
    // References to the two Sides, which must outlive the Comparison; the route pointers in
    // routers and reached point into them.
    const Side& before;
    const Side& after;
    std::vector<RouterDiff> routers;
    std::optional<Prefix> network;
    std::vector<Reach> reached;
    std::vector<Missing> missing;
    size_t compared = 0; // routers
    // Filled by router_differences through a reference while the Comparison is being built.
    size_t local = 0;    // local routes of one file alone, not compared

    size_t total(char mark) const {
        size_t n = 0;
        for (const RouterDiff& router : routers) n += router.count(mark);
        return n;
    }
    // Only route differences count: a changed reach of the network or a router missing from the
    // model leaves differ() false and the exit status 0.
    bool differ() const { return !routers.empty(); }
};

std::string reach_text(const Route* route) { return route ? route_text(*route) : "no route"; }

void print_notes(const Side& side) {
    for (const routeexport::ExportNote& note : side.tables.notes)
        std::printf("note: %s:%zu: %s\n", printable(side.path).c_str(), note.line,
                    printable(note.text).c_str());
}

void print_text(const Comparison& c) {
    for (const RouterDiff& router : c.routers) {
        if (router.only_in) {
            std::printf("router \"%s\": only in %s (%s)\n", printable(router.name).c_str(),
                        printable(router.only_in->path).c_str(), counted(router.routes, "route").c_str());
            continue;
        }
        std::printf("router \"%s\": %zu gained, %zu lost, %zu changed\n", printable(router.name).c_str(),
                    router.count('+'), router.count('-'), router.count('~'));
        for (const RouteChange& change : router.changes)
            std::printf("  %c %s\n", change.mark,
                        change.mark == '~'
                            ? change_text(*change.before, *change.after).c_str()
                            : route_text(change.before ? *change.before : *change.after).c_str());
    }
    if (c.network) {
        std::printf("network %s:\n", routesim::to_string(*c.network).c_str());
        std::vector<std::string> gained, lost;
        for (const Reach& reach : c.reached) {
            // A router that reaches the network in both files, by whatever route, is in neither
            // list; it shows only in its own line above.
            if (!reach.before && reach.after) gained.push_back(reach.name);
            if (reach.before && !reach.after) lost.push_back(reach.name);
            if (reach.unchanged())
                std::printf("  \"%s\": %s (unchanged)\n", printable(reach.name).c_str(),
                            reach_text(reach.after).c_str());
            else
                std::printf("  \"%s\": %s -> %s\n", printable(reach.name).c_str(),
                            reach_text(reach.before).c_str(), reach_text(reach.after).c_str());
        }
        for (const auto& [label, list] : {std::pair{"gained it", &gained}, std::pair{"lost it", &lost}}) {
            std::printf("  %s:", label);
            for (const std::string& name : *list) std::printf(" \"%s\"", printable(name).c_str());
            std::printf("%s\n", list->empty() ? " none" : "");
        }
    }
    for (const Missing& missing : c.missing)
        std::printf("router \"%s\" of the model is not in %s\n", printable(missing.router).c_str(),
                    printable(missing.from->path).c_str());
    // The verb agrees with the count: "1 router differs", "2 routers differ: 5 routes gained,
    // ...".
    if (c.differ())
        std::printf("%s differ%s: %s gained, %zu lost, %zu changed\n",
                    counted(c.routers.size(), "router").c_str(), c.routers.size() == 1 ? "s" : "",
                    counted(c.total('+'), "route").c_str(), c.total('-'), c.total('~'));
    else
        std::printf("no difference in the routes of %s\n", counted(c.compared, "router").c_str());
    // Printed even when routes otherwise match, since local routes never make the files differ.
    if (c.local > 0)
        std::printf("%s (each a router's own address, a directly connected /32 as captures list them) of "
                    "one file alone not compared\n",
                    counted(c.local, "local route").c_str());
}

Json notes_json(const Side& before, const Side& after) {
    Json notes = Json::array();
    for (const Side* side : {&before, &after})
        for (const routeexport::ExportNote& note : side->tables.notes)
            notes.push_back({{"file", side->path}, {"line", note.line}, {"text", note.text}});
    return notes;
}

Json optional_route(const Route* route) { return route ? route_json(*route) : Json(nullptr); }

Json router_json(const RouterDiff& router) {
    Json out = {{"name", router.name}};
    if (router.only_in) {
        out["only_in"] = router.only_in->path;
        out["routes"] = router.routes;
        return out;
    }
    Json gained = Json::array(), lost = Json::array(), changed = Json::array();
    for (const RouteChange& change : router.changes) {
        if (change.mark == '+') gained.push_back(route_json(*change.after));
        if (change.mark == '-') lost.push_back(route_json(*change.before));
        if (change.mark == '~')
            changed.push_back({{"prefix", routesim::to_string(change.after->prefix)},
                               {"before", route_json(*change.before)},
                               {"after", route_json(*change.after)}});
    }
    out["gained"] = std::move(gained);
    out["lost"] = std::move(lost);
    out["changed"] = std::move(changed);
    return out;
}

void print_json_comparison(const Comparison& c) {
    Json routers = Json::array();
    for (const RouterDiff& router : c.routers) routers.push_back(router_json(router));
    Json out = {{"before", c.before.path},
                {"after", c.after.path},
                {"notes", notes_json(c.before, c.after)},
                {"routers", std::move(routers)}};
    // The network object appears only with --network, and missing only when some router is
    // missing, so readers must take both keys as optional.
    if (c.network) {
        Json reached = Json::array();
        for (const Reach& reach : c.reached)
            reached.push_back({{"name", reach.name},
                               {"before", optional_route(reach.before)},
                               {"after", optional_route(reach.after)},
                               {"unchanged", reach.unchanged()}});
        Json gained = Json::array(), lost = Json::array();
        for (const Reach& reach : c.reached) {
            if (!reach.before && reach.after) gained.push_back(reach.name);
            if (reach.before && !reach.after) lost.push_back(reach.name);
        }
        out["network"] = {{"prefix", routesim::to_string(*c.network)},
                          {"routers", std::move(reached)},
                          {"gained", std::move(gained)},
                          {"lost", std::move(lost)}};
    }
    if (!c.missing.empty()) {
        Json missing = Json::array();
        for (const Missing& m : c.missing)
            missing.push_back({{"router", m.router}, {"not_in", m.from->path}});
        out["missing"] = std::move(missing);
    }
    out["differ"] = c.differ();
    // counts.compared is every router compared; counts.routers only those that differ.
    out["counts"] = {{"compared", c.compared}, {"routers", c.routers.size()}, {"gained", c.total('+')},
                     {"lost", c.total('-')},   {"changed", c.total('~')},     {"local", c.local}};
    print_json(out);
}

Prefix network_option(const std::string& text) {
    const std::optional<Prefix> prefix = routesim::parse_prefix(text);
    // parse_prefix yields nothing for text it cannot read, which is refused here rather than
    // ignored.
    if (!prefix) throw HostError("--network \"" + text + "\" is not A.B.C.D/N");
    return *prefix;
}

} // namespace

int run_diff_routes(const Args& args) {
    if (args.words.size() != 2) throw HostError("diff-routes takes two routing export files");
    // Any option outside these five is refused, so a misspelt one stops the run instead of being
    // ignored.
    for (const auto& [option, unused] : args.options)
        if (option != "model" && option != "network" && option != "routers" && option != "common" &&
            option != "format")
            throw HostError("diff-routes has no option --" + option +
                            " (it takes --model, --network, --routers, --common, --format)");
    const OutputFormat format = output_format(args);
    // An empty --network value means no network analysis; one that does not parse throws before
    // either file is read.
    const std::optional<Prefix> network = args.optional("network").empty()
                                              ? std::nullopt
                                              : std::optional(network_option(args.optional("network")));
    const Side before(args.words[0]);
    const Side after(args.words[1]);
    const std::set<std::string> compared = routers_compared(before, after, args);
    // Whether the set was narrowed; missing_routers is then limited to it, and otherwise checks
    // every model router.
    const bool selected = !args.optional("routers").empty() || args.optional("common") == "yes";
    // Members in declaration order; local starts at 0 and is counted up by router_differences on
    // the next line.
    Comparison comparison{before, after, {}, network, {}, {}, compared.size(), 0};
    comparison.routers = router_differences(before, after, compared, comparison.local);
    if (network) comparison.reached = reaches(before, after, compared, *network);
    if (!args.optional("model").empty())
        comparison.missing =
            missing_routers(args.optional("model"), before, after, selected ? &compared : nullptr);
    // JSON output holds the notes inside its object; text output prints them first, before's then
    // after's.
    if (format == OutputFormat::Json) {
        print_json_comparison(comparison);
    } else {
        print_notes(before);
        print_notes(after);
        print_text(comparison);
    }
    // Exit status 1 when any router's routes differ and 0 otherwise.
    return comparison.differ() ? 1 : 0;
}

} // namespace xeqhost
