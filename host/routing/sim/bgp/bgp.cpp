// BGP-4 as the routers of a model run it: the sessions (sessions.cpp),
// the paths each router originates (origination.cpp), propagation and the
// choice of best paths (propagation.cpp, best_path.cpp), next hops
// resolved through the tables (next_hop.cpp).
//
// Insert times: the convergence model's BGP time for the number of
// sessions the path crossed from the router that originated it (1 for a
// path from a neighbour; for a route-file route, from the external AS node).
#include "bgp.hpp"

#include <algorithm>
#include <limits>

#include "../core/convergence.hpp"
#include "../core/fingerprint.hpp"
#include "../core/node_reader.hpp"
#include "origination.hpp"
#include "propagation.hpp"
#include "speakers.hpp"

namespace routesim {

namespace {

// The fingerprint of a table's routes but BGP's: what a router's choices
// rest on besides BGP itself.
uint64_t other_routes_print(const RoutingTable& table) {
    uint64_t h = 0;
    for (const Route& route : table.routes()) {
        if (route.protocol == Protocol::Bgp) continue;
        h = mix(mix(h, uint64_t{route.prefix.address} << 8 | static_cast<uint64_t>(route.prefix.length)),
                static_cast<uint64_t>(route.protocol) << 32 | static_cast<uint32_t>(route.metric));
        for (const NextHop& hop : route.next_hops) h = mix(h, hop.address);
    }
    return h;
}

// Frozen best paths are selected again once what they rest on changes:
// every router's when a session came up or went down, a router's own when
// its routes but BGP's changed.
void thaw(BgpSpeakers& bgp, const RoundContext& context, bool sessions_changed) {
    for (size_t r = 0; r < bgp.speakers.size(); ++r) {
        Speaker& speaker = bgp.speakers[r];
        if (!context.changed[r] && !sessions_changed) continue;
        const uint64_t print = other_routes_print(context.tables[r]);
        if (sessions_changed || print != speaker.other_routes_print) speaker.frozen.clear();
        speaker.other_routes_print = print;
    }
}

} // namespace

BgpProtocol::BgpProtocol(RouteFileSearch search) : search_(std::move(search)) {}

BgpProtocol::~BgpProtocol() = default;

// A router's learned best paths, as its table takes them; paths it
// originates stay out (the route they come from is there).
void BgpProtocol::add_candidates(int router, std::vector<Route>& candidates) const {
    const BgpSpeakers& bgp = *speakers_;
    const size_t r = static_cast<size_t>(router);
    const Speaker& speaker = bgp.speakers[r];
    candidates.reserve(candidates.size() + static_cast<size_t>(std::count_if(
                                               speaker.ribs.begin(), speaker.ribs.end(), [](const Rib& rib) {
                                                   return rib.best && !rib.best->local();
                                               })));
    for (uint32_t prefix = 0; prefix < speaker.ribs.size(); ++prefix) {
        const BestPath& best = speaker.ribs[prefix].best;
        if (!best || best->local()) continue;
        const bool external = bgp.sessions.ends(router)[static_cast<size_t>(best->from)].external;
        const PathAttributes& attributes = bgp.attributes[best->attributes];
        Route& route = candidates.emplace_back();
        route.prefix = bgp.prefixes[prefix];
        route.protocol = Protocol::Bgp;
        route.process = bgp.configs[r].as;
        route.distance = external ? kDistanceExternalBgp : kDistanceInternalBgp;
        route.metric = static_cast<int>(std::min<uint32_t>(attributes.med, std::numeric_limits<int>::max()));
        route.next_hops.push_back({attributes.next_hop, bgp_insert_time(attributes.sessions)});
        route.internal_bgp = !external;
    }
}

void BgpProtocol::read_router(const NodeReader& node) { configs_.push_back(read_bgp_config(node, search_)); }

void BgpProtocol::prepare(const Network& network, Warnings&) {
    speakers_ = std::make_unique<BgpSpeakers>(network, configs_);
    announce_route_files(*speakers_);
}

void BgpProtocol::run_round(const RoundContext& context, RoundOutput& output) {
    BgpSpeakers& bgp = *speakers_;
    // What a router resolved holds while its table does.
    for (size_t r = 0; r < bgp.speakers.size(); ++r)
        if (context.changed[r]) bgp.speakers[r].next_hops.clear();
    const BgpSessions::Changes changes = bgp.sessions.update(context);
    thaw(bgp, context, !changes.opened.empty() || !changes.closed.empty());
    // A session that went down takes the paths learned over it with it.
    for (const auto& [router, end] : changes.closed) {
        Speaker& speaker = bgp.speaker(router);
        for (uint32_t prefix = 0; prefix < speaker.ribs.size(); ++prefix) speaker.remove_path(prefix, end);
    }
    originate(bgp, context);
    // A router whose table changed selects every best path again: which
    // next hops resolve and what they cost may have changed.
    for (size_t r = 0; r < bgp.speakers.size(); ++r) {
        if (!context.changed[r]) continue;
        Speaker& speaker = bgp.speakers[r];
        for (uint32_t prefix = 0; prefix < speaker.ribs.size(); ++prefix)
            if (!speaker.ribs[prefix].paths.empty() || speaker.ribs[prefix].best) speaker.mark(prefix);
    }
    exchange(bgp, context, changes.opened);
    for (size_t r = 0; r < bgp.speakers.size(); ++r)
        for (uint32_t prefix : bgp.speakers[r].frozen)
            output.not_settling[bgp.prefixes[prefix]].insert(static_cast<int>(r));
    bgp.sessions.report(output);
    report_unannounced_networks(bgp, context, output);
}

} // namespace routesim
