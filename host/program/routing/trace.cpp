// xeqhost trace: where packets from a router or host to an address go,
// hop by hop through the routing export file's tables, down every
// equal-cost branch, each to its fate.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "commands.hpp"
#include "hosts.hpp"
#include "node_names.hpp"
#include "open_model.hpp"
#include "output_format.hpp"
#include "plugin_loader.hpp"
#include "routing_snapshot.hpp"
#include "trace.hpp"
#include "utf8.hpp"

namespace xeqhost {
namespace {

using forwarding::Branch;
using forwarding::Fate;
using forwarding::Hop;
using forwarding::Step;
using Json = nlohmann::ordered_json;
using routesim::Address;

// Where the trace starts: a router, or a host and its default gateway.
struct Start {
    std::string name;
    int router = -1;
    const forwarding::Host* host = nullptr;
    forwarding::Gateway gateway;
};

Start start_of(const std::string& name, const RoutingSnapshot& snapshot,
               const std::vector<forwarding::Host>& hosts) {
    std::vector<std::string> names = snapshot.router_names();
    const size_t routers = names.size();
    for (const forwarding::Host& host : hosts) names.push_back(host.name);
    const size_t index = node_named(names, name, "node", "in the model");
    if (index < routers) return {names[index], static_cast<int>(index), nullptr, {}};
    const forwarding::Host& host = hosts[index - routers];
    const auto gateway = forwarding::gateway_of(host, snapshot.network());
    if (const auto* error = std::get_if<forwarding::GatewayError>(&gateway))
        throw HostError("host \"" + host.name + "\" has no default gateway to start from: " + error->reason);
    const forwarding::Gateway& found = std::get<forwarding::Gateway>(gateway);
    return {host.name, found.router, &host, found};
}

// The report's texts: names of routers, interfaces and hosts as the model
// and file spell them.
class Report {
public:
    Report(const RoutingSnapshot& snapshot, const std::vector<forwarding::Host>& hosts, const Start& start,
           Address destination)
        : snapshot_(snapshot), start_(start), destination_(destination) {
        for (const forwarding::Host& host : hosts)
            if (host.address) host_at_.emplace(host.address->address, host.name);
    }

    std::string router(int index) const {
        return snapshot_.network().routers[static_cast<size_t>(index)].name;
    }

    std::optional<std::string> interface(const Hop& hop) const {
        if (hop.step.interface < 0) return std::nullopt;
        return snapshot_.network()
            .routers[static_cast<size_t>(hop.router)]
            .interfaces[static_cast<size_t>(hop.step.interface)]
            .name;
    }

    // The node the branch ends at: for a delivery, the node holding the
    // address when the model has one (a router or a host).
    std::string at(const Branch& branch) const {
        if (branch.fate == Fate::Delivered) {
            if (const int owner = snapshot_.network().owner_of(destination_); owner >= 0)
                return router(owner);
            if (const auto host = host_at_.find(destination_); host != host_at_.end()) return host->second;
        }
        return branch.at >= 0 ? router(branch.at) : start_.name;
    }

    std::string fate_text(const Branch& branch) const {
        const std::string where = at(branch);
        const Hop* last = branch.hops.empty() ? nullptr : &branch.hops.back();
        switch (branch.fate) {
        case Fate::Delivered:
            if (snapshot_.network().owner_of(destination_) < 0 && !host_at_.count(destination_))
                return "delivered onto a connected subnet by " + where;
            return "delivered to " + where;
        case Fate::ExitsNetwork:
            if (last && last->step.router < 0)
                return "exits the network: " + where + " hands it to " +
                       routesim::dotted(last->step.next_hop) + ", which no router of the model holds";
            return "exits the network at " + where;
        case Fate::NoRoute:
            if (last && last->router == branch.at && last->step.kind == Step::Kind::Unresolved)
                return "no route at " + where + " to its next hop " + routesim::dotted(last->step.next_hop);
            if (snapshot_.forwarding().table(branch.at) == nullptr)
                return "no route at " + where + ": it has no table in " + snapshot_.path();
            return "no route at " + where;
        case Fate::NullRouted:
            return "null routed at " + where;
        case Fate::Loop: {
            std::string text = "loop at " + where + ":";
            for (int r : branch.cycle) text += " " + router(r) + " ->";
            return text + " " + router(branch.cycle.front());
        }
        case Fate::HopLimit:
            return "hop limit (" + std::to_string(forwarding::kHopLimit) + ") reached at " + where;
        }
        return "";
    }

    std::string hop_text(const Hop& hop) const {
        const routesim::Route& route = *hop.route;
        std::string text = router(hop.router) + "  " + routeexport::protocol_name(route.protocol) + " " +
                           routesim::to_string(route.prefix) + " metric " + std::to_string(route.metric) +
                           " -> ";
        switch (hop.step.kind) {
        case Step::Kind::Discard:
            return text + "discard";
        case Step::Kind::Unresolved:
            return text + routesim::dotted(hop.step.next_hop) + ", not reached";
        case Step::Kind::Forward:
        case Step::Kind::Connected:
            break;
        }
        text += routesim::dotted(hop.step.next_hop);
        if (const auto name = interface(hop)) text += " on " + *name;
        if (hop.step.kind == Step::Kind::Forward && hop.step.resolving != hop.step.next_hop)
            text += " (towards " + routesim::dotted(hop.step.resolving) + ")";
        return text;
    }

    Json hop_json(const Hop& hop) const {
        const bool leaves = hop.step.kind == Step::Kind::Forward || hop.step.kind == Step::Kind::Connected ||
                            hop.step.kind == Step::Kind::Unresolved;
        const std::optional<std::string> name = interface(hop);
        return {{"node", router(hop.router)},
                {"prefix", routesim::to_string(hop.route->prefix)},
                {"protocol", routeexport::protocol_name(hop.route->protocol)},
                {"metric", hop.route->metric},
                {"next_hop", leaves ? Json(routesim::dotted(hop.step.next_hop)) : Json(nullptr)},
                {"interface", name && hop.step.kind != Step::Kind::Unresolved ? Json(*name) : Json(nullptr)}};
    }

    Json branch_json(const Branch& branch) const {
        Json hops = Json::array();
        for (const Hop& hop : branch.hops) hops.push_back(hop_json(hop));
        Json out = {
            {"hops", std::move(hops)}, {"fate", forwarding::fate_name(branch.fate)}, {"at", at(branch)}};
        if (branch.fate == Fate::Loop) {
            Json cycle = Json::array();
            for (int r : branch.cycle) cycle.push_back(router(r));
            out["cycle"] = std::move(cycle);
        }
        return out;
    }

    std::string start_text() const {
        if (!start_.host) return start_.name;
        return start_.name + " (" + routesim::dotted(start_.host->address->address) + ", default gateway " +
               routesim::dotted(start_.gateway.address) + " of " + router(start_.gateway.router) + ")";
    }

private:
    const RoutingSnapshot& snapshot_;
    const Start& start_;
    const Address destination_;
    std::map<Address, std::string> host_at_;
};

bool reaches(const Branch& branch) {
    return branch.fate == Fate::Delivered || branch.fate == Fate::ExitsNetwork;
}

void print_text(const Report& report, const forwarding::Trace& trace, Address destination) {
    std::printf("trace from %s to %s\n", printable(report.start_text()).c_str(),
                routesim::dotted(destination).c_str());
    std::map<Fate, size_t> fates;
    for (size_t b = 0; b < trace.branches.size(); ++b) {
        const Branch& branch = trace.branches[b];
        ++fates[branch.fate];
        std::printf("branch %zu: %s\n", b + 1, printable(report.fate_text(branch)).c_str());
        for (size_t h = 0; h < branch.hops.size(); ++h)
            std::printf("  %2zu  %s\n", h + 1, printable(report.hop_text(branch.hops[h])).c_str());
    }
    if (trace.truncated)
        std::printf("the trace stops at %zu branches: further equal-cost branches were not followed\n",
                    forwarding::kBranchLimit);
    std::string counts;
    for (const auto& [fate, count] : fates)
        counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + forwarding::fate_name(fate);
    std::printf("%zu branch%s: %s\n", trace.branches.size(), trace.branches.size() == 1 ? "" : "es",
                counts.c_str());
}

void print_json_trace(const Report& report, const forwarding::Trace& trace, const Start& start,
                      Address destination) {
    Json branches = Json::array();
    for (const Branch& branch : trace.branches) branches.push_back(report.branch_json(branch));
    print_json({{"from", start.name},
                {"to", routesim::dotted(destination)},
                {"branches", std::move(branches)},
                {"truncated", trace.truncated}});
}

Address destination_option(const Args& args) {
    const std::string& text = args.required("to");
    const std::optional<Address> address = routesim::parse_address(text);
    if (!address) throw HostError("--to \"" + text + "\" is not an IPv4 address (A.B.C.D)");
    return *address;
}

} // namespace

int run_trace(const Args& args) {
    for (const auto& [option, unused] : args.options)
        if (option != "model" && option != "routes" && option != "from" && option != "to" &&
            option != "format")
            throw HostError("trace has no option --" + option +
                            " (it takes --model, --routes, --from, --to, --format)");
    if (!args.words.empty()) throw HostError("trace takes options only, not '" + args.words[0] + "'");
    const OutputFormat format = output_format(args);
    const Address destination = destination_option(args);
    const OpenModel model(args.required("model"));
    const std::string& from = args.required("from");
    const RoutingSnapshot snapshot(model.get(), find_routing_export(model.get(), args.optional("routes")));
    say_if_older_than_model(snapshot.path(), args.required("model"));
    const std::vector<forwarding::Host> hosts = forwarding::read_hosts(model.get());
    const Start start = start_of(from, snapshot, hosts);
    const forwarding::Trace trace =
        start.host ? forwarding::trace_from_host(snapshot.forwarding(), *start.host->address, start.router,
                                                 destination)
                   : forwarding::trace(snapshot.forwarding(), start.router, destination);
    const Report report(snapshot, hosts, start, destination);
    if (format == OutputFormat::Json)
        print_json_trace(report, trace, start, destination);
    else
        print_text(report, trace, destination);
    return std::all_of(trace.branches.begin(), trace.branches.end(), reaches) ? 0 : 1;
}

} // namespace xeqhost
