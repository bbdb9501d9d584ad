/*
 * Applies a router's routing policy to BGP paths. PathAttributes are turned into a
 * routepolicy::Route with policy_route, run through the prefix lists and route maps of
 * Router::policy, and written back with take_policy_route, which interns the lists in bgp's
 * tables. originated_path, imported and may_export with apply_export_map are the origination,
 * inbound and outbound stages. default_route_changes compares each default-originating end's
 * wanted default route with end.default_sent and updates default_sent as it goes, so a second call
 * with nothing changed in between returns no changes.
 */
#include "route_policy.hpp"

#include <algorithm>

namespace routesim {

namespace {

using routepolicy::Action;

routepolicy::Prefix policy_prefix(const Prefix& prefix) { return {prefix.address, prefix.length}; }

const routepolicy::Policy& policy_of(const BgpSpeakers& bgp, int router) {
    return bgp.network.routers[static_cast<size_t>(router)].policy;
}

// A prefix list named on a neighbour: none, or one not defined, lets
// everything through.
bool passes_prefix_list(const routepolicy::Policy& policy, const std::string& name, const Prefix& prefix) {
    // Otherwise the list's verdict decides, and anything but Permit refuses the prefix.
    if (name.empty() || !policy.prefix_lists().contains(name)) return true;
    return policy.prefix_list(name, policy_prefix(prefix)) == Action::Permit;
}

// The route map ("" none lets everything through unchanged) on attributes.
bool passes_route_map(BgpSpeakers& bgp, int router, const std::string& name, const Prefix& prefix,
                      PathAttributes& attributes) {
    if (name.empty()) return true;
    routepolicy::Route route = policy_route(bgp, prefix, attributes);
    // On Deny the attributes are returned untouched; only a permitted route's sets are written
    // back.
    if (policy_of(bgp, router).route_map(name, route) == Action::Deny) return false;
    take_policy_route(bgp, route, attributes);
    return true;
}

bool requires_policy(const BgpSpeakers& bgp, int router, const SessionEnd& end) {
    // Only external ends can require policy; internal sessions never do.
    return end.external && bgp.configs[static_cast<size_t>(router)].policy.ebgp_requires_policy;
}

bool originates_default_to(const BgpSpeakers& bgp, const SessionEnd& end, uint32_t prefix) {
    return end.policy.default_originate && bgp.prefixes[prefix] == kDefaultPrefix;
}

// Of the route map's entries deciding on route, the permitting one of the
// lowest sequence so far.
void keep_first_permit(const routepolicy::Policy& policy, const std::string& map,
                       const routepolicy::Route& route, const routepolicy::RouteMapEntry*& passing) {
    // A nullptr means no entry decides on this route. Deny entries never clear an earlier permit:
    // if one path is permitted at sequence 20 and another at 10, 10 is kept, and a third path
    // denied at 5 changes nothing.
    const routepolicy::RouteMapEntry* entry = policy.deciding_entry(map, route);
    if (entry != nullptr && entry->action == Action::Permit &&
        (passing == nullptr || entry->sequence < passing->sequence))
        passing = entry;
}

// The entry of the default-originate route map that passes some path of
// router: every path it holds, and its networks as it would announce them
// (routers keep a network's path while its prefix is missing from the
// table, unused); the permitting entry of the lowest sequence.
const routepolicy::RouteMapEntry* default_condition(BgpSpeakers& bgp, int router, const std::string& map) {
    const routepolicy::Policy& policy = policy_of(bgp, router);
    const routepolicy::RouteMapEntry* passing = nullptr;
    const Speaker& speaker = bgp.speaker(router);
    // Every path held is tested, not only the best one, so a path that lost selection still
    // fulfils the condition.
    for (uint32_t prefix = 0; prefix < speaker.ribs.size(); ++prefix)
        for (const BgpPath& path : speaker.ribs[prefix].paths)
            keep_first_permit(policy, map,
                              policy_route(bgp, bgp.prefixes[prefix], bgp.attributes[path.attributes]),
                              passing);
    // Networks are run through their own route maps first; a network its map refuses cannot fulfil
    // the condition.
    for (const BgpNetwork& network : bgp.configs[static_cast<size_t>(router)].networks)
        if (const auto attributes =
                originated_path(bgp, router, network.prefix, PathAttributes{}, network.route_map))
            keep_first_permit(policy, map, policy_route(bgp, network.prefix, *attributes), passing);
    return passing;
}

// The default route router originates for end's neighbour now, if any.
std::optional<PathAttributes> default_route(BgpSpeakers& bgp, int router, const SessionEnd& end) {
    PathAttributes attributes;
    // Without a condition map the default route is wanted whenever the session is up, with only
    // the router's default local preference set.
    attributes.local_preference = bgp.configs[static_cast<size_t>(router)].policy.default_local_preference;
    const std::string& map = end.policy.default_route_map;
    if (map.empty()) return attributes;
    const routepolicy::RouteMapEntry* passing = default_condition(bgp, router, map);
    if (passing == nullptr) return std::nullopt;
    routepolicy::Route route = policy_route(bgp, kDefaultPrefix, attributes);
    // The passing entry's sets are applied to the default route's own attributes, not to the path
    // that matched.
    routepolicy::Policy::apply_sets(*passing, route);
    take_policy_route(bgp, route, attributes);
    return attributes;
}

} // namespace

routepolicy::Route policy_route(const BgpSpeakers& bgp, const Prefix& prefix,
                                const PathAttributes& attributes) {
    routepolicy::Route route;
    route.prefix = policy_prefix(prefix);
    // The AS path and communities are copied out of bgp's interned tables as plain lists for the
    // policy code.
    route.as_path = bgp.as_paths.list(attributes.as_path);
    route.communities = bgp.communities.list(attributes.communities);
    route.med = attributes.med;
    route.local_preference = attributes.local_preference;
    route.weight = attributes.weight;
    return route;
}

void take_policy_route(BgpSpeakers& bgp, const routepolicy::Route& route, PathAttributes& attributes) {
    // Only these five fields come back; a prefix the map changed, and any attribute not in Route
    // (such as origin), stay as they were.
    attributes.as_path = bgp.as_paths.intern(route.as_path);
    attributes.communities = bgp.communities.intern(route.communities);
    attributes.med = route.med;
    attributes.local_preference = route.local_preference;
    attributes.weight = route.weight;
}

std::optional<PathAttributes> originated_path(BgpSpeakers& bgp, int router, const Prefix& prefix,
                                              PathAttributes attributes, const std::string& route_map) {
    // Local preference and weight are overwritten before the map runs, so the caller's values of
    // these two never survive, while the map can still change them.
    attributes.local_preference = bgp.configs[static_cast<size_t>(router)].policy.default_local_preference;
    attributes.weight = kLocalWeight;
    if (!passes_route_map(bgp, router, route_map, prefix, attributes)) return std::nullopt;
    return attributes;
}

std::optional<PathAttributes> imported(BgpSpeakers& bgp, int router, const SessionEnd& end, uint32_t prefix,
                                       PathAttributes attributes) {
    const NeighborPolicy& policy = end.policy;
    if (requires_policy(bgp, router, end) && !policy.has_inbound()) return std::nullopt;
    const Prefix& destination = bgp.prefixes[prefix];
    if (!passes_prefix_list(policy_of(bgp, router), policy.prefix_list_in, destination)) return std::nullopt;
    // The neighbour's weight (0 without one) replaces any incoming weight before the route map, so
    // the map sees it and may override it.
    attributes.weight = policy.weight.value_or(0);
    if (!passes_route_map(bgp, router, policy.route_map_in, destination, attributes)) return std::nullopt;
    return attributes;
}

bool may_export(const BgpSpeakers& bgp, int router, const SessionEnd& end, uint32_t prefix,
                const PathAttributes& held) {
    const auto holds = [&](routepolicy::Community community) {
        return bgp.communities.contains(held.communities, community);
    };
    if (holds(routepolicy::kNoAdvertise)) return false;
    if (end.external && (holds(routepolicy::kNoExport) || holds(routepolicy::kLocalAs))) return false;
    if (requires_policy(bgp, router, end) && !end.policy.has_outbound()) return false;
    // This prefix is the default route and this end originates one, so default_route_changes sends
    // it instead of the best path.
    if (originates_default_to(bgp, end, prefix)) return false;
    return passes_prefix_list(policy_of(bgp, router), end.policy.prefix_list_out, bgp.prefixes[prefix]);
}

bool apply_export_map(BgpSpeakers& bgp, int router, const SessionEnd& end, uint32_t prefix,
                      const PathAttributes& held, PathAttributes& sent) {
    // Without a map the caller's sent attributes go out as built.
    if (end.policy.route_map_out.empty()) return true;
    // The map sees the path without the router's own AS, which goes in
    // front of whatever it prepends.
    sent.as_path = held.as_path;
    if (!passes_route_map(bgp, router, end.policy.route_map_out, bgp.prefixes[prefix], sent)) return false;
    // Only external ends get the own AS, in front of any prepend: held [200], the map prepends
    // 100,100, router AS 100 sends [100,100,100,200]. Internal ends get the map's path as it is.
    if (end.external)
        sent.as_path = bgp.as_paths.prepend(
            sent.as_path, static_cast<uint32_t>(bgp.configs[static_cast<size_t>(router)].as));
    return true;
}

bool sends_best_path(const BgpSpeakers& bgp, const SessionEnd& end, uint32_t prefix) {
    // Prefixes of the end's route file are announced from the file, never replaced by the best
    // path.
    return !end.announced.contains(prefix) && !originates_default_to(bgp, end, prefix);
}

std::vector<DefaultRouteChange> default_route_changes(BgpSpeakers& bgp) {
    std::vector<DefaultRouteChange> changes;
    for (size_t r = 0; r < bgp.speakers.size(); ++r) {
        std::vector<SessionEnd>& ends = bgp.sessions.ends(static_cast<int>(r));
        for (size_t e = 0; e < ends.size(); ++e) {
            SessionEnd& end = ends[e];
            if (!end.policy.default_originate) continue;
            // A down end wants no default route. Storing nullopt records no change (there is
            // nothing to withdraw over a closed session), but once the session comes up the wanted
            // route differs and is sent.
            std::optional<PathAttributes> wanted =
                end.up ? default_route(bgp, static_cast<int>(r), end) : std::nullopt;
            if (wanted == end.default_sent) continue;
            end.default_sent = wanted;
            // The end is reported by its index within the router's ends.
            if (end.up) changes.push_back({static_cast<int>(r), static_cast<int>(e), std::move(wanted)});
        }
    }
    return changes;
}

} // namespace routesim
