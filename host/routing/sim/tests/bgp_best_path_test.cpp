// BGP best-path selection, one step of the order per case. Router r (AS
// 100) hears 203.0.113.0/24 from external AS nodes x1, x2, x3 on
// 10.0.<n>.0/30 (r .1, x<n> .2); the cases are built so that skipping the
// step under test, or taking it out of order, picks another path.
#include "bgp_fixture.hpp"
#include "core/convergence.hpp"

namespace routesim::test {
namespace {

const char* const kPrefix = "203.0.113.0/24";

// x<n> in AS as with router ID 10.255.0.<id>, announcing kPrefix with the
// given MED (may be empty), AS path and origin.
void announcer(TestNet& net, RouteFiles& files, int n, int as, int id, const std::string& med,
               const std::string& path, const std::string& origin = "i") {
    const std::string name = named("x", n);
    external_peer(net, files, name, as, named("10.255.0.", id), "r", named("10.0.", n) + ".0/30",
                  {record(kPrefix, med, path, origin)});
}

void router_r(TestNet& net) { bgp_router(net, "r", 100, "10.255.1.1"); }

Expected at_r(const std::string& line) { return {"r", kPrefix, std::string(kPrefix) + " bgp " + line}; }

class BestPath : public testing::TestWithParam<BgpCase> {};
TEST_P(BestPath, Chosen) { check_bgp_case(GetParam()); }

const BgpCase kBestPathCases[] = {
    {"HighestWeightFirst",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 9, "", "300,301,302");
         announcer(n, f, 2, 400, 1, "", "400");
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][1]["Local Preference"] = 200;
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][0]["Weight"] = 10;
     },
     {at_r("0 via 10.0.1.2")}},
    // r's own path weighs 32768: it beats x1's of local preference 200,
    // as r2 sees from the next hop.
    {"OwnPathsWeighMoreThanLearnedOnes",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         bgp_router(n, "r2", 100, "10.255.1.2");
         announcer(n, f, 1, 300, 1, "", "300");
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][0]["Local Preference"] = 200;
         n.static_route("r", "203.0.113.0", "255.255.255.0", "Null0");
         bgp_network(n, "r", "203.0.113.0", "255.255.255.0");
         peer(n, "r", "r2", "10.0.99.0/30");
         n.static_route("r2", "10.0.1.0", "255.255.255.252", "10.0.99.1");
     },
     {{"r2", kPrefix, "203.0.113.0/24 bgp 0 via 10.0.99.1"}}},
    {"HighestLocalPreferenceFirst",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 9, "", "300,301,302");
         announcer(n, f, 2, 400, 1, "", "400");
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][0]["Local Preference"] = 200;
     },
     {at_r("0 via 10.0.1.2")}},
    {"LowerLocalPreferenceLosesToTheDefault",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 1, "", "300");
         announcer(n, f, 2, 400, 9, "", "400,401");
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][0]["Local Preference"] = 50;
     },
     {at_r("0 via 10.0.2.2")}},
    // r's iBGP peer r2 sees which path r selected: r's own (next hop r's
    // address) or x1's (next hop kept; r2 reaches it by a static route).
    {"NegativeLocalPreferenceReportedDefaultUsed",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 1, "", "300,301");
         announcer(n, f, 2, 400, 9, "", "400");
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][0]["Local Preference"] = -5;
     },
     {at_r("0 via 10.0.2.2")},
     "top.r: \"BGP Parameters [0].Neighbor Information [0].Local Preference\" is -5, below 0; 100 is used"},
    // x1's weight is that of r's own path: the next step decides.
    {"LocallyOriginatedOverLearned",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         bgp_router(n, "r2", 100, "10.255.1.2");
         announcer(n, f, 1, 300, 1, "", "300");
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][0]["Weight"] = 32768;
         n.static_route("r", "203.0.113.0", "255.255.255.0", "Null0");
         bgp_network(n, "r", "203.0.113.0", "255.255.255.0");
         peer(n, "r", "r2", "10.0.99.0/30");
         n.static_route("r2", "10.0.1.0", "255.255.255.252", "10.0.99.1");
     },
     {{"r2", kPrefix, "203.0.113.0/24 bgp 0 via 10.0.99.1"},
      {"r", kPrefix, "203.0.113.0/24 static 0 via 0.0.0.0"}}},
    // x1's weight is that of r's own path: local preference decides.
    {"LocalPreferenceBeforeLocallyOriginated",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         bgp_router(n, "r2", 100, "10.255.1.2");
         announcer(n, f, 1, 300, 1, "", "300");
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][0]["Local Preference"] = 200;
         n.node_attributes("r")["BGP Parameters"][0]["Neighbor Information"][0]["Weight"] = 32768;
         n.static_route("r", "203.0.113.0", "255.255.255.0", "Null0");
         bgp_network(n, "r", "203.0.113.0", "255.255.255.0");
         peer(n, "r", "r2", "10.0.99.0/30");
         n.static_route("r2", "10.0.1.0", "255.255.255.252", "10.0.99.1");
     },
     {{"r2", kPrefix, "203.0.113.0/24 bgp 0 via 10.0.1.2"}}},
    {"ShortestAsPath",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 1, "", "300,301,302");
         announcer(n, f, 2, 400, 9, "", "400,401");
     },
     {at_r("0 via 10.0.2.2")}},
    {"LowestOriginIgpThenEgpThenIncomplete",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 1, "", "300", "e");
         announcer(n, f, 2, 400, 5, "", "400", "i");
         announcer(n, f, 3, 500, 2, "", "500", "?");
     },
     {at_r("0 via 10.0.2.2")}},
    {"EgpBeforeIncomplete",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 1, "", "300", "?");
         announcer(n, f, 2, 400, 9, "", "400", "e");
     },
     {at_r("0 via 10.0.2.2")}},
    {"LowestMedFromOneNeighbouringAs",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 1, "50", "300");
         announcer(n, f, 2, 300, 9, "10", "300");
     },
     {at_r("10 via 10.0.2.2")}},
    {"MedNotComparedAcrossNeighbouringAses",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 1, "50", "300");
         announcer(n, f, 2, 400, 9, "10", "400");
     },
     {at_r("50 via 10.0.1.2")}},
    {"MissingMedCountsAsZero",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 9, "", "300");
         announcer(n, f, 2, 300, 1, "5", "300");
     },
     {at_r("0 via 10.0.1.2")}},
    // Pairwise the three paths form a cycle (x1 beats x2 by router ID, x2
    // beats x3 by router ID, x3 beats x1 by MED): comparing them in the
    // order they came would end at x3. Grouped by neighbouring AS, AS 300's
    // best is x3 (MED 10), which loses to x2 without MED.
    {"MedGroupsByNeighbouringAsNotPairwise",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 1, "20", "300");
         announcer(n, f, 2, 400, 2, "0", "400");
         announcer(n, f, 3, 300, 3, "10", "300");
     },
     {at_r("0 via 10.0.2.2")}},
    {"MedBeforeExternalOverInternal",
     [](TestNet& n, RouteFiles& f) {
         // x1 to r directly (MED 50); x2, same AS, through r2 (MED 10).
         router_r(n);
         bgp_router(n, "r2", 100, "10.255.1.2");
         announcer(n, f, 1, 300, 1, "50", "300");
         auto rows = peer(n, "r", "r2", "10.0.99.0/30");
         (*rows.second)["Next Hop Self"] = true;
         external_peer(n, f, "x2", 300, "10.255.0.9", "r2", "10.0.2.0/30", {record(kPrefix, "10", "300")});
     },
     {at_r("10 via 10.0.99.2")}},
    {"ExternalOverInternal",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         bgp_router(n, "r2", 100, "10.255.0.1");
         announcer(n, f, 1, 300, 9, "", "300");
         auto rows = peer(n, "r", "r2", "10.0.99.0/30");
         (*rows.second)["Next Hop Self"] = true;
         external_peer(n, f, "x2", 400, "10.255.0.2", "r2", "10.0.2.0/30", {record(kPrefix, "", "400")});
     },
     {at_r("0 via 10.0.1.2")}},
    // r2 is next to r; r3 two OSPF hops (cost 20) away, with the lower
    // router ID.
    {"LowestIgpCostToTheNextHop",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         bgp_router(n, "r2", 100, "10.255.0.9");
         bgp_router(n, "r3", 100, "10.255.0.1");
         n.connect("r", "r2", "10.0.99.0/30");
         n.connect("r", "m", "10.0.98.0/30");
         n.connect("m", "r3", "10.0.97.0/30");
         for (const auto& [router, interface] : std::vector<std::pair<std::string, std::string>>{
                  {"r", "r-r2"}, {"r2", "r2-r"}, {"r", "r-m"}, {"m", "m-r"}, {"m", "m-r3"}, {"r3", "r3-m"}})
             n.ospf(router, interface);
         (*session(n, "r", "10.0.99.1", "r2", "10.0.99.2").second)["Next Hop Self"] = true;
         (*session(n, "r", "10.0.98.1", "r3", "10.0.97.2").second)["Next Hop Self"] = true;
         external_peer(n, f, "x1", 300, "10.255.0.5", "r2", "10.0.1.0/30", {record(kPrefix, "", "300")});
         external_peer(n, f, "x2", 400, "10.255.0.6", "r3", "10.0.2.0/30", {record(kPrefix, "", "400")});
     },
     {at_r("0 via 10.0.99.2")}},
    {"LowestRouterIdOfTheSender",
     [](TestNet& n, RouteFiles& f) {
         router_r(n);
         announcer(n, f, 1, 300, 9, "", "300");
         announcer(n, f, 2, 400, 1, "", "400");
     },
     {at_r("0 via 10.0.2.2")}},
    // On one LAN: b1 (router ID .1) reaches r through route reflector rr
    // (router ID .9); b2 (router ID .2) peers with r itself. The reflected
    // path counts b1's router ID, its originator's.
    {"RouterIdOfTheOriginatorForReflectedPaths",
     [](TestNet& n, RouteFiles& f) {
         n.bridge("sw");
         const std::vector<std::pair<std::string, int>> lan = {{"r", 100}, {"rr", 9}, {"b1", 1}, {"b2", 2}};
         for (const auto& [router, host] : lan) {
             bgp_router(n, router, 100, host == 100 ? "10.255.1.1" : named("10.255.0.", host));
             n.interface(router, "lan", named("10.0.0.", host) + "/24");
             n.link(router, "lan", "sw", named("p", host));
         }
         (*session(n, "rr", "10.0.0.9", "b1", "10.0.0.1").first)["Route Reflector Client"] = true;
         (*session(n, "rr", "10.0.0.9", "r", "10.0.0.100").first)["Route Reflector Client"] = true;
         session(n, "b2", "10.0.0.2", "r", "10.0.0.100");
         for (const std::string b : {"b1", "b2"})
             for (json& row : n.node_attributes(b)["BGP Parameters"][0]["Neighbor Information"])
                 row["Next Hop Self"] = true;
         external_peer(n, f, "x1", 300, "10.255.0.5", "b1", "10.0.1.0/30", {record(kPrefix, "", "300")});
         external_peer(n, f, "x2", 400, "10.255.0.6", "b2", "10.0.2.0/30", {record(kPrefix, "", "400")});
     },
     {at_r("0 via 10.0.0.1")}},
};

INSTANTIATE_TEST_SUITE_P(Order, BestPath, testing::ValuesIn(kBestPathCases), bgp_case_name);

// b1's path reaches r through reflector rr1 (cluster list of 1) and
// through rr2 and rr3 (cluster list of 2); both carry originator b1 and
// next hop b1, and rr3 has the lower address. Only the insert time tells
// them apart: 3 sessions from x1 through rr1, 4 through rr2 and rr3.
TEST(BestPathOrder, ShorterClusterListBeforeLowerNeighbourAddress) {
    TestNet net;
    RouteFiles files;
    net.bridge("sw");
    const std::vector<std::pair<std::string, int>> lan = {
        {"r", 100}, {"rr1", 11}, {"rr2", 12}, {"rr3", 3}, {"b1", 1}};
    for (const auto& [router, host] : lan) {
        bgp_router(net, router, 100, named("10.255.0.", host));
        net.interface(router, "lan", named("10.0.0.", host) + "/24");
        net.link(router, "lan", "sw", named("p", host));
    }
    (*session(net, "rr1", "10.0.0.11", "b1", "10.0.0.1").first)["Route Reflector Client"] = true;
    (*session(net, "rr2", "10.0.0.12", "b1", "10.0.0.1").first)["Route Reflector Client"] = true;
    session(net, "rr2", "10.0.0.12", "rr3", "10.0.0.3");
    (*session(net, "rr1", "10.0.0.11", "r", "10.0.0.100").first)["Route Reflector Client"] = true;
    (*session(net, "rr3", "10.0.0.3", "r", "10.0.0.100").first)["Route Reflector Client"] = true;
    for (json& row : net.node_attributes("b1")["BGP Parameters"][0]["Neighbor Information"])
        row["Next Hop Self"] = true;
    external_peer(net, files, "x1", 300, "10.255.0.5", "b1", "10.0.1.0/30", {record(kPrefix, "", "300")});
    const Result result = run_with_files(net, files, "ClusterList");
    EXPECT_EQ(warnings_text(result), "");
    const Route* route = router_result(result, "r").table.find(Prefix{0xCB007100, 24});
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->next_hops.size(), 1u);
    EXPECT_EQ(dotted(route->next_hops[0].address), "10.0.0.1");
    EXPECT_EQ(route->next_hops[0].time, bgp_insert_time(3));
}

// Two sessions between r and x1 over two links: everything is equal up to
// the neighbour address, and one path is taken, not both.
TEST(BestPathOrder, LowestNeighbourAddressLastOneBestPath) {
    TestNet net;
    RouteFiles files;
    router_r(net);
    net.external_as("x1", 300);
    for (const std::string subnet : {"10.0.2.", "10.0.1."}) {
        const std::string name = "ge" + subnet.substr(5, 1);
        net.interface("r", name, subnet + "1/30");
        net.interface("x1", name, subnet + "2/30");
        net.link("r", name, "x1", name);
        neighbor(net, "r", subnet + "2", 300);
        neighbor(net, "x1", subnet + "1", 100)["Route File"] = "x1";
    }
    files["x1"] = "#\n" + record(kPrefix, "", "300") + "\n";
    const Result result = run_with_files(net, files, "NeighbourAddress");
    EXPECT_EQ(route_line(result, "r", kPrefix), "203.0.113.0/24 bgp 0 via 10.0.1.2");
    EXPECT_EQ(warnings_text(result), "");
}

} // namespace
} // namespace routesim::test
