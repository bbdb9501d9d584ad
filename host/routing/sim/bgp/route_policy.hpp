// Routing policy where BGP speakers apply it (host/MODEL_FORMAT.md,
// "Routing Policy"): the router's lists and maps (Router::policy),
// evaluated by host/routing/policy on a path's attributes seen as its
// Route, on the paths a router originates, takes in from a neighbour and
// sends to one, and on the default route it originates to a neighbour.
//
// In: "eBGP Requires Policy", then the prefix list, then the route map
// (the neighbour's weight given before). Out: the well-known communities
// of the path held ("no-advertise" goes to no peer; "no-export" and
// "local-AS" to no external one), "eBGP Requires Policy", the prefix list,
// then the route map on the attributes as sent; an AS-path prepend there
// comes behind the sender's own AS, as routers send it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "policy.hpp"
#include "speakers.hpp"

namespace routesim {

// The route policy sees for a path to prefix with attributes.
routepolicy::Route policy_route(const BgpSpeakers& bgp, const Prefix& prefix,
                                const PathAttributes& attributes);
// What policy changed in route, taken back into attributes.
void take_policy_route(BgpSpeakers& bgp, const routepolicy::Route& route, PathAttributes& attributes);

// A path router originates for prefix (a network, a redistributed route):
// the router's default local preference and the local weight, then the
// route map ("" none); none when the route map refuses it.
std::optional<PathAttributes> originated_path(BgpSpeakers& bgp, int router, const Prefix& prefix,
                                              PathAttributes attributes, const std::string& route_map);

// A path router took in over end (its loop checks passed) through the
// neighbour's inbound policy; none when refused.
std::optional<PathAttributes> imported(BgpSpeakers& bgp, int router, const SessionEnd& end, uint32_t prefix,
                                       PathAttributes attributes);

// Whether router may send its path to prefix (held: its attributes at the
// router) over end at all. The default route goes no other way to a
// neighbour it originates one to.
bool may_export(const BgpSpeakers& bgp, int router, const SessionEnd& end, uint32_t prefix,
                const PathAttributes& held);
// The neighbour's outbound route map on the attributes sent (held: as the
// router holds them); false when it refuses the path.
bool apply_export_map(BgpSpeakers& bgp, int router, const SessionEnd& end, uint32_t prefix,
                      const PathAttributes& held, PathAttributes& sent);

// Whether a change of router's best path to prefix is sent over end: not
// for a prefix of its route file, nor the default route to a neighbour it
// originates one to.
bool sends_best_path(const BgpSpeakers& bgp, const SessionEnd& end, uint32_t prefix);

// The default route router is to send over end, where that changed since
// it was last sent: its attributes as originated (origin IGP, empty AS
// path), none to withdraw it.
struct DefaultRouteChange {
    int router;
    int end;
    std::optional<PathAttributes> attributes;
};
// "Default Originate": sent whatever the router's table holds; with a
// route map, while some path the router holds, or one of its networks,
// passes it, with the sets of the permitting entry of the lowest sequence
// that passes one. Outbound policy and "eBGP Requires Policy" do not apply
// to it.
std::vector<DefaultRouteChange> default_route_changes(BgpSpeakers& bgp);

} // namespace routesim
