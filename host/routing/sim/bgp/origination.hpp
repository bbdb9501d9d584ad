// The paths a router originates: its networks and what it redistributes,
// and an external AS node's route-file routes.
#pragma once

#include "../core/protocol.hpp"
#include "speakers.hpp"

namespace routesim {

// Each session end's route-file routes as the external AS node sends them
// to that peer: the record's path without the node's own AS in front
// (sending adds it), its origin, its MED. Once, after the sessions are
// paired.
void announce_route_files(BgpSpeakers& bgp);

// The paths each router originates from its table this round: networks
// whose exact prefix it holds from another protocol, or every one without
// "Network Import Check" (origin IGP, MED 0),
// and the routes of the protocols it redistributes (origin incomplete, MED
// the row's "Metric", else the route's metric), the default route
// included; each through its route map (route_policy.hpp). Paths no
// longer originated are withdrawn. Routers whose table did not change keep
// theirs.
void originate(BgpSpeakers& bgp, const RoundContext& context);

// Warns of each network a router does not announce: its table holds no
// route for exactly that prefix from another protocol.
void report_unannounced_networks(const BgpSpeakers& bgp, const RoundContext& context, RoundOutput& output);

} // namespace routesim
