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
                attributes.as_path = bgp.as_paths.intern(std::move(path));
                attributes.origin = route->origin;
                attributes.med = route->med;
                end.announced.emplace(bgp.prefixes.id(route->prefix), attributes);
            }
        }
}

void originate(BgpSpeakers& bgp, const RoundContext& context) {
    for (size_t r = 0; r < bgp.network.routers.size(); ++r) {
        const BgpConfig& config = bgp.configs[r];
        if (config.as == 0) continue;
        const RoutingTable& table = context.tables[r];
        std::map<uint32_t, std::vector<BgpPath>> wanted;
        for (const BgpNetwork& network : config.networks) {
            const Route* route = table.find(network.prefix);
            if (config.network_import_check && (route == nullptr || route->protocol == Protocol::Bgp))
                continue;
            if (const auto attributes = originated_path(bgp, static_cast<int>(r), network.prefix,
                                                        PathAttributes{}, network.route_map))
                wanted[bgp.prefixes.id(network.prefix)].push_back({kFromNetworks, *attributes});
        }
        const BgpRedistribution& redistribution = config.redistribution;
        for (const auto& [prefix, route] : table.routes()) {
            const bool taken =
                (route.protocol == Protocol::Direct && redistribution.connected) ||
                (route.protocol == Protocol::Static && redistribution.static_routes) ||
                (route.protocol == Protocol::Ospf && redistribution.ospf &&
                 (!redistribution.ospf_process || *redistribution.ospf_process == route.process));
            if (!taken) continue;
            const RedistributionPolicy& policy = redistribution.policy_of(route.protocol);
            PathAttributes attributes;
            attributes.origin = Origin::Incomplete;
            attributes.med = policy.metric.value_or(static_cast<uint32_t>(std::max(route.metric, 0)));
            if (const auto path =
                    originated_path(bgp, static_cast<int>(r), prefix, attributes, policy.route_map))
                wanted[bgp.prefixes.id(prefix)].push_back({kFromRedistribution, *path});
        }
        Speaker& speaker = bgp.speakers[r];
        for (uint32_t prefix : speaker.originated)
            for (int from : {kFromNetworks, kFromRedistribution}) {
                auto at = wanted.find(prefix);
                if (at == wanted.end() ||
                    std::none_of(at->second.begin(), at->second.end(),
                                 [&](const BgpPath& path) { return path.from == from; }))
                    speaker.remove_path(prefix, from, bgp.prefixes.size());
            }
        speaker.originated.clear();
        for (auto& [prefix, paths] : wanted) {
            speaker.originated.push_back(prefix);
            for (const BgpPath& path : paths) speaker.set_path(prefix, path, bgp.prefixes.size());
        }
    }
}

} // namespace routesim
