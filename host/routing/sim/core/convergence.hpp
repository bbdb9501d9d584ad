// The convergence model: when a route is taken to have been installed.
// Deterministic, and later the farther the route's origin is:
// - directly connected routes: none recorded (-1);
// - static routes: 0, in place from the start;
// - OSPF: adjacencies come up by kOspfStart, and each router crossed on the
//   way from the router that advertises the route adds kOspfPerHop (flooding
//   and the SPF run of each router on the way);
// - BGP: sessions come up by kBgpStart, and each session the route crossed
//   from the router that originated it adds kBgpPerSession.
#pragma once

namespace routesim {

inline constexpr double kConnectedTime = -1.0;
inline constexpr double kStaticTime = 0.0;
inline constexpr double kOspfStart = 12.5;
inline constexpr double kOspfPerHop = 1.25;
inline constexpr double kBgpStart = 30.0;
inline constexpr double kBgpPerSession = 1.75;

// hops: routers crossed from the advertising router (1 for a neighbour).
inline double ospf_insert_time(int hops) { return kOspfStart + kOspfPerHop * hops; }
// sessions: sessions crossed from the originating router (1 for a neighbour).
inline double bgp_insert_time(int sessions) { return kBgpStart + kBgpPerSession * sessions; }

} // namespace routesim
