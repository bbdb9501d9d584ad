// OSPF rules, one small network each.
#include <gtest/gtest.h>

#include "core/convergence.hpp"
#include "rule_case.hpp"

namespace routesim::test {
namespace {

// r1 - r2 - r3 in the backbone, every link cost c, and a passive LAN on r3.
void chain(TestNet& net, int cost = 0) {
    // connect appends r1's row before r2's, so in chain r2 lists r2-r1 then r2-r3, and r3 lists
    // r3-r2 then lan. The ospf rows follow the same order, and the cases below index these rows by
    // position.
    net.connect("r1", "r2", "10.0.12.0/30");
    net.connect("r2", "r3", "10.0.23.0/30");
    net.interface("r3", "lan", "10.3.0.1/24");
    // A cost of 0 writes no Cost field, so the simulation's own cost applies. CostsAddUpDefaultTen
    // expects 30 from r1 to r3's LAN, which is three interfaces at 10 each.
    net.ospf("r1", "r1-r2", "0.0.0.0", cost);
    net.ospf("r2", "r2-r1", "0.0.0.0", cost);
    net.ospf("r2", "r2-r3", "0.0.0.0", cost);
    net.ospf("r3", "r3-r2", "0.0.0.0", cost);
    // The LAN is passive: it is advertised, but no adjacency forms on it.
    net.ospf("r3", "lan", "0.0.0.0", 0, true);
}

// r1 and r4 joined through r2 and through r3, each link of cost 10.
void square(TestNet& net) {
    net.connect("r1", "r2", "10.0.12.0/30");
    net.connect("r1", "r3", "10.0.13.0/30");
    net.connect("r2", "r4", "10.0.24.0/30");
    net.connect("r3", "r4", "10.0.34.0/30");
    net.interface("r4", "lan", "10.4.0.1/24");
    // Each row takes ospf's default area and cost. r1's rows are r1-r2 and then r1-r3, an order
    // that CheaperPathOnly relies on.
    for (const auto& [r, i] : std::vector<std::pair<std::string, std::string>>{{"r1", "r1-r2"},
                                                                               {"r1", "r1-r3"},
                                                                               {"r2", "r2-r1"},
                                                                               {"r2", "r2-r4"},
                                                                               {"r3", "r3-r1"},
                                                                               {"r3", "r3-r4"},
                                                                               {"r4", "r4-r2"},
                                                                               {"r4", "r4-r3"}})
        net.ospf(r, i);
    net.ospf("r4", "lan", "0.0.0.0", 0, true);
}

// Three routers on a switch (10.0.0.0/24, r<n> has .<n>), each with a LAN.
void shared_segment(TestNet& net) {
    net.bridge("sw");
    for (int n = 1; n <= 3; ++n) {
        const std::string digit = std::to_string(n);
        const std::string r = std::string("r") + digit;
        net.interface(r, "seg", std::string("10.0.0.") + digit + "/24");
        net.link(r, "seg", "sw", std::string("p") + digit);
        net.interface(r, "lan", std::string("10.") + digit + ".0.1/24");
        // r2's segment cost is 5 and the others' is 10, so r2 reaches r1's LAN at 5 + 1 = 6 and r1
        // reaches r3's LAN at 10 + 1 = 11.
        net.ospf(r, "seg", "0.0.0.0", n == 2 ? 5 : 10);
        net.ospf(r, "lan", "0.0.0.0", 1, true);
    }
}

// r1 (area 1) - abr (area 1 | backbone) - r3 (backbone) with a LAN on each
// end router.
void two_areas(TestNet& net) {
    net.connect("r1", "abr", "10.0.1.0/30");
    net.connect("abr", "r3", "10.0.0.0/30");
    net.interface("r1", "lan", "10.1.0.1/24");
    net.interface("r3", "lan", "10.3.0.1/24");
    // The ospf rows are r1-abr then lan on r1, abr-r1 then abr-r3 on abr, and r3-abr then lan on
    // r3. The area cases below index these rows.
    net.ospf("r1", "r1-abr", "0.0.0.1");
    net.ospf("r1", "lan", "0.0.0.1", 0, true);
    net.ospf("abr", "abr-r1", "0.0.0.1");
    net.ospf("abr", "abr-r3", "0.0.0.0");
    net.ospf("r3", "r3-abr", "0.0.0.0");
    net.ospf("r3", "lan", "0.0.0.0", 0, true);
}

// A negative metric or a type of 0 leaves that field out. The row is appended to an array that is
// created on first use, so one router can hold several redistribution rows.
void redistribute(TestNet& net, const std::string& r, const std::string& protocol, int metric, int type) {
    json row = {{"Protocol", protocol}};
    if (metric >= 0) row["Metric"] = metric;
    if (type > 0) row["Metric Type"] = type;
    json& params = net.ospf_params(r);
    if (!params.contains("Redistribution")) params["Redistribution"] = json::array();
    params["Redistribution"].push_back(row);
}

// asbr redistributes 172.16.0.0/16 (type 1, metric 20). r (area 1)
// reaches it over an area-1 link of cost direct_cost, and through abr over
// an area-1 link of cost via_cost and a backbone link abr-asbr of cost 10.
void boundary_router_two_ways(TestNet& net, int direct_cost, int via_cost) {
    net.connect("r", "asbr", "10.1.1.0/30");
    net.connect("r", "abr", "10.1.2.0/30");
    net.connect("abr", "asbr", "10.0.0.0/30");
    // For (100, 10), the direct area-1 path gives 100 + 20 = 120, and this wins over 10 + 10 + 20
    // = 40 through abr, because that path is inter-area.
    net.ospf("r", "r-asbr", "0.0.0.1", direct_cost);
    net.ospf("asbr", "asbr-r", "0.0.0.1", direct_cost);
    net.ospf("r", "r-abr", "0.0.0.1", via_cost);
    net.ospf("abr", "abr-r", "0.0.0.1", via_cost);
    net.ospf("abr", "abr-asbr", "0.0.0.0", 10);
    net.ospf("asbr", "asbr-abr", "0.0.0.0", 10);
    net.static_route("asbr", "172.16.0.0", "255.255.0.0", "Null0");
    redistribute(net, "asbr", "Static", 20, 1);
}

// abr reaches asbr (redistributing 172.16.0.0/16, type 1, metric 20) over
// a backbone link (10.0.0.0/30) and an area-1 link (10.1.0.0/30).
void boundary_router_in_two_areas(TestNet& net, int backbone_cost, int area1_cost) {
    net.connect("abr", "asbr", "10.0.0.0/30");
    net.interface("abr", "a1", "10.1.0.1/30");
    net.interface("asbr", "a1", "10.1.0.2/30");
    // The area-1 pair is joined with link rather than connect, so both ends keep the name a1.
    net.link("abr", "a1", "asbr", "a1");
    net.ospf("abr", "abr-asbr", "0.0.0.0", backbone_cost);
    net.ospf("asbr", "asbr-abr", "0.0.0.0", backbone_cost);
    // For (30, 20), area 1 gives 20 + 20 = 40 via 10.1.0.2. For (20, 30), the backbone gives 20 +
    // 20 = 40 via 10.0.0.2.
    net.ospf("abr", "a1", "0.0.0.1", area1_cost);
    net.ospf("asbr", "a1", "0.0.0.1", area1_cost);
    net.static_route("asbr", "172.16.0.0", "255.255.0.0", "Null0");
    redistribute(net, "asbr", "Static", 20, 1);
}

class OspfRules : public testing::TestWithParam<RuleCase> {};
// Each RuleCase runs as a separate test that builds, simulates and checks its own network.
TEST_P(OspfRules, Hold) { check_rule_case(GetParam()); }

const RuleCase kOspfCases[] = {
    {"CostsAddUpDefaultTen",
     [](TestNet& n) { chain(n); },
     {{"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 30 via 10.0.12.2"},
      {"r1", "10.0.23.0/30", "10.0.23.0/30 ospf 20 via 10.0.12.2"},
      {"r3", "10.0.12.0/30", "10.0.12.0/30 ospf 20 via 10.0.23.1"}}},
    {"ConfiguredCost",
     [](TestNet& n) { chain(n, 7); },
     {{"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 24 via 10.0.12.2"}}},
    {"EveryEqualCostNextHop",
     [](TestNet& n) { square(n); },
     {{"r1", "10.4.0.0/24", "10.4.0.0/24 ospf 30 via 10.0.12.2,10.0.13.2"},
      {"r1", "10.0.24.0/30", "10.0.24.0/30 ospf 20 via 10.0.12.2"}}},
    {"CheaperPathOnly",
     [](TestNet& n) {
         square(n);
         // Row 1 of r1's ospf rows is r1-r3. At cost 11 the path through r3 costs 11 + 10 + 10 =
         // 31 against 30 through r2, so only r2's next hop is kept.
         n.node_attributes("r1")["OSPF Parameters"][0]["Interface Information"][1]["Cost"] = 11;
     },
     {{"r1", "10.4.0.0/24", "10.4.0.0/24 ospf 30 via 10.0.12.2"}}},
    {"TransitNetworkNextHopIsTheRouterOnIt",
     [](TestNet& n) { shared_segment(n); },
     {{"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 11 via 10.0.0.3"},
      {"r1", "10.2.0.0/24", "10.2.0.0/24 ospf 11 via 10.0.0.2"},
      {"r2", "10.1.0.0/24", "10.1.0.0/24 ospf 6 via 10.0.0.1"}}},
    // Regression: the next hops of an equal-cost path to a network the
    // router is attached to, through another router, were lost past it.
    {"EqualCostPathToAnAttachedNetworkThroughAnotherRouter",
     [](TestNet& n) {
         shared_segment(n);
         // Row 0 of r2's ospf rows is seg, so r2's segment cost becomes 8.
         n.node_attributes("r2")["OSPF Parameters"][0]["Interface Information"][0]["Cost"] = 8;
         n.connect("r1", "r4", "10.0.14.0/30");
         n.connect("r4", "r2", "10.0.42.0/30");
         for (const char* r : {"r1", "r4"})
             n.ospf(r, std::string(r) + (r[1] == '1' ? "-r4" : "-r1"), "0.0.0.0", 1);
         n.ospf("r4", "r4-r2", "0.0.0.0", 1);
         // r1 reaches r3's LAN at 10 + 1 = 11 over the segment, and also at 1 + 1 + 8 + 1 = 11
         // through r4, r2 and the segment, so both next hops are kept. r2's LAN costs 1 + 1 + 1 =
         // 3.
         n.ospf("r2", "r2-r4", "0.0.0.0", 1);
     },
     {{"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 11 via 10.0.0.3,10.0.14.2"},
      {"r1", "10.2.0.0/24", "10.2.0.0/24 ospf 3 via 10.0.14.2"}}},
    {"NoLinkNoAdjacency",
     [](TestNet& n) {
         // The two /30 addresses share a subnet, but no link joins them, so r1 learns nothing.
         n.interface("r1", "ge0", "10.0.0.1/30");
         n.interface("r2", "ge0", "10.0.0.2/30");
         n.interface("r2", "lan", "10.2.0.1/24");
         n.ospf("r1", "ge0");
         n.ospf("r2", "ge0");
         n.ospf("r2", "lan");
     },
     {{"r1", "10.2.0.0/24", "none"}}},
    {"OtherSubnetOnTheLinkNoAdjacency",
     [](TestNet& n) {
         n.interface("r1", "ge0", "10.0.0.1/30");
         // .1/30 and .5/30 fall in different /30 subnets, so no adjacency forms even though the
         // interfaces are linked.
         n.interface("r2", "ge0", "10.0.0.5/30");
         n.link("r1", "ge0", "r2", "ge0");
         n.interface("r2", "lan", "10.2.0.1/24");
         n.ospf("r1", "ge0");
         n.ospf("r2", "ge0");
         n.ospf("r2", "lan");
     },
     {{"r1", "10.2.0.0/24", "none"}}},
    {"PassiveAdvertisedNoAdjacency",
     [](TestNet& n) {
         chain(n);
         // Row 0 of r3's ospf rows is r3-r2. Once it is passive, r2 and r3 form no adjacency, and
         // neither learns the other's networks.
         n.node_attributes("r3")["OSPF Parameters"][0]["Interface Information"][0]["Passive"] = true;
     },
     {{"r1", "10.3.0.0/24", "none"}, {"r2", "10.3.0.0/24", "none"}, {"r3", "10.0.12.0/30", "none"}}},
    {"InterfaceNotListedRunsNoOspf",
     [](TestNet& n) {
         chain(n);
         // lan2 has no ospf row, so it is not advertised.
         n.interface("r3", "lan2", "10.33.0.1/24");
     },
     {{"r1", "10.33.0.0/24", "none"}}},
    {"SecondariesAdvertisedWithTheirCost",
     [](TestNet& n) {
         chain(n);
         // The secondary takes lan2's cost of 3, so both addresses cost 10 + 10 + 3 = 23.
         n.interface("r3", "lan2", "10.33.0.1/24", {"10.34.0.1/24"});
         n.ospf("r3", "lan2", "0.0.0.0", 3, true);
     },
     {{"r1", "10.33.0.0/24", "10.33.0.0/24 ospf 23 via 10.0.12.2"},
      {"r1", "10.34.0.0/24", "10.34.0.0/24 ospf 23 via 10.0.12.2"}}},
    {"LoopbackCostDefaultTen",
     [](TestNet& n) {
         chain(n);
         n.loopback("r3", "lo0", "192.0.2.3/32");
         // With no cost given, the loopback costs 10 + 10 + 10 = 30 from r1.
         n.ospf("r3", "lo0");
     },
     {{"r1", "192.0.2.3/32", "192.0.2.3/32 ospf 30 via 10.0.12.2"}}},
    {"LoopbackAdvertisedAsAHostRouteWhateverItsMask",
     [](TestNet& n) {
         chain(n);
         // Others learn the /32 of the loopback's address, while r3 keeps only the connected /24.
         n.loopback("r3", "lo0", "192.0.2.3/24");
         n.ospf("r3", "lo0");
     },
     {{"r1", "192.0.2.3/32", "192.0.2.3/32 ospf 30 via 10.0.12.2"},
      {"r1", "192.0.2.0/24", "none"},
      {"r3", "192.0.2.0/24", "192.0.2.0/24 direct 0 via 192.0.2.3"},
      {"r3", "192.0.2.3/32", "none"}}},
    {"ShutInterfaceNeitherAdvertisedNorAdjacent",
     [](TestNet& n) {
         chain(n);
         // Row 1 is r3's lan and r2's r2-r3. Shutting both removes the LAN and that link from r1's
         // routes, while r3's end of the link stays up.
         n.ip("r3")["Interface Information"][1]["Status"] = "Shutdown";
         n.ip("r2")["Interface Information"][1]["Status"] = "Shutdown";
     },
     // The far end of the shut link keeps its connected route.
     {{"r1", "10.3.0.0/24", "none"},
      {"r1", "10.0.23.0/30", "none"},
      {"r3", "10.0.23.0/30", "10.0.23.0/30 direct 0 via 10.0.23.2"},
      {"r3", "10.3.0.0/24", "none"}}},
    {"UnknownInterfaceNameReported",
     [](TestNet& n) {
         chain(n);
         // r2 already holds two ospf rows, so ge9 is row [2] in the expected warning.
         n.ospf("r2", "ge9");
     },
     {{"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 30 via 10.0.12.2"}},
     "top.r2: \"OSPF Parameters [0].Interface Information [2].Name\" is \"ge9\", which names no interface of the "
     "router; it does not run OSPF"},
    {"NeighboursInDifferentAreasReported",
     [](TestNet& n) {
         chain(n);
         n.node_attributes("r3")["OSPF Parameters"][0]["Interface Information"][0]["Area"] = "0.0.0.7";
     },
     {{"r1", "10.3.0.0/24", "none"}},
     "top.r2: OSPF interface r2-r3 (area 0.0.0.0) and top.r3's interface r3-r2 (area 0.0.0.7) share subnet "
     "10.0.23.0/30 but lie in different areas; they form no adjacency"},
    {"InterAreaBothWays",
     [](TestNet& n) { two_areas(n); },
     {{"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 30 via 10.0.1.2"},
      {"r3", "10.1.0.0/24", "10.1.0.0/24 ospf 30 via 10.0.0.1"},
      {"abr", "10.1.0.0/24", "10.1.0.0/24 ospf 20 via 10.0.1.1"}}},
    {"InterAreaAcrossTwoBorderRouters",
     [](TestNet& n) {
         two_areas(n);
         // The new routers sit beyond abr2 in area 2, so five interfaces at 10 each give 50 both
         // ways.
         n.connect("r3", "abr2", "10.0.3.0/30");
         n.connect("abr2", "r5", "10.0.5.0/30");
         n.interface("r5", "lan", "10.5.0.1/24");
         n.ospf("r3", "r3-abr2");
         n.ospf("abr2", "abr2-r3");
         n.ospf("abr2", "abr2-r5", "0.0.0.2");
         n.ospf("r5", "r5-abr2", "0.0.0.2");
         n.ospf("r5", "lan", "0.0.0.2", 0, true);
     },
     {{"r1", "10.5.0.0/24", "10.5.0.0/24 ospf 50 via 10.0.1.2"},
      {"r5", "10.1.0.0/24", "10.1.0.0/24 ospf 50 via 10.0.5.1"}}},
    {"IntraAreaBeatsCheaperInterArea",
     [](TestNet& n) {
         two_areas(n);
         // r1 also reaches r3's LAN inside area 1, at a higher cost.
         n.connect("r1", "r3", "10.0.13.0/30");
         n.ospf("r1", "r1-r3", "0.0.0.1", 100);
         n.ospf("r3", "r3-r1", "0.0.0.1", 100);
         // r3's ospf rows are r3-abr, lan and r3-r1, so row 1 moves r3's LAN into area 1. There r1
         // reaches it at 100 + 10 = 110, which is kept over the inter-area path of 30.
         n.node_attributes("r3")["OSPF Parameters"][0]["Interface Information"][1]["Area"] = "0.0.0.1";
     },
     {{"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 110 via 10.0.13.2"}}},
    {"BorderRouterNeedsTheBackbone",
     [](TestNet& n) {
         two_areas(n);
         for (auto& row : n.node_attributes("abr")["OSPF Parameters"][0]["Interface Information"])
             row["Area"] = "0.0.0.1";
         // After this, abr has abr-r1 in area 1 and abr-r3 in area 2, while both of r3's rows are
         // in area 2. abr therefore has no backbone interface; it reaches r3's LAN inside area 2
         // at 20, while r1 gets no route.
         n.node_attributes("abr")["OSPF Parameters"][0]["Interface Information"][1]["Area"] = "0.0.0.2";
         n.node_attributes("r3")["OSPF Parameters"][0]["Interface Information"][0]["Area"] = "0.0.0.2";
         n.node_attributes("r3")["OSPF Parameters"][0]["Interface Information"][1]["Area"] = "0.0.0.2";
     },
     {{"r1", "10.3.0.0/24", "none"}, {"abr", "10.3.0.0/24", "10.3.0.0/24 ospf 20 via 10.0.0.2"}},
     "top.abr: OSPF interfaces in several areas but none active in the backbone"},
    {"ExternalType2KeepsItsMetric",
     [](TestNet& n) {
         chain(n);
         n.static_route("r3", "172.16.0.0", "255.255.0.0", "Null0");
         // A metric of -1 and a type of 0 write neither field. r1 expects 20, with no path cost
         // added.
         redistribute(n, "r3", "Static", -1, 0);
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 ospf 20 via 10.0.12.2"}}},
    {"ExternalType1AddsTheCost",
     [](TestNet& n) {
         chain(n);
         n.static_route("r3", "172.16.0.0", "255.255.0.0", "Null0");
         // Type 1 adds the path cost: 5 + 20 to reach r3 = 25.
         redistribute(n, "r3", "Static", 5, 1);
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 ospf 25 via 10.0.12.2"}}},
    {"Type1BeatsType2",
     [](TestNet& n) {
         square(n);
         n.static_route("r2", "172.16.0.0", "255.255.0.0", "Null0");
         n.static_route("r3", "172.16.0.0", "255.255.0.0", "Null0");
         redistribute(n, "r2", "Static", 1, 2);
         // r4 takes r3's type-1 route at 10 + 500 = 510 over r2's type-2 route with metric 1.
         redistribute(n, "r3", "Static", 500, 1);
     },
     {{"r4", "172.16.0.0/16", "172.16.0.0/16 ospf 510 via 10.0.34.1"}}},
    {"Type2TieGoesToTheNearerBoundaryRouter",
     [](TestNet& n) {
         chain(n);
         n.static_route("r2", "172.16.0.0", "255.255.0.0", "Null0");
         n.static_route("r3", "172.16.0.0", "255.255.0.0", "Null0");
         redistribute(n, "r2", "Static", -1, 0);
         // Both routes use the default type 2 with equal metrics, and r1 picks r2, one hop nearer.
         // r3 keeps its own static route, whose Null0 next hop prints as 0.0.0.0.
         redistribute(n, "r3", "Static", -1, 0);
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 ospf 20 via 10.0.12.2"},
      {"r3", "172.16.0.0/16", "172.16.0.0/16 static 0 via 0.0.0.0"}}},
    {"EqualExternalsFromTwoBoundaryRoutersBothNextHops",
     [](TestNet& n) {
         square(n);
         n.static_route("r2", "172.16.0.0", "255.255.0.0", "Null0");
         n.static_route("r3", "172.16.0.0", "255.255.0.0", "Null0");
         redistribute(n, "r2", "Static", -1, 1);
         // Both are type 1 with the default metric, so r4 expects 10 + 20 = 30 through each, and
         // both next hops are kept.
         redistribute(n, "r3", "Static", -1, 1);
     },
     {{"r4", "172.16.0.0/16", "172.16.0.0/16 ospf 30 via 10.0.24.1,10.0.34.1"}}},
    {"ForwardingAddressOnAPassiveInterface",
     [](TestNet& n) {
         chain(n);
         // r3's static route points into its passive LAN (cost 10): the
         // others count the cost to that address, not to r3.
         n.node_attributes("r3")["OSPF Parameters"][0]["Interface Information"][1]["Cost"] = 100;
         n.static_route("r3", "172.16.0.0", "255.255.0.0", "10.3.0.9");
         redistribute(n, "r3", "Static", 20, 1);
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 ospf 140 via 10.0.12.2"},
      {"r2", "172.16.0.0/16", "172.16.0.0/16 ospf 130 via 10.0.23.2"}}},
    {"ForwardingAddressOnTheCalculatingRoutersOwnSegment",
     [](TestNet& n) {
         shared_segment(n);
         // r3 redistributes a route through r1 on the shared segment: r2
         // sends straight to r1 (the forwarding address), not through r3.
         n.static_route("r3", "172.16.0.0", "255.255.0.0", "10.0.0.1");
         // r2 counts its segment cost of 5 plus the metric 20, giving 25 with next hop 10.0.0.1.
         redistribute(n, "r3", "Static", 20, 1);
     },
     {{"r2", "172.16.0.0/16", "172.16.0.0/16 ospf 25 via 10.0.0.1"}}},
    {"ForwardingAddressOnAnOwnNetworkBesideAnEqualPathThroughOthers",
     [](TestNet& n) {
         // r1 and r3 both have 10.9.0.0/24 (not joined); r1 reaches it at 30
         // on its own and at 30 through r3: both next hops are kept.
         chain(n);
         n.interface("r1", "lan9", "10.9.0.1/24");
         n.ospf("r1", "lan9", "0.0.0.0", 30, true);
         n.interface("r3", "lan9", "10.9.0.3/24");
         n.ospf("r3", "lan9", "0.0.0.0", 10, true);
         n.static_route("r3", "172.16.0.0", "255.255.0.0", "10.9.0.9");
         redistribute(n, "r3", "Static", 20, 1);
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 ospf 50 via 10.0.12.2,10.9.0.9"}}},
    {"ConnectedRedistributed",
     [](TestNet& n) {
         chain(n);
         n.interface("r3", "ext", "192.168.9.1/24");
         // ext has no ospf row, so it arrives only as a type-2 external at metric 7, while r3's
         // LAN stays intra-area at 30.
         redistribute(n, "r3", "Directly Connected", 7, 2);
     },
     {{"r1", "192.168.9.0/24", "192.168.9.0/24 ospf 7 via 10.0.12.2"},
      {"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 30 via 10.0.12.2"}}},
    {"RedistributionLeavesTheDefaultOut",
     [](TestNet& n) {
         chain(n);
         n.static_route("r3", "0.0.0.0", "0.0.0.0", "Null0");
         redistribute(n, "r3", "Static", -1, 0);
     },
     {{"r1", "0.0.0.0/0", "none"}}},
    {"DefaultOriginatedWithoutADefaultRoute",
     [](TestNet& n) {
         chain(n);
         n.ospf_params("r3")["Default Information Originate"] = true;
     },
     {{"r1", "0.0.0.0/0", "0.0.0.0/0 ospf 1 via 10.0.12.2"}, {"r3", "0.0.0.0/0", "none"}}},
    {"OriginatorInstallsAnotherOriginatorsDefault",
     [](TestNet& n) {
         chain(n);
         n.ospf_params("r3")["Default Information Originate"] = true;
         // Each originator installs the other's default, and r2 keeps next hops toward both.
         n.ospf_params("r1")["Default Information Originate"] = true;
     },
     {{"r1", "0.0.0.0/0", "0.0.0.0/0 ospf 1 via 10.0.12.2"},
      {"r3", "0.0.0.0/0", "0.0.0.0/0 ospf 1 via 10.0.23.1"},
      {"r2", "0.0.0.0/0", "0.0.0.0/0 ospf 1 via 10.0.12.1,10.0.23.2"}}},
    {"ExternalIntoAnotherArea",
     [](TestNet& n) {
         two_areas(n);
         n.static_route("r1", "172.16.0.0", "255.255.0.0", "Null0");
         // r3 counts 10 + 10 across abr plus the metric 20, giving 40.
         redistribute(n, "r1", "Static", 20, 1);
     },
     {{"r3", "172.16.0.0/16", "172.16.0.0/16 ospf 40 via 10.0.0.1"}}},
    {"EqualCostToTheBoundaryRouterThroughTwoAreasTakesTheHigherArea",
     [](TestNet& n) {
         // abr reaches asbr over a backbone link and an area 1 link at the
         // same cost: only the area 1 path carries the external route.
         n.connect("abr", "asbr", "10.0.0.0/30");
         n.interface("abr", "a1", "10.1.0.1/30");
         n.interface("asbr", "a1", "10.1.0.2/30");
         n.link("abr", "a1", "asbr", "a1");
         // All costs are left at their defaults, so abr reaches asbr at 10 either way. It expects
         // 10 + 20 = 30, but only via the area-1 address 10.1.0.2.
         n.ospf("abr", "abr-asbr");
         n.ospf("asbr", "asbr-abr");
         n.ospf("abr", "a1", "0.0.0.1");
         n.ospf("asbr", "a1", "0.0.0.1");
         n.static_route("asbr", "172.16.0.0", "255.255.0.0", "Null0");
         redistribute(n, "asbr", "Static", 20, 1);
     },
     {{"abr", "172.16.0.0/16", "172.16.0.0/16 ospf 30 via 10.1.0.2"}}},
    // The route to an advertising router: intra-area beats inter-area in
    // an area whatever the costs; across areas the least cost.
    {"IntraAreaPathToTheBoundaryRouterBeatsACheaperInterAreaOne",
     [](TestNet& n) { boundary_router_two_ways(n, 100, 10); },
     {{"r", "172.16.0.0/16", "172.16.0.0/16 ospf 120 via 10.1.1.2"}}},
    {"BoundaryRouterThroughTheCheaperOfTwoAreas",
     [](TestNet& n) { boundary_router_in_two_areas(n, 30, 20); },
     {{"abr", "172.16.0.0/16", "172.16.0.0/16 ospf 40 via 10.1.0.2"}}},
    {"BoundaryRouterThroughTheCheaperOfTwoAreasTheBackbone",
     [](TestNet& n) { boundary_router_in_two_areas(n, 20, 30); },
     {{"abr", "172.16.0.0/16", "172.16.0.0/16 ospf 40 via 10.0.0.2"}}},
    {"EqualCostPathsToTheBoundaryRouterMergedWithinAnArea",
     [](TestNet& n) {
         square(n);
         n.static_route("r4", "172.16.0.0", "255.255.0.0", "Null0");
         // r1 reaches r4 at 20 through r2 and at 20 through r3, so 20 + 20 = 40 keeps both next
         // hops.
         redistribute(n, "r4", "Static", 20, 1);
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 ospf 40 via 10.0.12.2,10.0.13.2"}}},
    {"StaticThroughAnOspfRoute",
     [](TestNet& n) {
         chain(n);
         n.static_route("r1", "172.16.0.0", "255.255.0.0", "10.3.0.9");
     },
     {{"r1", "172.16.0.0/16", "172.16.0.0/16 static 0 via 10.3.0.9"}}},
    {"StaticBeatsOspf",
     [](TestNet& n) {
         chain(n);
         // r1's static route at distance 120 loses to the OSPF route, while r2's static route,
         // with no distance field, wins.
         n.static_route("r1", "10.3.0.0", "255.255.255.0", "10.0.12.2", 120);
         n.static_route("r2", "10.3.0.0", "255.255.255.0", "10.0.12.1");
     },
     {{"r1", "10.3.0.0/24", "10.3.0.0/24 ospf 30 via 10.0.12.2"},
      {"r2", "10.3.0.0/24", "10.3.0.0/24 static 0 via 10.0.12.1"}}},
};

// case_name gives each test its RuleCase name.
INSTANTIATE_TEST_SUITE_P(Rules, OspfRules, testing::ValuesIn(kOspfCases), case_name);

TEST(Ospf, ProcessTagAndInsertTimesGrowWithRoutersCrossed) {
    TestNet net;
    chain(net);
    // Only r1 gets the tag, and only r1's routes are checked for it.
    net.ospf_params("r1")["Process Tag"] = 42;
    const Result result = net.run();
    // near is learned across one router, and far, r3's LAN, across two, which matches the
    // arguments passed to ospf_insert_time.
    const Route* near = router_result(result, "r1").table.find(Prefix::of(0x0A001700, 30));
    const Route* far = router_result(result, "r1").table.find(Prefix::of(0x0A030000, 24));
    ASSERT_TRUE(near && far);
    EXPECT_EQ(near->process, 42);
    EXPECT_EQ(near->next_hops[0].time, ospf_insert_time(1));
    EXPECT_EQ(far->next_hops[0].time, ospf_insert_time(2));
    // There are two adjacencies, r1-r2 and r2-r3; r3's LAN is passive and adds none.
    EXPECT_EQ(result.summary.at(Protocol::Ospf).adjacencies, 2);
}

} // namespace
} // namespace routesim::test
