// BGP rules, one small network each: sessions, propagation and route
// reflection, next hops, local preference, loops, origination, MEDs,
// external AS nodes and their route files; the warnings; a network that
// does not settle.
#include "bgp_fixture.hpp"
#include "core/convergence.hpp"

namespace routesim::test {
namespace {

// r1 (AS 100) - r2 (AS 200) on 10.0.12.0/30, r2 announcing its LAN
// 172.16.1.0/24 with a network statement.
void two_ases(TestNet& net) {
    bgp_router(net, "r1", 100, "10.255.0.1");
    bgp_router(net, "r2", 200, "10.255.0.2");
    peer(net, "r1", "r2", "10.0.12.0/30");
    net.interface("r2", "lan", "172.16.1.1/24");
    bgp_network(net, "r2", "172.16.1.0", "255.255.255.0");
}

// r1 - r2 - r3 in AS 100, internal sessions r1-r2 and r2-r3 over the links;
// r1 announces its LAN 172.16.1.0/24, and r3 reaches r1's side of the first
// link by a static route (so that a path passed on would be usable).
void internal_chain(TestNet& net) {
    for (const std::string r : {"r1", "r2", "r3"}) bgp_router(net, r, 100, "10.255.0." + r.substr(1));
    peer(net, "r1", "r2", "10.0.12.0/30");
    peer(net, "r2", "r3", "10.0.23.0/30");
    net.interface("r1", "lan", "172.16.1.1/24");
    bgp_network(net, "r1", "172.16.1.0", "255.255.255.0");
    net.static_route("r3", "10.0.12.0", "255.255.255.252", "10.0.23.1");
}

json& row(TestNet& net, const std::string& router, int k) {
    return net.node_attributes(router)["BGP Parameters"][0]["Neighbor Information"][k];
}

// r1 (AS 200) hears x (AS 300) announce 198.51.100.0/24 over 10.0.1.0/30
// and peers internally with r2 (AS 200) over 10.0.12.0/30: r2 gets the
// route with x's address as next hop.
void internal_after_external(TestNet& net, RouteFiles& files) {
    bgp_router(net, "r1", 200, "10.255.0.1");
    bgp_router(net, "r2", 200, "10.255.0.2");
    external_peer(net, files, "x", 300, "10.255.0.9", "r1", "10.0.1.0/30",
                  {record("198.51.100.0/24", "", "300")});
    peer(net, "r1", "r2", "10.0.12.0/30");
}

// r0 - r2 in OSPF (link cost 10, r0's LAN 10.9.0.0/24 passive cost 10), r2
// redistributing OSPF into BGP towards r1 (AS 100).
void ospf_behind(TestNet& net, int process) {
    two_ases(net);
    net.connect("r0", "r2", "10.0.20.0/30");
    net.interface("r0", "lan", "10.9.0.1/24");
    net.ospf("r0", "r0-r2");
    net.ospf("r0", "lan", "0.0.0.0", 0, true);
    net.ospf("r2", "r2-r0");
    bgp_redistribute(net, "r2", "OSPF", process);
}

class BgpRules : public testing::TestWithParam<BgpCase> {};
TEST_P(BgpRules, Hold) { check_bgp_case(GetParam()); }

const BgpCase kSessionCases[] = {
    {"ExternalAcrossASharedSubnetOwnRouteStaysOutOfItsTable",
     [](TestNet& n, RouteFiles&) { two_ases(n); },
     {{"r1", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.12.2"},
      {"r2", "172.16.1.0/24", "172.16.1.0/24 direct 0 via 172.16.1.1"}}},
    {"RemoteAsOtherThanThePeers",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         row(n, "r1", 0)["Remote AS"] = 300;
     },
     {{"r1", "172.16.1.0/24", "none"}},
     "top.r1: BGP neighbour 10.0.12.2 (\"BGP Parameters [0].Neighbor Information [0]\"): the session with top.r2 "
     "does not come up: top.r2 is in AS 200, not in AS 300 as configured"},
    {"PeerNamesThisRouterWithAnotherAs",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         row(n, "r2", 0)["Remote AS"] = 999;
     },
     {{"r1", "172.16.1.0/24", "none"}},
     "top.r1: BGP neighbour 10.0.12.2 (\"BGP Parameters [0].Neighbor Information [0]\"): the session with top.r2 "
     "does not come up: top.r2 names 10.0.12.1 with remote AS 999, but this router is in AS 100"},
    {"PeerNamesNoAddressOfThisRouter",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         n.node_attributes("r2").erase("BGP Parameters");
         bgp_network(n, "r2", "172.16.1.0", "255.255.255.0");
     },
     {{"r1", "172.16.1.0/24", "none"}},
     "top.r2 names no address of this router as a neighbour"},
    {"NeighbourAddressOfNoRouter",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         neighbor(n, "r1", "10.0.12.3", 200);
     },
     {{"r1", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.12.2"}},
     "top.r1: BGP neighbour 10.0.12.3 (\"BGP Parameters [0].Neighbor Information [1]\"): it is an address of no "
     "router; no session comes up"},
    {"NeighbourOnAShutInterface",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         n.ip("r2")["Interface Information"][0]["Status"] = "Shutdown";
     },
     {{"r1", "172.16.1.0/24", "none"}},
     "it is an address of top.r2 on a shut interface; no session comes up"},
    {"PeerRunsNoBgp",
     [](TestNet& n, RouteFiles&) {
         bgp_router(n, "r1", 100);
         n.connect("r1", "r2", "10.0.12.0/30");
         neighbor(n, "r1", "10.0.12.2", 200);
     },
     {},
     "the session with top.r2 does not come up: top.r2 runs no BGP"},
    {"ExternalBetweenLoopbacksNever",
     [](TestNet& n, RouteFiles&) {
         bgp_router(n, "r1", 100);
         bgp_router(n, "r2", 200);
         n.connect("r1", "r2", "10.0.12.0/30");
         n.loopback("r1", "lo0", "192.0.2.1/32");
         n.loopback("r2", "lo0", "192.0.2.2/32");
         n.static_route("r1", "192.0.2.2", "255.255.255.255", "10.0.12.2");
         n.static_route("r2", "192.0.2.1", "255.255.255.255", "10.0.12.1");
         session(n, "r1", "192.0.2.1", "r2", "192.0.2.2");
         n.interface("r2", "lan", "172.16.1.1/24");
         bgp_network(n, "r2", "172.16.1.0", "255.255.255.0");
     },
     {{"r1", "172.16.1.0/24", "none"}},
     "top.r1: BGP neighbour 192.0.2.2 (\"BGP Parameters [0].Neighbor Information [0]\"): the session with top.r2 "
     "does not come up: an external session runs only between two addresses of one subnet both routers are "
     "attached to; a loopback address never qualifies"},
    {"ExternalAcrossARouterNever",
     [](TestNet& n, RouteFiles&) {
         bgp_router(n, "r1", 100);
         bgp_router(n, "r2", 200);
         n.connect("r1", "m", "10.0.1.0/30");
         n.connect("m", "r2", "10.0.2.0/30");
         n.static_route("r1", "10.0.2.0", "255.255.255.252", "10.0.1.2");
         n.static_route("r2", "10.0.1.0", "255.255.255.252", "10.0.2.1");
         session(n, "r1", "10.0.1.1", "r2", "10.0.2.2");
     },
     {},
     "10.0.1.1 and 10.0.2.2 are not in one subnet"},
    // The internal session runs between loopbacks that OSPF carries; r2's
    // route has the address r2 speaks from as next hop: the one r1 names.
    {"InternalBetweenLoopbacksThroughOspf",
     [](TestNet& n, RouteFiles&) {
         bgp_router(n, "r1", 100);
         bgp_router(n, "r2", 100);
         n.connect("r1", "r2", "10.0.12.0/30");
         for (const std::string r : {"r1", "r2"}) {
             n.loopback(r, "lo0", "192.0.2." + r.substr(1) + "/32");
             n.ospf(r, r == "r1" ? "r1-r2" : "r2-r1");
             n.ospf(r, "lo0");
         }
         session(n, "r1", "192.0.2.1", "r2", "192.0.2.2");
         n.interface("r2", "lan", "172.16.1.1/24");
         n.static_route("r2", "172.16.0.0", "255.255.0.0", "Null0");
         bgp_network(n, "r2", "172.16.0.0", "255.255.0.0");
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 bgp 0 via 192.0.2.2"}}},
    {"InternalWithoutRouteToThePeer",
     [](TestNet& n, RouteFiles&) {
         bgp_router(n, "r1", 100);
         bgp_router(n, "r2", 100);
         n.connect("r1", "r2", "10.0.12.0/30");
         n.loopback("r1", "lo0", "192.0.2.1/32");
         n.loopback("r2", "lo0", "192.0.2.2/32");
         n.static_route("r1", "192.0.2.2", "255.255.255.255", "10.0.12.2");
         session(n, "r1", "192.0.2.1", "r2", "192.0.2.2");
     },
     {},
     "top.r1: BGP neighbour 192.0.2.2 (\"BGP Parameters [0].Neighbor Information [0]\"): the session with top.r2 "
     "does not come up: top.r2 has no route to 192.0.2.1"},
};

INSTANTIATE_TEST_SUITE_P(Sessions, BgpRules, testing::ValuesIn(kSessionCases), bgp_case_name);

// r1 and r2 (AS 100) with an internal session between their loopbacks
// 192.0.2.1 and 192.0.2.2 through m (r1 - m on 10.0.1.0/30, m - r2 on
// 10.0.2.0/30), each end with a static route to the other's loopback
// through m; r2 announces 172.16.1.0/24. What m does with the packets is
// the case's.
void through_m(TestNet& net) {
    bgp_router(net, "r1", 100, "10.255.0.1");
    bgp_router(net, "r2", 100, "10.255.0.2");
    net.connect("r1", "m", "10.0.1.0/30");
    net.connect("m", "r2", "10.0.2.0/30");
    net.loopback("r1", "lo0", "192.0.2.1/32");
    net.loopback("r2", "lo0", "192.0.2.2/32");
    net.static_route("r1", "192.0.2.2", "255.255.255.255", "10.0.1.2");
    net.static_route("r2", "192.0.2.1", "255.255.255.255", "10.0.2.1");
    session(net, "r1", "192.0.2.1", "r2", "192.0.2.2");
    net.interface("r2", "lan", "172.16.1.1/24");
    bgp_network(net, "r2", "172.16.1.0", "255.255.255.0");
}

const char* const kUpAtR1 = "172.16.1.0/24 bgp 0 via 192.0.2.2";
const char* const kSessionThroughM =
    "top.r1: BGP neighbour 192.0.2.2 (\"BGP Parameters [0].Neighbor Information [0]\"): the session with top.r2 ";

// A session comes up only when its packets get through hop by hop, every
// router on the way forwarding by its own longest match.
const BgpCase kHopByHopCases[] = {
    {"EveryRouterOnTheWayHasARoute",
     [](TestNet& n, RouteFiles&) {
         through_m(n);
         n.static_route("m", "192.0.2.2", "255.255.255.255", "10.0.2.2");
         n.static_route("m", "192.0.2.1", "255.255.255.255", "10.0.1.1");
         n.static_route("m", "172.16.1.0", "255.255.255.0", "10.0.2.2");
     },
     {{"r1", "172.16.1.0/24", kUpAtR1}}},
    {"ARouterOnTheWayWithoutARoute",
     [](TestNet& n, RouteFiles&) {
         through_m(n);
         n.static_route("m", "192.0.2.2", "255.255.255.255", "10.0.2.2");
     },
     {{"r1", "172.16.1.0/24", "none"}},
     std::string(kSessionThroughM) +
         "does not come up: packets from top.r2 to 192.0.2.1 stop at top.m, which has no route to it (top.r2 -> "
         "top.m)"},
    {"ADiscardRouteOnTheWay",
     [](TestNet& n, RouteFiles&) {
         through_m(n);
         n.static_route("m", "192.0.2.2", "255.255.255.255", "10.0.2.2");
         n.static_route("m", "192.0.2.0", "255.255.255.0", "Null0");
     },
     {{"r1", "172.16.1.0/24", "none"}},
     std::string(kSessionThroughM) +
         "does not come up: packets from top.r2 to 192.0.2.1 are discarded at top.m (top.r2 -> top.m)"},
    {"ALoopOnTheWay",
     [](TestNet& n, RouteFiles&) {
         through_m(n);
         n.static_route("m", "192.0.2.2", "255.255.255.255", "10.0.1.1");
         n.static_route("m", "192.0.2.1", "255.255.255.255", "10.0.1.1");
     },
     {{"r1", "172.16.1.0/24", "none"}},
     std::string(kSessionThroughM) +
         "does not come up: packets from top.r1 to 192.0.2.2 loop: top.r1 -> top.m -> top.r1"},
    // m reaches r2's loopback through two equal-cost routes, one of them
    // through x, which has no route back: a flow may take either.
    {"OneOfTheEqualCostNextHopsBroken",
     [](TestNet& n, RouteFiles&) {
         through_m(n);
         n.connect("m", "x", "10.0.3.0/30");
         n.static_route("m", "192.0.2.2", "255.255.255.255", "10.0.2.2");
         n.static_route("m", "192.0.2.2", "255.255.255.255", "10.0.3.2");
         n.static_route("m", "192.0.2.1", "255.255.255.255", "10.0.1.1");
     },
     {{"r1", "172.16.1.0/24", "none"}},
     std::string(kSessionThroughM) +
         "does not come up: packets from top.r1 to 192.0.2.2 stop at top.x, which has no route to it (top.r1 -> "
         "top.m -> top.x)"},
    {"UpOnlyThroughADefaultRouteReported",
     [](TestNet& n, RouteFiles&) {
         through_m(n);
         n.static_route("m", "0.0.0.0", "0.0.0.0", "10.0.2.2");
         n.static_route("m", "192.0.2.1", "255.255.255.255", "10.0.1.1");
     },
     {{"r1", "172.16.1.0/24", kUpAtR1}},
     std::string(kSessionThroughM) + "comes up only through a default route on the way"},
};

INSTANTIATE_TEST_SUITE_P(SessionsHopByHop, BgpRules, testing::ValuesIn(kHopByHopCases), bgp_case_name);

const BgpCase kPropagationCases[] = {
    {"InternalRoutesNotPassedToInternalPeers",
     [](TestNet& n, RouteFiles&) { internal_chain(n); },
     {{"r2", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.12.1"}, {"r3", "172.16.1.0/24", "none"}}},
    {"ReflectorPassesClientRoutesToEveryone",
     [](TestNet& n, RouteFiles&) {
         internal_chain(n);
         row(n, "r2", 0)["Route Reflector Client"] = true; // r1
     },
     {{"r3", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.12.1"}}},
    {"ReflectorPassesOtherRoutesToClientsOnly",
     [](TestNet& n, RouteFiles&) {
         internal_chain(n);
         row(n, "r2", 1)["Route Reflector Client"] = true; // r3
         bgp_router(n, "r4", 100);
         peer(n, "r2", "r4", "10.0.24.0/30");
         n.static_route("r4", "10.0.12.0", "255.255.255.252", "10.0.24.1");
     },
     {{"r3", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.12.1"}, {"r4", "172.16.1.0/24", "none"}}},
    {"NextHopSelfOnReflectedRoutes",
     [](TestNet& n, RouteFiles&) {
         internal_chain(n);
         n.ip("r3").erase("Static Routing Table");
         row(n, "r2", 0)["Route Reflector Client"] = true;
         row(n, "r2", 1)["Next Hop Self"] = true;
     },
     {{"r3", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.23.1"}}},
    {"ExternalNextHopIsTheSender",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         bgp_router(n, "r3", 300);
         peer(n, "r1", "r3", "10.0.13.0/30");
     },
     {{"r3", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.13.1"}}},
    // r1, r2, r3 in three ASes on one LAN; r3 peers with r2 only and still
    // sends to r1 directly.
    {"ThirdPartyNextHopOnTheSharedSubnet",
     [](TestNet& n, RouteFiles&) {
         n.bridge("sw");
         for (int i = 1; i <= 3; ++i) {
             const std::string r = named("r", i);
             bgp_router(n, r, i * 100);
             n.interface(r, "lan", named("10.0.0.", i) + "/24");
             n.link(r, "lan", "sw", named("p", i));
         }
         session(n, "r1", "10.0.0.1", "r2", "10.0.0.2");
         session(n, "r2", "10.0.0.2", "r3", "10.0.0.3");
         n.interface("r1", "site", "172.16.1.1/24");
         bgp_network(n, "r1", "172.16.1.0", "255.255.255.0");
     },
     {{"r3", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.0.1"}}},
    {"InternalNextHopKeptUnusableWhenUnreachable",
     [](TestNet& n, RouteFiles& f) { internal_after_external(n, f); },
     {{"r1", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.1.2"}, {"r2", "198.51.100.0/24", "none"}}},
    {"InternalNextHopResolvedThroughOspf",
     [](TestNet& n, RouteFiles& f) {
         internal_after_external(n, f);
         n.ospf("r1", "r1-x", "0.0.0.0", 0, true);
         n.ospf("r1", "r1-r2");
         n.ospf("r2", "r2-r1");
     },
     {{"r2", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.1.2"}}},
    {"NextHopResolvedThroughTheDefaultRoute",
     [](TestNet& n, RouteFiles& f) {
         internal_after_external(n, f);
         n.static_route("r2", "0.0.0.0", "0.0.0.0", "10.0.12.1");
     },
     {{"r2", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.1.2"}}},
    // r hears 192.0.0.0/16 from r1 (local preference 200, next hop
    // 192.0.2.2 inside the prefix, reachable no other way) and from r2
    // (next hop self). Once r2's route is in r's table, r1's next hop would
    // resolve through it: it must not.
    {"NextHopNotResolvedThroughItsOwnPrefix",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100, "10.255.0.1");
         bgp_router(n, "r1", 100, "10.255.0.2");
         bgp_router(n, "r2", 100, "10.255.0.3");
         external_peer(n, f, "x1", 300, "10.255.0.8", "r1", "192.0.2.0/30",
                       {record("192.0.0.0/16", "", "300")});
         external_peer(n, f, "x2", 400, "10.255.0.9", "r2", "10.0.2.0/30",
                       {record("192.0.0.0/16", "", "400")});
         (*peer(n, "r", "r1", "10.0.91.0/30").first)["Local Preference"] = 200;
         (*peer(n, "r", "r2", "10.0.92.0/30").second)["Next Hop Self"] = true;
     },
     {{"r", "192.0.0.0/16", "192.0.0.0/16 bgp 0 via 10.0.92.2"}}},
    // r2 hears 10.0.0.0/8 from r with x's address 10.0.1.2 as next hop,
    // inside the prefix: it resolves through r2's default route, also
    // once the route itself is in r2's table.
    {"NextHopInsideItsOwnPrefixThroughTheDefaultRoute",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r1", 200, "10.255.0.1");
         bgp_router(n, "r2", 200, "10.255.0.2");
         external_peer(n, f, "x", 300, "10.255.0.9", "r1", "10.0.1.0/30", {record("10.0.0.0/8", "", "300")});
         peer(n, "r1", "r2", "172.16.12.0/30");
         n.static_route("r2", "0.0.0.0", "0.0.0.0", "172.16.12.1");
     },
     {{"r2", "10.0.0.0/8", "10.0.0.0/8 bgp 0 via 10.0.1.2"}}},
    // The same through a default route r2 learns by BGP from r1.
    {"NextHopInsideItsOwnPrefixThroughADefaultRouteFromBgp",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r1", 200, "10.255.0.1");
         bgp_router(n, "r2", 200, "10.255.0.2");
         external_peer(n, f, "x", 300, "10.255.0.9", "r1", "10.0.1.0/30", {record("10.0.0.0/8", "", "300")});
         peer(n, "r1", "r2", "172.16.12.0/30");
         n.static_route("r1", "0.0.0.0", "0.0.0.0", "Null0");
         bgp_redistribute(n, "r1", "Static");
     },
     {{"r2", "0.0.0.0/0", "0.0.0.0/0 bgp 0 via 172.16.12.1"},
      {"r2", "10.0.0.0/8", "10.0.0.0/8 bgp 0 via 10.0.1.2"}}},
    // The same through a shorter route of r2's covering the next hop.
    {"NextHopInsideItsOwnPrefixThroughACoveringRoute",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r1", 200, "10.255.0.1");
         bgp_router(n, "r2", 200, "10.255.0.2");
         external_peer(n, f, "x", 300, "10.255.0.9", "r1", "10.0.1.0/30", {record("10.0.0.0/16", "", "300")});
         peer(n, "r1", "r2", "172.16.12.0/30");
         n.static_route("r2", "10.0.0.0", "255.0.0.0", "172.16.12.1");
     },
     {{"r2", "10.0.0.0/16", "10.0.0.0/16 bgp 0 via 10.0.1.2"}}},
    // r2 hears 10.0.0.0/8 with next hop 172.20.0.6 and 172.20.0.0/16 with
    // next hop 10.9.0.2 (r1's external neighbours, kept over the internal
    // session) and has no other route to either: each would resolve only
    // through the other, and the tables grow from what resolves, so neither
    // is ever installed.
    {"NextHopsResolvingOnlyThroughEachOtherNeitherUsable",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r1", 200, "10.255.0.1");
         bgp_router(n, "r2", 200, "10.255.0.2");
         external_peer(n, f, "x1", 300, "10.255.0.8", "r1", "172.20.0.4/30",
                       {record("10.0.0.0/8", "", "300")});
         external_peer(n, f, "x2", 400, "10.255.0.9", "r1", "10.9.0.0/30",
                       {record("172.20.0.0/16", "", "400")});
         peer(n, "r1", "r2", "192.168.12.0/30");
     },
     {{"r1", "10.0.0.0/8", "10.0.0.0/8 bgp 0 via 172.20.0.6"},
      {"r2", "10.0.0.0/8", "none"},
      {"r2", "172.20.0.0/16", "none"}}},
    // r prefers x1's longer path (local preference 200) and passes that
    // preference on to r2, which takes it over its own external path.
    {"LocalPreferenceCarriedOverInternalSessions",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100, "10.255.0.1");
         bgp_router(n, "r2", 100, "10.255.0.2");
         external_peer(n, f, "x1", 300, "10.255.0.8", "r", "10.0.1.0/30",
                       {record("198.51.100.0/24", "", "300,301")});
         row(n, "r", 0)["Local Preference"] = 200;
         external_peer(n, f, "x2", 400, "10.255.0.9", "r2", "10.0.2.0/30",
                       {record("198.51.100.0/24", "", "400")});
         auto rows = peer(n, "r", "r2", "10.0.99.0/30");
         (*rows.first)["Next Hop Self"] = true;
         (*rows.second)["Next Hop Self"] = true;
     },
     {{"r", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.1.2"},
      {"r2", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.99.1"}}},
    {"LocalPreferenceSetOnAnInternalNeighbourReplacesTheCarriedOne",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100, "10.255.0.1");
         bgp_router(n, "r2", 100, "10.255.0.2");
         external_peer(n, f, "x1", 300, "10.255.0.8", "r", "10.0.1.0/30",
                       {record("198.51.100.0/24", "", "300,301")});
         row(n, "r", 0)["Local Preference"] = 200;
         external_peer(n, f, "x2", 400, "10.255.0.9", "r2", "10.0.2.0/30",
                       {record("198.51.100.0/24", "", "400")});
         auto rows = peer(n, "r", "r2", "10.0.99.0/30");
         (*rows.first)["Next Hop Self"] = true;
         (*rows.second)["Next Hop Self"] = true;
         (*rows.second)["Local Preference"] = 50;
     },
     {{"r2", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.2.2"}}},
    {"AsPathHoldingTheReceiversAsDropped",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         bgp_router(n, "r3", 100);
         peer(n, "r2", "r3", "10.0.23.0/30");
         n.interface("r1", "site", "172.16.9.1/24");
         bgp_network(n, "r1", "172.16.9.0", "255.255.255.0");
     },
     {{"r2", "172.16.9.0/24", "172.16.9.0/24 bgp 0 via 10.0.12.1"},
      {"r3", "172.16.9.0/24", "none"},
      {"r3", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.23.1"}}},
    {"ExternalDistanceBeatsOspfInternalLosesToIt",
     [](TestNet& n, RouteFiles&) {
         // r2 announces its LAN by BGP to r1 (AS 100, external) and r3 (AS
         // 200, internal), and by OSPF to both.
         two_ases(n);
         bgp_router(n, "r3", 200);
         peer(n, "r2", "r3", "10.0.23.0/30");
         for (const auto& [r, i] : std::vector<std::pair<std::string, std::string>>{
                  {"r1", "r1-r2"}, {"r2", "r2-r1"}, {"r2", "r2-r3"}, {"r3", "r3-r2"}, {"r2", "lan"}})
             n.ospf(r, i);
     },
     {{"r1", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.12.2"},
      {"r3", "172.16.1.0/24", "172.16.1.0/24 ospf 20 via 10.0.23.1"}}},
};

INSTANTIATE_TEST_SUITE_P(Propagation, BgpRules, testing::ValuesIn(kPropagationCases), bgp_case_name);

const BgpCase kOriginationCases[] = {
    {"NetworksOnlyWithTheExactPrefix",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         bgp_network(n, "r2", "172.16.0.0", "255.255.0.0");
     },
     {{"r1", "172.16.0.0/16", "none"}, {"r1", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.12.2"}},
     "top.r2: BGP network 172.16.0.0/16 (\"BGP Parameters [0].Networks [1]\") is not announced: the table holds "
     "no route for exactly that prefix from another protocol"},
    {"NetworksFromAStaticRoute",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         n.static_route("r2", "172.16.0.0", "255.255.0.0", "Null0");
         bgp_network(n, "r2", "172.16.0.0", "255.255.0.0");
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 bgp 0 via 10.0.12.2"}}},
    // r2 announces r1's prefix back to r1's AS: a network whose prefix r2's
    // table holds from BGP only is not originated, so r3 (AS 300, like x)
    // gets x's path through r2 and drops it.
    {"NetworksNotFromABgpRoute",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r2", 200);
         bgp_router(n, "r3", 300);
         external_peer(n, f, "x", 300, "", "r2", "10.0.1.0/30", {record("198.51.100.0/24", "", "300")});
         bgp_network(n, "r2", "198.51.100.0", "255.255.255.0");
         peer(n, "r2", "r3", "10.0.23.0/30");
     },
     {{"r2", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.1.2"}, {"r3", "198.51.100.0/24", "none"}},
     "top.r2: BGP network 198.51.100.0/24 (\"BGP Parameters [0].Networks [0]\") is not announced"},
    // r redistributes its OSPF route (origin incomplete, MED 20); its
    // internal peer r2 announces the same prefix as a network (origin IGP,
    // MED 0). r keeps its own path, as r3 (AS 300) sees from the MED.
    {"LocallyOriginatedBeforeOrigin",
     [](TestNet& n, RouteFiles&) {
         bgp_router(n, "r", 100, "10.255.0.9");
         bgp_router(n, "r2", 100, "10.255.0.1");
         bgp_router(n, "r3", 300);
         n.connect("r0", "r", "10.0.20.0/30");
         n.interface("r0", "lan", "10.9.0.1/24");
         n.ospf("r0", "r0-r");
         n.ospf("r0", "lan", "0.0.0.0", 0, true);
         n.ospf("r", "r-r0");
         bgp_redistribute(n, "r", "OSPF");
         peer(n, "r", "r2", "10.0.99.0/30");
         n.static_route("r2", "10.9.0.0", "255.255.255.0", "Null0");
         bgp_network(n, "r2", "10.9.0.0", "255.255.255.0");
         peer(n, "r", "r3", "10.0.13.0/30");
     },
     {{"r3", "10.9.0.0/24", "10.9.0.0/24 bgp 20 via 10.0.13.1"}}},
    {"RedistributedOspfRoutesCarryTheirCostAsMed",
     [](TestNet& n, RouteFiles&) { ospf_behind(n, 1); },
     {{"r1", "10.9.0.0/24", "10.9.0.0/24 bgp 20 via 10.0.12.2"},
      {"r2", "10.9.0.0/24", "10.9.0.0/24 ospf 20 via 10.0.20.1"}}},
    {"RedistributionOfAnotherOspfProcessTakesNothing",
     [](TestNet& n, RouteFiles&) { ospf_behind(n, 2); },
     {{"r1", "10.9.0.0/24", "none"}}},
    {"RedistributedConnectedAndStaticIncludingTheDefault",
     [](TestNet& n, RouteFiles&) {
         two_ases(n);
         n.node_attributes("r2")["BGP Parameters"][0].erase("Networks");
         n.interface("r2", "lan2", "172.16.2.1/24");
         n.static_route("r2", "0.0.0.0", "0.0.0.0", "Null0");
         bgp_redistribute(n, "r2", "Directly Connected");
         bgp_redistribute(n, "r2", "Static");
     },
     {{"r1", "172.16.2.0/24", "172.16.2.0/24 bgp 0 via 10.0.12.2"},
      {"r1", "0.0.0.0/0", "0.0.0.0/0 bgp 0 via 10.0.12.2"},
      {"r1", "10.0.12.0/30", "10.0.12.0/30 direct 0 via 10.0.12.1"}}},
    // x announces MED 50 to r1 (AS 100): r1 and its internal peer r3 keep
    // it, r2 (AS 200) does not get it.
    {"MedFromAnotherAsNotPassedToAThird",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r1", 100);
         bgp_router(n, "r2", 200);
         bgp_router(n, "r3", 100);
         external_peer(n, f, "x", 300, "", "r1", "10.0.1.0/30", {record("198.51.100.0/24", "50", "300")});
         peer(n, "r1", "r2", "10.0.12.0/30");
         (*peer(n, "r1", "r3", "10.0.13.0/30").first)["Next Hop Self"] = true;
     },
     {{"r1", "198.51.100.0/24", "198.51.100.0/24 bgp 50 via 10.0.1.2"},
      {"r2", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.12.1"},
      {"r3", "198.51.100.0/24", "198.51.100.0/24 bgp 50 via 10.0.13.1"}}},
};

INSTANTIATE_TEST_SUITE_P(Origination, BgpRules, testing::ValuesIn(kOriginationCases), bgp_case_name);

// r2 (AS 200) redistributes its OSPF route 10.9.0.0/24 (MED 20) and sends
// it to r1 (AS 100, external) and r3 (AS 200, internal); r3 passes it on to
// r4 (AS 400).
void med_chain(TestNet& net) {
    ospf_behind(net, 1);
    bgp_router(net, "r3", 200);
    bgp_router(net, "r4", 400);
    peer(net, "r2", "r3", "10.0.23.0/30");
    peer(net, "r3", "r4", "10.0.34.0/30");
}

// A MED goes to an external neighbour only with the routes the router
// originates itself.
const BgpCase kMedCases[] = {
    {"OwnRedistributedRouteCarriesItsMedOut",
     [](TestNet& n, RouteFiles&) { med_chain(n); },
     {{"r1", "10.9.0.0/24", "10.9.0.0/24 bgp 20 via 10.0.12.2"}}},
    {"InternalNeighbourKeepsTheMed",
     [](TestNet& n, RouteFiles&) { med_chain(n); },
     {{"r3", "10.9.0.0/24", "10.9.0.0/24 bgp 20 via 10.0.23.1"}}},
    {"InternalRouteGoesOutWithoutMed",
     [](TestNet& n, RouteFiles&) { med_chain(n); },
     {{"r4", "10.9.0.0/24", "10.9.0.0/24 bgp 0 via 10.0.34.1"}}},
    {"OwnNetworkGoesOutWithMedZero",
     [](TestNet& n, RouteFiles&) { two_ases(n); },
     {{"r1", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.12.2"}}},
    {"ExternalAsNodesRouteFileMedIsItsOwn",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         external_peer(n, f, "x", 300, "", "r", "10.0.1.0/30", {record("198.51.100.0/24", "9", "300")});
     },
     {{"r", "198.51.100.0/24", "198.51.100.0/24 bgp 9 via 10.0.1.2"}}},
};

INSTANTIATE_TEST_SUITE_P(MedToExternalNeighbours, BgpRules, testing::ValuesIn(kMedCases), bgp_case_name);

const BgpCase kExternalNodeCases[] = {
    {"NetworksWithoutLengthTakeTheirClassMask",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         external_peer(n, f, "x", 300, "", "r", "10.0.1.0/30",
                       {record("12.0.0.0", "", "300"), record("172.20.0.0", "", "300"),
                        record("192.168.7.0", "", "300"), record("172.21.0.0/20", "", "300")});
     },
     {{"r", "12.0.0.0/8", "12.0.0.0/8 bgp 0 via 10.0.1.2"},
      {"r", "172.20.0.0/16", "172.20.0.0/16 bgp 0 via 10.0.1.2"},
      {"r", "192.168.7.0/24", "192.168.7.0/24 bgp 0 via 10.0.1.2"},
      {"r", "172.21.0.0/20", "172.21.0.0/20 bgp 0 via 10.0.1.2"}}},
    {"FirstRecordOfANetworkWinsMetricIsTheMed",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         external_peer(n, f, "x", 300, "", "r", "10.0.1.0/30",
                       {record("198.51.100.0/24", "7", "300"), record("198.51.100.0/24", "3", "300")});
     },
     {{"r", "198.51.100.0/24", "198.51.100.0/24 bgp 7 via 10.0.1.2"}}},
    // x1's record starts with its own AS: the path is 300 500, not 300 300
    // 500, and beats x2's 400 600 700 although x2 has the lower router ID.
    {"LeadingCopyOfTheNodesAsNotRepeated",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         external_peer(n, f, "x1", 300, "10.255.0.9", "r", "10.0.1.0/30",
                       {record("198.51.100.0/24", "", "300,500")});
         external_peer(n, f, "x2", 400, "10.255.0.1", "r", "10.0.2.0/30",
                       {record("198.51.100.0/24", "", "600,700")});
     },
     {{"r", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.1.2"}}},
    {"RecordWithTheReceiversAsInItsPathDropped",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         external_peer(n, f, "x", 300, "", "r", "10.0.1.0/30",
                       {record("198.51.100.0/24", "", "300,100,400"), record("203.0.113.0/24", "", "400")});
     },
     {{"r", "198.51.100.0/24", "none"}, {"r", "203.0.113.0/24", "203.0.113.0/24 bgp 0 via 10.0.1.2"}}},
    // x peers with r1 (its row names the file) and r2 (no file): r2 hears
    // nothing, and x's own table does not hold the file's routes.
    {"AnnouncedToTheNamedNeighbourOnly",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r1", 100);
         bgp_router(n, "r2", 200);
         external_peer(n, f, "x", 300, "", "r1", "10.0.1.0/30", {record("198.51.100.0/24", "", "300")});
         peer(n, "r2", "x", "10.0.2.0/30");
     },
     {{"r1", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.1.2"},
      {"r2", "198.51.100.0/24", "none"},
      {"x", "198.51.100.0/24", "none"}}},
    // Otherwise the node behaves as a router: it passes on what it learns.
    {"NodePassesOnWhatItLearns",
     [](TestNet& n, RouteFiles& f) {
         two_ases(n);
         external_peer(n, f, "x", 300, "", "r1", "10.0.1.0/30", {});
         bgp_router(n, "r9", 900);
         peer(n, "x", "r9", "10.0.9.0/30");
     },
     {{"x", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.1.1"},
      {"r9", "172.16.1.0/24", "172.16.1.0/24 bgp 0 via 10.0.9.1"}}},
    // The route-file import may leave two rows for one neighbour, each with
    // a file: both files are announced, the first row's record of a
    // network winning.
    {"FilesOfTwoRowsNamingOneNeighbourBothAnnounced",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         external_peer(n, f, "x", 300, "", "r", "10.0.1.0/30", {record("198.51.100.0/24", "1", "300")});
         neighbor(n, "x", "10.0.1.1", 100)["Route File"] = "x2";
         f["x2"] = "#\n" + record("198.51.100.0/24", "2", "300") + "\n" +
                   record("203.0.113.0/24", "3", "300") + "\n";
     },
     {{"r", "198.51.100.0/24", "198.51.100.0/24 bgp 1 via 10.0.1.2"},
      {"r", "203.0.113.0/24", "203.0.113.0/24 bgp 3 via 10.0.1.2"}}},
    {"RecordThatCannotBeReadReportedWithItsLine",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         external_peer(n, f, "x", 300, "", "r", "10.0.1.0/30",
                       {record("198.51.100.0/24", "", "300"), "203.0.113.0/24;;;;300;z;"});
     },
     {{"r", "198.51.100.0/24", "198.51.100.0/24 bgp 0 via 10.0.1.2"}, {"r", "203.0.113.0/24", "none"}},
     "x.gdf line 3: origin \"z\" is none of \"i\", \"e\", \"?\"; the line is skipped"},
    {"MissingRouteFileReported",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         external_peer(n, f, "x", 300, "", "r", "10.0.1.0/30", {});
         f.erase("x");
     },
     {},
     "top.x: route file x.gdf is in none of the model directories nor beside the model"},
};

INSTANTIATE_TEST_SUITE_P(ExternalAsNodes, BgpRules, testing::ValuesIn(kExternalNodeCases), bgp_case_name);

TEST(Bgp, ProcessIsTheAsInsertTimesGrowWithSessionsCrossed) {
    TestNet net;
    two_ases(net);
    bgp_router(net, "r3", 300);
    peer(net, "r1", "r3", "10.0.13.0/30");
    const Result result = net.run();
    const Prefix lan{0xAC100100, 24};
    const Route* at_r1 = router_result(result, "r1").table.find(lan);
    const Route* at_r3 = router_result(result, "r3").table.find(lan);
    ASSERT_NE(at_r1, nullptr);
    ASSERT_NE(at_r3, nullptr);
    EXPECT_EQ(at_r1->process, 100);
    EXPECT_EQ(at_r3->process, 300);
    EXPECT_EQ(at_r1->next_hops[0].time, bgp_insert_time(1));
    EXPECT_EQ(at_r3->next_hops[0].time, bgp_insert_time(2));
    EXPECT_EQ(result.summary.at(Protocol::Bgp).sessions_configured, 2);
    EXPECT_EQ(result.summary.at(Protocol::Bgp).sessions_up, 2);
    EXPECT_EQ(result.summary.at(Protocol::Bgp).routes_installed, 2);
}

// Paths cross any number of sessions within a round: a chain of 60 ASes,
// longer than a run's bound of rounds, settles in a few.
TEST(Bgp, LongChainsSettleWithinFewRounds) {
    TestNet net;
    const int length = 60;
    for (int i = 0; i < length; ++i) bgp_router(net, named("r", i), 1000 + i);
    for (int i = 0; i + 1 < length; ++i)
        peer(net, named("r", i), named("r", i + 1), named("10.", i) + ".0.0/30");
    net.interface("r0", "lan", "172.16.1.1/24");
    bgp_network(net, "r0", "172.16.1.0", "255.255.255.0");
    const Result result = net.run();
    EXPECT_TRUE(result.settled);
    EXPECT_LE(result.rounds, 4);
    const Route* far = router_result(result, "r59").table.find(Prefix{0xAC100100, 24});
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(dotted(far->next_hops[0].address), "10.58.0.1");
    EXPECT_EQ(far->next_hops[0].time, bgp_insert_time(59));
}

// Rows naming one neighbour twice are one neighbour (the route-file import
// may leave such rows); differing settings are reported.
TEST(Bgp, RowsNamingOneNeighbourTwiceAreOne) {
    TestNet net;
    two_ases(net);
    neighbor(net, "r1", "10.0.12.2", 200)["Local Preference"] = 300;
    const Result result = net.run();
    EXPECT_EQ(route_line(result, "r1", "172.16.1.0/24"), "172.16.1.0/24 bgp 0 via 10.0.12.2");
    EXPECT_EQ(
        warnings_text(result),
        "top.r1: BGP neighbour 10.0.12.2 (\"BGP Parameters [0].Neighbor Information [1]\") is named by "
        "\"BGP Parameters [0].Neighbor Information [0]\" too, with other settings; those of \"BGP Parameters "
        "[0].Neighbor Information [0]\" count\n");
    EXPECT_EQ(result.summary.at(Protocol::Bgp).sessions_configured, 1);
}

// ASes around the origin, each preferring (local preference 200) what its
// clockwise neighbour sends over the origin's own path: no choice is
// stable: the exchanges come back to best paths they had, one state of
// them is kept, and the run ends naming the prefix and the routers (ten of
// them at most: a wheel of thousands must not make a warning of thousands
// of names).
Result dispute_wheel(int size) {
    TestNet net;
    bgp_router(net, "r0", 65000);
    net.interface("r0", "lan", "172.16.1.1/24");
    bgp_network(net, "r0", "172.16.1.0", "255.255.255.0");
    for (int i = 1; i <= size; ++i) {
        bgp_router(net, named("r", i), i);
        peer(net, "r0", named("r", i), named("10.0.0.", 4 * i) + "/30");
    }
    for (int i = 1; i <= size; ++i) {
        const int next = i % size + 1;
        auto rows = peer(net, named("r", i), named("r", next), named("10.0.", i) + "0.0/30");
        (*rows.first)["Local Preference"] = 200;
    }
    return net.run();
}

TEST(Bgp, PathsThatNeverSettleEndTheRunWithAWarning) {
    const struct {
        int size;
        const char* routers;
    } cases[] = {
        {3, "top.r1, top.r2, top.r3\n"},
        {12, "top.r1, top.r2, top.r3, top.r4, top.r5, top.r6, top.r7, top.r8, top.r9, top.r10 and 2 more\n"},
    };
    for (const auto& c : cases) {
        const Result result = dispute_wheel(c.size);
        EXPECT_FALSE(result.settled) << c.size;
        EXPECT_LT(result.rounds, 10) << c.size;
        ASSERT_FALSE(result.unsettled.empty()) << c.size;
        EXPECT_EQ(to_string(result.unsettled.front().prefix), "172.16.1.0/24");
        EXPECT_NE(
            warnings_text(result).find(std::string("top.r1: the route to 172.16.1.0/24 does not settle: its "
                                                   "best paths go round a cycle for good, one state of it "
                                                   "kept; it still changed at ") +
                                       c.routers),
            std::string::npos)
            << warnings_text(result);
    }
}

} // namespace
} // namespace routesim::test
