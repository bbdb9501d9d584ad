/*
 * Builds the BGP paths that routers originate. Route-file records become per-session-end
 * announcements once, after the sessions are paired. Each round, every router with BGP whose table
 * changed rebuilds its wanted network and redistribution paths and sets them in its Speaker under
 * kFromNetworks or kFromRedistribution. For the prefixes it originated before, it then removes
 * each source that is no longer wanted. Speaker::originated holds the prefix ids from the last
 * rebuild, and the withdrawal step compares against them.
 */
#include "origination.hpp"

#include <algorithm>
#include <map>

#include "route_policy.hpp"

namespace routesim {

void announce_route_files(BgpSpeakers& bgp) {
    for (const Session& session : bgp.sessions.sessions())
        for (const EndIndex& index :
             {EndIndex{session.a, session.a_end}, EndIndex{session.b, session.b_end}}) {
            SessionEnd& end = bgp.sessions.ends(index.first)[static_cast<size_t>(index.second)];
            const uint32_t own_as = static_cast<uint32_t>(bgp.configs[static_cast<size_t>(index.first)].as);
            for (const AnnouncedRoute* route : end.route_file) {
                PathAttributes attributes;
                std::vector<uint32_t> path(route->as_path.begin(), route->as_path.end());
                // The file's path starts with the node's own AS, which sending adds.
                if (!path.empty() && path.front() == own_as) path.erase(path.begin());
                attributes.as_path = bgp.as_paths.intern(path);
                attributes.origin = route->origin;
                attributes.med = route->med;
                end.announced.emplace(bgp.prefixes.id(route->prefix), attributes);
            }
        }
}

namespace {

// A network is announced while the table holds its exact prefix from a
// protocol other than BGP, or whatever the table holds without "Network
// Import Check" (its route map may still refuse it).
bool announces(const BgpConfig& config, const RoutingTable& table, const BgpNetwork& network) {
    if (!config.network_import_check) return true;
    const Route* route = table.find(network.prefix);
    // A BGP route for the prefix does not count, so a network is never announced on the strength
    // of a path that BGP itself learned.
    return route != nullptr && route->protocol != Protocol::Bgp;
}

} // namespace

void report_unannounced_networks(const BgpSpeakers& bgp, const RoundContext& context, RoundOutput& output) {
    // Routers without an AS have no networks read, so they never warn here. Every router is
    // checked each round, whether its table changed or not.
    for (size_t r = 0; r < bgp.network.routers.size(); ++r)
        for (const BgpNetwork& network : bgp.configs[r].networks)
            if (!announces(bgp.configs[r], context.tables[r], network))
                output.warn(
                    bgp.network.routers[r],
                    "BGP network " + to_string(network.prefix) + " (\"BGP Parameters [0].Networks [" +
                        std::to_string(network.row) +
                        "]\") is not announced: the table holds no route for exactly that prefix from "
                        "another protocol");
}

void originate(BgpSpeakers& bgp, const RoundContext& context) {
    for (size_t r = 0; r < bgp.network.routers.size(); ++r) {
        const BgpConfig& config = bgp.configs[r];
        // What a router originates follows its table alone.
        if (config.as == 0 || !context.changed[r]) continue;
        const RoutingTable& table = context.tables[r];
        // Keyed by prefix id in a std::map, so originated is rebuilt in ascending id order. One
        // prefix can hold a network path and a redistribution path at once.
        std::map<uint32_t, std::vector<BgpPath>> wanted;
        for (const BgpNetwork& network : config.networks) {
            if (!announces(config, table, network)) continue;
            // Networks start from default attributes; when originated_path gives none, the prefix
            // is left out.
            if (const auto attributes = originated_path(bgp, static_cast<int>(r), network.prefix,
                                                        PathAttributes{}, network.route_map))
                wanted[bgp.prefixes.id(network.prefix)].push_back(
                    {kFromNetworks, bgp.attributes.intern(*attributes)});
        }
        const BgpRedistribution& redistribution = config.redistribution;
        for (const Route& route : table.routes()) {
            const bool taken =
                (route.protocol == Protocol::Direct && redistribution.connected) ||
                (route.protocol == Protocol::Static && redistribution.static_routes) ||
                (route.protocol == Protocol::Ospf && redistribution.ospf &&
                 (!redistribution.ospf_process || *redistribution.ospf_process == route.process));
            if (!taken) continue;
            const RedistributionPolicy& policy = redistribution.policy_of(route.protocol);
            PathAttributes attributes;
            attributes.origin = Origin::Incomplete;
            // Example: an OSPF route of metric 20 gets MED 20, or MED 5 when the row's Metric is
            // 5; a negative metric gives 0.
            attributes.med = policy.metric.value_or(static_cast<uint32_t>(std::max(route.metric, 0)));
            if (const auto path =
                    originated_path(bgp, static_cast<int>(r), route.prefix, attributes, policy.route_map))
                wanted[bgp.prefixes.id(route.prefix)].push_back(
                    {kFromRedistribution, bgp.attributes.intern(*path)});
        }
        Speaker& speaker = bgp.speakers[r];
        // Withdraws per source. A prefix originated from both networks and redistribution but now
        // wanted only from redistribution loses just its kFromNetworks path.
        for (uint32_t prefix : speaker.originated)
            for (int from : {kFromNetworks, kFromRedistribution}) {
                auto at = wanted.find(prefix);
                if (at == wanted.end() ||
                    std::none_of(at->second.begin(), at->second.end(),
                                 [&](const BgpPath& path) { return path.from == from; }))
                    speaker.remove_path(prefix, from);
            }
        speaker.originated.clear();
        // Every wanted path is set again, even when it has not changed since the last rebuild.
        for (auto& [prefix, paths] : wanted) {
            speaker.originated.push_back(prefix);
            for (const BgpPath& path : paths) speaker.set_path(prefix, path, bgp.prefixes.size());
        }
    }
}

} // namespace routesim
