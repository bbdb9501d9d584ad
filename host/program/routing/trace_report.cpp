/*
 * Turns a node name into a trace start, runs the trace from it, and puts hops, fates, the start
 * and a count of fates into words, with names from the snapshot's network and the model's hosts.
 * trace_start comes first: the TraceStart it returns decides which tracer trace_from calls and
 * what start_text shows. A TraceReport keeps references to the snapshot and the start, and indexes
 * the hosts by address once, so that at and fate_text can name whoever holds the destination.
 * Router and interface indexes in hops are looked up directly in the network's vectors, so they
 * must be valid for that network.
 */
#include "trace_report.hpp"

#include "format.hpp"
#include "plugin_loader.hpp"

namespace xeqhost {

using forwarding::Branch;
using forwarding::Fate;
using forwarding::Hop;
using forwarding::Step;
using routesim::Address;

std::optional<TraceStart> trace_start(const std::string& hname, const RoutingSnapshot& snapshot,
                                      const std::vector<forwarding::Host>& hosts) {
    // Routers are searched before hosts, so a router with the same name as a host wins.
    const std::vector<std::string> routers = snapshot.router_names();
    for (size_t r = 0; r < routers.size(); ++r)
        if (routers[r] == hname) return TraceStart{hname, static_cast<int>(r), nullptr, {}};
    for (const forwarding::Host& host : hosts) {
        if (host.name != hname) continue;
        const auto gateway = forwarding::gateway_of(host, snapshot.network());
        if (const auto* error = std::get_if<forwarding::GatewayError>(&gateway))
            throw HostError("host \"" + host.name +
                            "\" has no default gateway to start from: " + error->reason);
        const forwarding::Gateway& found = std::get<forwarding::Gateway>(gateway);
        // The start keeps a pointer into hosts, which is why hosts must outlive it.
        return TraceStart{host.name, found.router, &host, found};
    }
    return std::nullopt;
}

forwarding::Trace trace_from(const RoutingSnapshot& snapshot, const TraceStart& start, Address destination) {
    // A host start traces from the host's own address through its gateway router, while a router
    // start traces from the router alone.
    if (start.host)
        return forwarding::trace_from_host(snapshot.forwarding(), *start.host->address, start.router,
                                           destination);
    return forwarding::trace(snapshot.forwarding(), start.router, destination);
}

bool reaches(const Branch& branch) {
    return branch.fate == Fate::Delivered || branch.fate == Fate::ExitsNetwork;
}

TraceReport::TraceReport(const RoutingSnapshot& snapshot, const std::vector<forwarding::Host>& hosts,
                         const TraceStart& start, Address destination)
    : snapshot_(snapshot), start_(start), destination_(destination) {
    // Hosts without an address are left out, and emplace keeps the first host when two share an
    // address.
    for (const forwarding::Host& host : hosts)
        if (host.address) host_at_.emplace(host.address->address, host.name);
}

std::string TraceReport::router(int index) const {
    return snapshot_.network().routers[static_cast<size_t>(index)].name;
}

std::optional<std::string> TraceReport::interface(const Hop& hop) const {
    if (hop.step.interface < 0) return std::nullopt;
    return snapshot_.network()
        .routers[static_cast<size_t>(hop.router)]
        .interfaces[static_cast<size_t>(hop.step.interface)]
        .name;
}

std::optional<std::string> TraceReport::host_at_destination() const {
    if (const auto host = host_at_.find(destination_); host != host_at_.end()) return host->second;
    return std::nullopt;
}

std::string TraceReport::at(const Branch& branch) const {
    if (branch.fate == Fate::Delivered) {
        // For a delivery, the router owning the destination is named first, then a host at it.
        // Otherwise the branch's router is named, or the start's name when the branch's at is
        // below 0.
        if (const int owner = snapshot_.network().owner_of(destination_); owner >= 0) return router(owner);
        if (const auto host = host_at_destination()) return *host;
    }
    return branch.at >= 0 ? router(branch.at) : start_.name;
}

std::string TraceReport::fate_text(const Branch& branch) const {
    const std::string where = at(branch);
    const Hop* last = branch.hops.empty() ? nullptr : &branch.hops.back();
    switch (branch.fate) {
    case Fate::Delivered:
        // The packet was delivered but no router or host owns the address, so it was put onto a
        // subnet the last router reaches directly.
        if (snapshot_.network().owner_of(destination_) < 0 && !host_at_destination())
            return "delivered onto a connected subnet by " + where;
        return "delivered to " + where;
    case Fate::ExitsNetwork:
        // A last step with no router index means the next hop belongs to no router in the model.
        if (last && last->step.router < 0)
            return "exits the network: " + where + " hands it to " + routesim::dotted(last->step.next_hop) +
                   ", which no router of the model holds";
        return "exits the network at " + where;
    case Fate::NoRoute:
        // Three no-route cases, most specific first: this router could not resolve its last hop's
        // next hop, the router has no table at all, or it simply has no matching route.
        if (last && last->router == branch.at && last->step.kind == Step::Kind::Unresolved)
            return "no route at " + where + " to its next hop " + routesim::dotted(last->step.next_hop);
        if (snapshot_.forwarding().table(branch.at) == nullptr)
            return "no route at " + where + ": it has no table in " + snapshot_.path();
        return "no route at " + where;
    case Fate::NullRouted:
        return "null routed at " + where;
    case Fate::Loop: {
        std::string text = "loop at " + where + ":";
        // Each router of the cycle is followed by an arrow, and the first is repeated to close the
        // ring. For example, cycle {top.b, top.c} gives "loop at top.b: top.b -> top.c -> top.b".
        for (int r : branch.cycle) text += " " + router(r) + " ->";
        return text + " " + router(branch.cycle.front());
    }
    case Fate::HopLimit:
        return "hop limit (" + std::to_string(forwarding::kHopLimit) + ") reached at " + where;
    }
    return "";
}

std::string TraceReport::hop_text(const Hop& hop) const {
    const routesim::Route& route = *hop.route;
    std::string text = router(hop.router) + "  " + routeexport::protocol_name(route.protocol) + " " +
                       routesim::to_string(route.prefix) + " metric " + std::to_string(route.metric) + " -> ";
    // Discard and unresolved steps end the line early, with no interface.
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

std::string TraceReport::start_text() const {
    if (!start_.host) return start_.name;
    return start_.name + " (" + routesim::dotted(start_.host->address->address) + ", default gateway " +
           routesim::dotted(start_.gateway.address) + " of " + router(start_.gateway.router) + ")";
}

std::string TraceReport::summary(const forwarding::Trace& trace) {
    // std::map orders fates by their enum value, so the counts come in Fate order, not branch
    // order. For example, branches loop, delivered, delivered give "3 branches: 2 delivered, 1
    // loop".
    std::map<Fate, size_t> fates;
    for (const Branch& branch : trace.branches) ++fates[branch.fate];
    std::string counts;
    for (const auto& [fate, count] : fates)
        counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + forwarding::fate_name(fate);
    // Exactly one branch takes the singular word.
    return std::to_string(trace.branches.size()) +
           (trace.branches.size() == 1 ? " branch: " : " branches: ") + counts;
}

} // namespace xeqhost
