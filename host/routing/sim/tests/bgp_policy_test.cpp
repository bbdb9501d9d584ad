// Routing policy where BGP speakers apply it, one small network per case:
// prefix lists and route maps per neighbour in and out, on networks and on
// redistribution; what route maps set (local preference, weight, MED, AS
// path, communities) and how the next routers see it; the well-known
// communities; default-originate; "eBGP Requires Policy"; the router's
// default local preference and BGP router ID; the reading of the policy.
#include "bgp_fixture.hpp"
#include "policy_fixture.hpp"

namespace routesim::test {
namespace {

// k counts the router's neighbour rows in the order peer, session or external_peer made them.
json& neighbor_row(TestNet& net, const std::string& router, int k) {
    return bgp_params(net, router)["Neighbor Information"][k];
}

// r1 (AS 100) - r2 (AS 200) on 10.0.12.0/30; r2 announces 172.16.0.0/16
// (a discard route), 172.16.1.0/24 and 172.16.2.0/25 (its LANs).
void three_networks(TestNet& net) {
    bgp_router(net, "r1", 100, "10.255.0.1");
    bgp_router(net, "r2", 200, "10.255.0.2");
    peer(net, "r1", "r2", "10.0.12.0/30");
    net.static_route("r2", "172.16.0.0", "255.255.0.0", "Null0");
    net.interface("r2", "lan1", "172.16.1.1/24");
    net.interface("r2", "lan2", "172.16.2.1/25");
    // The three lengths, /16, /24 and /25, let length bounds in prefix lists pick out each network
    // separately.
    bgp_network(net, "r2", "172.16.0.0", "255.255.0.0");
    bgp_network(net, "r2", "172.16.1.0", "255.255.255.0");
    bgp_network(net, "r2", "172.16.2.0", "255.255.255.128");
}

const char* const kSixteen = "172.16.0.0/16";
const char* const kLan1 = "172.16.1.0/24";
const char* const kLan2 = "172.16.2.0/25";

// What r1 holds of r2's three networks: "" for none, else the MED.
std::vector<Expected> at_r1(const std::string& sixteen, const std::string& lan1, const std::string& lan2) {
    const auto line = [](const char* prefix, const std::string& med) {
        return med.empty() ? std::string("none") : std::string(prefix) + " bgp " + med + " via 10.0.12.2";
    };
    return {{"r1", kSixteen, line(kSixteen, sixteen)},
            {"r1", kLan1, line(kLan1, lan1)},
            {"r1", kLan2, line(kLan2, lan2)}};
}

class BgpPolicy : public testing::TestWithParam<BgpCase> {};
// Every case, whatever its suite, runs through check_bgp_case.
TEST_P(BgpPolicy, Holds) { check_bgp_case(GetParam()); }

// The prefix list, then the route map, in each direction.
const BgpCase kFilterCases[] = {
    {"PrefixListInWithMinimumAndMaximumLength",
     [](TestNet& n, RouteFiles&) {
         three_networks(n);
         policy_list(n, "r1", "Prefix Lists", "P",
                     {entry(5, "Permit",
                            {{"Prefix", "172.16.0.0/16"}, {"Minimum Length", 24}, {"Maximum Length", 24}})});
         neighbor_row(n, "r1", 0)["Prefix List In"] = "P";
     },
     at_r1("", "0", "")},
    {"PrefixListOutFirstMatchingEntryDecides",
     [](TestNet& n, RouteFiles&) {
         three_networks(n);
         // The expected result shows entries are tried by sequence number, not listing order:
         // entry 5 denies the /24 first, entry 10 permits the /16, and the /25 is longer than 24
         // and matches nothing, so it is refused.
         policy_list(n, "r2", "Prefix Lists", "P",
                     {entry(10, "Permit", {{"Prefix", "172.16.0.0/16"}, {"Maximum Length", 24}}),
                      entry(5, "Deny", {{"Prefix", "172.16.1.0/24"}})});
         neighbor_row(n, "r2", 0)["Prefix List Out"] = "P";
     },
     at_r1("0", "", "")},
    {"MinimumLengthAloneReachesThirtyTwo",
     [](TestNet& n, RouteFiles&) {
         three_networks(n);
         // Minimum Length 25 with no maximum admits /25 through /32 under the /16, so only the /25
         // passes.
         policy_list(n, "r1", "Prefix Lists", "P",
                     {entry(5, "Permit", {{"Prefix", "172.16.0.0/16"}, {"Minimum Length", 25}})});
         neighbor_row(n, "r1", 0)["Prefix List In"] = "P";
     },
     at_r1("", "", "0")},
    {"RouteMapFirstMatchingEntryDecides",
     [](TestNet& n, RouteFiles&) {
         three_networks(n);
         policy_list(n, "r1", "Prefix Lists", "LAN1", {entry(5, "Permit", {{"Prefix", "172.16.1.0/24"}})});
         policy_list(n, "r1", "Prefix Lists", "ALL",
                     {entry(5, "Permit", {{"Prefix", "0.0.0.0/0"}, {"Maximum Length", 32}})});
         // Entry 10 denies LAN 1 before entry 20 permits the rest; the local preference 300 it
         // sets does not show in the MED column, which stays 0.
         policy_list(n, "r1", "Route Maps", "IN",
                     {entry(10, "Deny", {{"Match Prefix Lists", "LAN1"}}),
                      entry(20, "Permit", {{"Match Prefix Lists", "ALL"}, {"Set Local Preference", 300}})});
         neighbor_row(n, "r1", 0)["Route Map In"] = "IN";
     },
     at_r1("0", "", "0")},
    {"RouteMapWithoutAMatchingEntryRefuses",
     [](TestNet& n, RouteFiles&) {
         three_networks(n);
         policy_list(n, "r2", "Prefix Lists", "LAN1", {entry(5, "Permit", {{"Prefix", "172.16.1.0/24"}})});
         // Only LAN 1 matches the single entry; the /16 and the /25 match none and are not sent.
         policy_list(n, "r2", "Route Maps", "OUT", {entry(10, "Permit", {{"Match Prefix Lists", "LAN1"}})});
         neighbor_row(n, "r2", 0)["Route Map Out"] = "OUT";
     },
     at_r1("", "0", "")},
    // The prefix list goes first: the route map would let everything in.
    {"PrefixListBeforeRouteMap",
     [](TestNet& n, RouteFiles&) {
         three_networks(n);
         // The prefix list keeps only the /25, and the route map then sets MED 5 on it, giving "5"
         // for that one route.
         policy_list(n, "r1", "Prefix Lists", "LAN2", {entry(5, "Permit", {{"Prefix", "172.16.2.0/25"}})});
         policy_list(n, "r1", "Route Maps", "ANY", {entry(10, "Permit", {{"Set Metric", 5}})});
         neighbor_row(n, "r1", 0)["Prefix List In"] = "LAN2";
         neighbor_row(n, "r1", 0)["Route Map In"] = "ANY";
     },
     at_r1("", "", "5")},
    {"RouteMapNotDefinedRefusesEverything",
     [](TestNet& n, RouteFiles&) {
         three_networks(n);
         // A route map that is not defined refuses every route and is reported.
         neighbor_row(n, "r1", 0)["Route Map In"] = "MISSING";
     },
     at_r1("", "", ""),
     "top.r1: \"BGP Parameters [0].Neighbor Information [0].Route Map In\" is \"MISSING\", a route map "
     "\"Routing Policy\" does not define; it refuses every route"},
    {"PrefixListNotDefinedFiltersNothing",
     [](TestNet& n, RouteFiles&) {
         three_networks(n);
         // A prefix list that is not defined filters nothing, so all three networks still reach r1
         // with a warning.
         neighbor_row(n, "r2", 0)["Prefix List Out"] = "MISSING";
     },
     at_r1("0", "0", "0"),
     "top.r2: \"BGP Parameters [0].Neighbor Information [0].Prefix List Out\" is \"MISSING\", a prefix list "
     "\"Routing Policy\" does not define; it filters nothing"},
    {"AsPathListMatchesThePathReceived",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100);
         // x's two records carry paths 300 64512 and 300 64513; r's row 0 is its session with x.
         external_peer(
             n, f, "x", 300, "", "r", "10.0.1.0/30",
             {record("198.51.100.0/24", "", "300,64512"), record("203.0.113.0/24", "", "300,64513")});
         // "_64512$" matches only the path ending in 64512, which entry 10 denies; entry 20 has no
         // match condition and permits the rest.
         policy_list(n, "r", "AS Path Lists", "PRIVATE",
                     {entry(5, "Permit", {{"Regular Expression", "_64512$"}})});
         policy_list(n, "r", "Route Maps", "IN",
                     {entry(10, "Deny", {{"Match AS Path Lists", "PRIVATE"}}), entry(20, "Permit")});
         neighbor_row(n, "r", 0)["Route Map In"] = "IN";
     },
     {{"r", "198.51.100.0/24", "none"}, {"r", "203.0.113.0/24", "203.0.113.0/24 bgp 0 via 10.0.1.2"}}},
};

// The fourth argument names each instance after its case's name field, so names within a suite
// must be unique and valid test-name characters.
INSTANTIATE_TEST_SUITE_P(Filters, BgpPolicy, testing::ValuesIn(kFilterCases), bgp_case_name);

// r (AS 100) hears 198.51.100.0/24 from x1 (AS 300, path 300) and x2 (AS
// 400, path 400 401): x1's shorter path wins unless policy says otherwise.
void two_announcers(TestNet& net, RouteFiles& files) {
    bgp_router(net, "r", 100, "10.255.0.1");
    external_peer(net, files, "x1", 300, "10.255.0.31", "r", "10.0.1.0/30",
                  {record("198.51.100.0/24", "", "300")});
    external_peer(net, files, "x2", 400, "10.255.0.41", "r", "10.0.2.0/30",
                  {record("198.51.100.0/24", "", "400,401")});
}

// A route map "SET" on r's row k (in), of one permitting entry setting fields.
void set_in(TestNet& net, int k, const std::string& name, json fields) {
    // Each call defines a new route map on r, so two calls in one case must use different names.
    policy_list(net, "r", "Route Maps", name, {entry(10, "Permit", std::move(fields))});
    neighbor_row(net, "r", k)["Route Map In"] = name;
}

const char* const kPrefix = "198.51.100.0/24";

Expected at_r_via(const std::string& line) { return {"r", kPrefix, std::string(kPrefix) + " bgp " + line}; }

const BgpCase kSetCases[] = {
    {"ShorterPathWithoutPolicy",
     [](TestNet& n, RouteFiles& f) { two_announcers(n, f); },
     {at_r_via("0 via 10.0.1.2")}},
    {"LocalPreferenceSetChangesTheBestPath",
     [](TestNet& n, RouteFiles& f) {
         two_announcers(n, f);
         // Local preference 200 on x2's route outweighs x1's one-AS path.
         set_in(n, 1, "PREFER", {{"Set Local Preference", 200}});
     },
     {at_r_via("0 via 10.0.2.2")}},
    {"WeightSetBeatsLocalPreference",
     [](TestNet& n, RouteFiles& f) {
         two_announcers(n, f);
         // Weight 1 on x1's route is compared before x2's local preference 200, so x1 wins again.
         set_in(n, 1, "PREFER", {{"Set Local Preference", 200}});
         set_in(n, 0, "HEAVY", {{"Set Weight", 1}});
     },
     {at_r_via("0 via 10.0.1.2")}},
    {"NeighbourWeightThenTheRouteMapsOwn",
     [](TestNet& n, RouteFiles& f) {
         two_announcers(n, f);
         // The route map's weight 10 replaces x1's neighbour weight 60, leaving x2's 50 the
         // higher, so x2 wins.
         neighbor_row(n, "r", 1)["Weight"] = 50;
         neighbor_row(n, "r", 0)["Weight"] = 60;
         set_in(n, 0, "LIGHT", {{"Set Weight", 10}});
     },
     {at_r_via("0 via 10.0.2.2")}},
    {"MedSetInboundIsTheMetric",
     [](TestNet& n, RouteFiles& f) {
         two_announcers(n, f);
         // The inbound MED 42 appears as the metric; x1 still wins on path length.
         set_in(n, 0, "MED", {{"Set Metric", 42}});
     },
     {at_r_via("42 via 10.0.1.2")}},
    // x1's path is 300 100 100: three ASes against x2's two.
    {"PrependInboundLengthensThePath",
     [](TestNet& n, RouteFiles& f) {
         two_announcers(n, f);
         // Prepending two ASes lengthens only x1's path, so x2's becomes the shorter.
         set_in(n, 0, "LONGER", {{"Set AS Path Prepend", "100 100"}});
     },
     {at_r_via("0 via 10.0.2.2")}},
    // r's own default local preference (50) goes to routes from external
    // neighbours; r2 (AS 100, default) hands its external route to r with
    // its own 100, which then wins over x1's.
    {"DefaultLocalPreferenceOnExternalRoutes",
     [](TestNet& n, RouteFiles& f) {
         two_announcers(n, f);
         // Local preference 50 goes to r's routes from x1 and x2.
         bgp_params(n, "r")["Default Local Preference"] = 50;
         bgp_router(n, "r2", 100, "10.255.0.2");
         // x3's path has three ASes, longer than both x1's and x2's.
         external_peer(n, f, "x3", 500, "10.255.0.51", "r2", "10.0.3.0/30",
                       {record("198.51.100.0/24", "", "500,501,502")});
         auto rows = peer(n, "r", "r2", "10.0.99.0/30");
         (*rows.second)["Next Hop Self"] = true;
     },
     {at_r_via("0 via 10.0.99.2")}},
    // x1 and x2 tie to the router IDs: x2's BGP router ID is the lower.
    {"BgpRouterIdBreaksTheTie",
     [](TestNet& n, RouteFiles& f) {
         bgp_router(n, "r", 100, "10.255.0.1");
         external_peer(n, f, "x1", 300, "10.255.0.31", "r", "10.0.1.0/30",
                       {record("198.51.100.0/24", "", "300")});
         external_peer(n, f, "x2", 400, "10.255.0.41", "r", "10.0.2.0/30",
                       {record("198.51.100.0/24", "", "400")});
         bgp_params(n, "x2")["Router ID"] = "10.255.0.9";
     },
     {at_r_via("0 via 10.0.2.2")}},
};

INSTANTIATE_TEST_SUITE_P(Sets, BgpPolicy, testing::ValuesIn(kSetCases), bgp_case_name);

// r1 (AS 100) announces 172.16.1.0/24 and 172.16.2.0/24 to r2 (AS 200),
// which peers internally with r3 (AS 200, next hop self) and externally
// with r4 (AS 400).
void four_routers(TestNet& net) {
    bgp_router(net, "r1", 100, "10.255.0.1");
    bgp_router(net, "r2", 200, "10.255.0.2");
    bgp_router(net, "r3", 200, "10.255.0.3");
    bgp_router(net, "r4", 400, "10.255.0.4");
    net.interface("r1", "lan1", "172.16.1.1/24");
    net.interface("r1", "lan2", "172.16.2.1/24");
    bgp_network(net, "r1", "172.16.1.0", "255.255.255.0");
    bgp_network(net, "r1", "172.16.2.0", "255.255.255.0");
    // r2's rows come out as 0 for r1, 1 for r3 and 2 for r4; r3's row 0 is r2.
    peer(net, "r1", "r2", "10.0.12.0/30");
    (*peer(net, "r2", "r3", "10.0.23.0/30").first)["Next Hop Self"] = true;
    peer(net, "r2", "r4", "10.0.24.0/30");
}

// r2 tags what r1 sends with communities (in).
void tag_at_r2(TestNet& net, const std::string& communities) {
    // Binds TAG to r2's row 0, so only what r1 sends is tagged; Set Community here replaces, not
    // adds.
    policy_list(net, "r2", "Route Maps", "TAG", {entry(10, "Permit", {{"Set Community", communities}})});
    neighbor_row(net, "r2", 0)["Route Map In"] = "TAG";
}

// Routers r2, r3, r4 hold 172.16.1.0/24 or not.
std::vector<Expected> lan1_at(bool r2, bool r3, bool r4) {
    return {{"r2", kLan1, r2 ? "172.16.1.0/24 bgp 0 via 10.0.12.1" : "none"},
            {"r3", kLan1, r3 ? "172.16.1.0/24 bgp 0 via 10.0.23.1" : "none"},
            {"r4", kLan1, r4 ? "172.16.1.0/24 bgp 0 via 10.0.24.1" : "none"}};
}

void communities_at_r5(TestNet& net, bool additive) {
    four_routers(net);
    // r2 tags LAN 1 with 200:5 as it comes in from r1.
    tag_at_r2(net, "200:5");
    json set = {{"Set Community", "200:7"}};
    if (additive) set["Set Community Additive"] = true;
    // Set Community Additive is written only when asked for, so the false case replaces r2's 200:5
    // with 200:7.
    policy_list(net, "r3", "Route Maps", "OUT", {entry(10, "Permit", set)});
    bgp_router(net, "r5", 500);
    peer(net, "r3", "r5", "10.0.35.0/30");
    // r3's row 0 is r2 and row 1 is r5, so OUT applies only towards r5.
    neighbor_row(net, "r3", 1)["Route Map Out"] = "OUT";
    policy_list(net, "r5", "Community Lists", "BOTH", {entry(5, "Permit", {{"Communities", "200:7 200:5"}})});
    policy_list(net, "r5", "Community Lists", "SEVEN", {entry(5, "Permit", {{"Communities", "200:7"}})});
    // The expected MEDs show BOTH needs both communities: the additive route carries 200:7 and
    // 200:5 and gets 57, while the replaced one carries only 200:7, misses BOTH and gets 7 from
    // SEVEN.
    policy_list(net, "r5", "Route Maps", "IN",
                {entry(10, "Permit", {{"Match Community Lists", "BOTH"}, {"Set Metric", 57}}),
                 entry(20, "Permit", {{"Match Community Lists", "SEVEN"}, {"Set Metric", 7}})});
    neighbor_row(net, "r5", 0)["Route Map In"] = "IN";
}

const BgpCase kCommunityCases[] = {
    {"UntaggedGoesEverywhere", [](TestNet& n, RouteFiles&) { four_routers(n); }, lan1_at(true, true, true)},
    {"NoExportStaysInTheAs",
     [](TestNet& n, RouteFiles&) {
         four_routers(n);
         // no-export stops r2 passing the route to r4 in AS 400, while r3 in AS 200 still gets it.
         tag_at_r2(n, "no-export");
     },
     lan1_at(true, true, false)},
    {"LocalAsStaysInTheAsWithoutConfederations",
     [](TestNet& n, RouteFiles&) {
         four_routers(n);
         // local-AS keeps the route within AS 200 just as no-export does; the extra 200:1 does not
         // change that.
         tag_at_r2(n, "local-AS 200:1");
     },
     lan1_at(true, true, false)},
    {"NoAdvertiseGoesToNoPeer",
     [](TestNet& n, RouteFiles&) {
         four_routers(n);
         // no-advertise keeps the route at r2, sent to neither r3 nor r4.
         tag_at_r2(n, "no-advertise");
     },
     lan1_at(true, false, false)},
    // The filter looks at the path held, before the route map out: r1 tags
    // its own route no-export on the way to r2, and it still goes to r2.
    {"NoExportSetOutboundStillSentOverThatSession",
     [](TestNet& n, RouteFiles&) {
         four_routers(n);
         // r1 tags the route only as it leaves; r2 gets it, passes it to r3 and withholds it from
         // r4.
         policy_list(n, "r1", "Route Maps", "TAG", {entry(10, "Permit", {{"Set Community", "no-export"}})});
         neighbor_row(n, "r1", 0)["Route Map Out"] = "TAG";
     },
     lan1_at(true, true, false)},
    // r1 tags LAN 1 with 100:1 as it sends it; the community crosses r2
    // (external and internal sessions) and r3 and r4 refuse it by it,
    // taking LAN 2.
    {"CommunityTaggedAtOneRouterMatchedAtAnother",
     [](TestNet& n, RouteFiles&) {
         four_routers(n);
         policy_list(n, "r1", "Prefix Lists", "LAN1", {entry(5, "Permit", {{"Prefix", "172.16.1.0/24"}})});
         // Entry 20 has no match and permits the rest untagged, so only LAN 1 carries 100:1.
         policy_list(n, "r1", "Route Maps", "TAG",
                     {entry(10, "Permit", {{"Match Prefix Lists", "LAN1"}, {"Set Community", "100:1"}}),
                      entry(20, "Permit")});
         neighbor_row(n, "r1", 0)["Route Map Out"] = "TAG";
         // Both r3 and r4 have r2 as row 0, so the deny applies to what each hears from r2.
         for (const std::string r : {"r3", "r4"}) {
             policy_list(n, r, "Community Lists", "FROM-100",
                         {entry(5, "Permit", {{"Communities", "100:1"}})});
             policy_list(n, r, "Route Maps", "IN",
                         {entry(10, "Deny", {{"Match Community Lists", "FROM-100"}}), entry(20, "Permit")});
             neighbor_row(n, r, 0)["Route Map In"] = "IN";
         }
     },
     {{"r2", kLan1, "172.16.1.0/24 bgp 0 via 10.0.12.1"},
      {"r3", kLan1, "none"},
      {"r4", kLan1, "none"},
      {"r3", "172.16.2.0/24", "172.16.2.0/24 bgp 0 via 10.0.23.1"},
      {"r4", "172.16.2.0/24", "172.16.2.0/24 bgp 0 via 10.0.24.1"}}},
    // r2 tags 200:5; r3 sets 200:7 towards r5 (AS 500), replacing it, or
    // with additive adding to it: r5 tells them apart by the MED it gives.
    {"CommunitySetReplaces",
     [](TestNet& n, RouteFiles&) { communities_at_r5(n, false); },
     {{"r5", kLan1, "172.16.1.0/24 bgp 7 via 10.0.35.1"}}},
    {"CommunitySetAdditiveAdds",
     [](TestNet& n, RouteFiles&) { communities_at_r5(n, true); },
     {{"r5", kLan1, "172.16.1.0/24 bgp 57 via 10.0.35.1"}}},
};

INSTANTIATE_TEST_SUITE_P(Communities, BgpPolicy, testing::ValuesIn(kCommunityCases), bgp_case_name);

// r1 (AS 100) reaches r3 (AS 300) directly and through r2 (AS 200); r1
// announces its LAN 172.16.1.0/24.
void triangle(TestNet& net) {
    bgp_router(net, "r1", 100, "10.255.0.1");
    bgp_router(net, "r2", 200, "10.255.0.2");
    bgp_router(net, "r3", 300, "10.255.0.3");
    net.interface("r1", "lan1", "172.16.1.1/24");
    bgp_network(net, "r1", "172.16.1.0", "255.255.255.0");
    peer(net, "r1", "r2", "10.0.12.0/30"); // r1's row 0
    peer(net, "r1", "r3", "10.0.13.0/30"); // r1's row 1
    peer(net, "r2", "r3", "10.0.23.0/30");
}

// k 0 is r1's session with r2 and k 1 its session with r3.
void prepend_out(TestNet& net, int k, const std::string& ases) {
    policy_list(net, "r1", "Route Maps", "PREPEND", {entry(10, "Permit", {{"Set AS Path Prepend", ases}})});
    neighbor_row(net, "r1", k)["Route Map Out"] = "PREPEND";
}

const BgpCase kPrependCases[] = {
    {"DirectPathWithoutPolicy",
     [](TestNet& n, RouteFiles&) { triangle(n); },
     {{"r3", kLan1, "172.16.1.0/24 bgp 0 via 10.0.13.1"}}},
    {"PrependOutChangesTheChoiceAtAThirdRouter",
     [](TestNet& n, RouteFiles&) {
         triangle(n);
         prepend_out(n, 1, "100 100");
     },
     {{"r3", kLan1, "172.16.1.0/24 bgp 0 via 10.0.23.1"}}},
    // The ASes prepended come behind the sender's own: r2 accepts only
    // paths starting "100 65001".
    {"PrependedAsesFollowTheSendersOwn",
     [](TestNet& n, RouteFiles&) {
         triangle(n);
         prepend_out(n, 0, "65001");
         // The regular expression is anchored at both ends, so only the exact path 100 65001
         // matches, and r2 keeps the route only if the prepended AS comes after r1's own.
         policy_list(n, "r2", "AS Path Lists", "ORDER",
                     {entry(5, "Permit", {{"Regular Expression", "^100 65001$"}})});
         policy_list(n, "r2", "Route Maps", "IN", {entry(10, "Permit", {{"Match AS Path Lists", "ORDER"}})});
         neighbor_row(n, "r2", 0)["Route Map In"] = "IN";
     },
     {{"r2", kLan1, "172.16.1.0/24 bgp 0 via 10.0.12.1"}}},
    // r1 prepends r3's AS towards r2: r3, refusing r1's direct path, sees
    // itself in the path r2 passes on and drops it.
    {"PrependedAsOfTheReceiverIsALoop",
     [](TestNet& n, RouteFiles&) {
         triangle(n);
         // r2 receives 100 300 and passes 200 100 300 to r3, which finds its own AS in it.
         prepend_out(n, 0, "300");
         policy_list(n, "r3", "Route Maps", "NONE", {entry(10, "Deny")});
         neighbor_row(n, "r3", 0)["Route Map In"] = "NONE"; // r1's direct path
     },
     {{"r2", kLan1, "172.16.1.0/24 bgp 0 via 10.0.12.1"}, {"r3", kLan1, "none"}}},
    // A MED set by the route map out goes to the external neighbour, even
    // on a route the sender did not originate (r2 passes on r1's LAN).
    {"MedSetOutboundIsSent",
     [](TestNet& n, RouteFiles&) {
         triangle(n);
         // r2's row 1 is r3, so MED 30 goes on what r2 sends r3.
         policy_list(n, "r2", "Route Maps", "MED", {entry(10, "Permit", {{"Set Metric", 30}})});
         neighbor_row(n, "r2", 1)["Route Map Out"] = "MED";
         // r3's row 1 is r2; local preference 200 there makes r3 take r2's path over r1's direct
         // one, showing the MED.
         policy_list(n, "r3", "Route Maps", "PREFER", {entry(10, "Permit", {{"Set Local Preference", 200}})});
         neighbor_row(n, "r3", 1)["Route Map In"] = "PREFER";
     },
     {{"r3", kLan1, "172.16.1.0/24 bgp 30 via 10.0.23.1"}}},
};

INSTANTIATE_TEST_SUITE_P(AsPathAndMed, BgpPolicy, testing::ValuesIn(kPrependCases), bgp_case_name);

// r2 (AS 200) with a static route 10.2.0.0/16 and its LAN 172.16.2.0/24
// redistributed, and a network 172.16.9.0/24 (discard route), towards r1
// (AS 100).
void originating(TestNet& net) {
    bgp_router(net, "r1", 100);
    bgp_router(net, "r2", 200);
    peer(net, "r1", "r2", "10.0.12.0/30");
    net.interface("r2", "lan", "172.16.2.1/24");
    net.static_route("r2", "10.2.0.0", "255.255.0.0", "Null0");
    net.static_route("r2", "172.16.9.0", "255.255.255.0", "Null0");
    bgp_network(net, "r2", "172.16.9.0", "255.255.255.0");
}

json& redistribution_row(TestNet& net, const std::string& router, const std::string& protocol) {
    // bgp_redistribute replaces the protocol's entry, so fields must be set on the row this
    // returns after the last call for that protocol.
    bgp_redistribute(net, router, protocol);
    return bgp_params(net, router)["Redistribution"][0]["Routing Protocols"][0][protocol][0];
}

const BgpCase kOriginationCases[] = {
    {"RedistributionMetricIsTheMed",
     [](TestNet& n, RouteFiles&) {
         originating(n);
         // The redistribution row's metric 12 becomes the MED r1 sees.
         redistribution_row(n, "r2", "Static")["Metric"] = 12;
     },
     {{"r1", "10.2.0.0/16", "10.2.0.0/16 bgp 12 via 10.0.12.2"}}},
    {"RedistributionRouteMapFiltersAndSets",
     [](TestNet& n, RouteFiles&) {
         originating(n);
         policy_list(n, "r2", "Prefix Lists", "TEN",
                     {entry(5, "Permit", {{"Prefix", "10.0.0.0/8"}, {"Maximum Length", 16}})});
         policy_list(n, "r2", "Route Maps", "STATIC",
                     {entry(10, "Permit", {{"Match Prefix Lists", "TEN"}, {"Set Metric", 44}})});
         json& row = redistribution_row(n, "r2", "Static");
         row["Metric"] = 12;
         row["Route Map"] = "STATIC";
         redistribution_row(n, "r2", "Directly Connected")["Route Map"] = "STATIC";
     },
     {{"r1", "10.2.0.0/16", "10.2.0.0/16 bgp 44 via 10.0.12.2"},
      {"r1", "172.16.9.0/24", "172.16.9.0/24 bgp 0 via 10.0.12.2"},
      {"r1", "172.16.2.0/24", "none"}}},
    {"NetworkRouteMapSets",
     [](TestNet& n, RouteFiles&) {
         originating(n);
         policy_list(n, "r2", "Route Maps", "NET", {entry(10, "Permit", {{"Set Metric", 9}})});
         bgp_params(n, "r2")["Networks"][0]["Route Map"] = "NET";
     },
     {{"r1", "172.16.9.0/24", "172.16.9.0/24 bgp 9 via 10.0.12.2"}}},
    {"NetworkWithoutImportCheckAnnouncedWithoutItsRoute",
     [](TestNet& n, RouteFiles&) {
         originating(n);
         bgp_network(n, "r2", "192.0.2.0", "255.255.255.0");
         bgp_params(n, "r2")["Network Import Check"] = false;
     },
     {{"r1", "192.0.2.0/24", "192.0.2.0/24 bgp 0 via 10.0.12.2"}, {"r2", "192.0.2.0/24", "none"}}},
    {"NetworkRouteMapRefuses",
     [](TestNet& n, RouteFiles&) {
         originating(n);
         // An entry without a match denies every route, so the network is not announced.
         policy_list(n, "r2", "Route Maps", "NET", {entry(10, "Deny")});
         bgp_params(n, "r2")["Networks"][0]["Route Map"] = "NET";
     },
     {{"r1", "172.16.9.0/24", "none"}}},
};

INSTANTIATE_TEST_SUITE_P(Origination, BgpPolicy, testing::ValuesIn(kOriginationCases), bgp_case_name);

// r2 sends r1 a default route ("Default Originate" on its row).
void default_to_r1(TestNet& net) {
    originating(net);
    // r2's row 0 is its session with r1.
    neighbor_row(net, "r2", 0)["Default Originate"] = true;
}

const char* const kDefault = "0.0.0.0/0";

const BgpCase kDefaultOriginateCases[] = {
    {"SentWithoutADefaultInTheTable",
     [](TestNet& n, RouteFiles&) { default_to_r1(n); },
     {{"r1", kDefault, "0.0.0.0/0 bgp 0 via 10.0.12.2"}, {"r2", kDefault, "none"}}},
    // The route map's match looks at r2's paths (its network 172.16.9.0/24
    // here); its sets go to the default.
    {"RouteMapConditionMetSetsTheDefault",
     [](TestNet& n, RouteFiles&) {
         default_to_r1(n);
         policy_list(n, "r2", "Prefix Lists", "NINE", {entry(5, "Permit", {{"Prefix", "172.16.9.0/24"}})});
         policy_list(n, "r2", "Route Maps", "IF-NINE",
                     {entry(10, "Permit", {{"Match Prefix Lists", "NINE"}, {"Set Metric", 123}})});
         neighbor_row(n, "r2", 0)["Default Originate Route Map"] = "IF-NINE";
     },
     {{"r1", kDefault, "0.0.0.0/0 bgp 123 via 10.0.12.2"}}},
    {"RouteMapConditionNotMet",
     [](TestNet& n, RouteFiles&) {
         default_to_r1(n);
         policy_list(n, "r2", "Prefix Lists", "OTHER", {entry(5, "Permit", {{"Prefix", "192.0.2.0/24"}})});
         policy_list(n, "r2", "Route Maps", "IF-OTHER",
                     {entry(10, "Permit", {{"Match Prefix Lists", "OTHER"}})});
         neighbor_row(n, "r2", 0)["Default Originate Route Map"] = "IF-OTHER";
     },
     {{"r1", kDefault, "none"}}},
    // The condition is a path r2 learns from r3: the default follows it.
    {"ConditionOnALearnedPath",
     [](TestNet& n, RouteFiles&) {
         default_to_r1(n);
         bgp_router(n, "r3", 300);
         peer(n, "r2", "r3", "10.0.23.0/30");
         n.interface("r3", "lan", "192.0.2.1/24");
         bgp_network(n, "r3", "192.0.2.0", "255.255.255.0");
         policy_list(n, "r2", "Prefix Lists", "OTHER", {entry(5, "Permit", {{"Prefix", "192.0.2.0/24"}})});
         policy_list(n, "r2", "Route Maps", "IF-OTHER",
                     {entry(10, "Permit", {{"Match Prefix Lists", "OTHER"}})});
         neighbor_row(n, "r2", 0)["Default Originate Route Map"] = "IF-OTHER";
     },
     {{"r1", kDefault, "0.0.0.0/0 bgp 0 via 10.0.12.2"}}},
    // r2 holds a default route from r3 too: r1 gets the one r2 originates
    // (no MED), not r3's (MED 5 through r2's route map out).
    {"OriginatedDefaultReplacesTheLearnedOne",
     [](TestNet& n, RouteFiles&) {
         default_to_r1(n);
         bgp_router(n, "r3", 300);
         peer(n, "r2", "r3", "10.0.23.0/30");
         // r3 announces a default from a discard route, so r2 holds one learned via 10.0.23.2.
         n.static_route("r3", "0.0.0.0", "0.0.0.0", "Null0");
         bgp_network(n, "r3", "0.0.0.0", "0.0.0.0");
         // MED 5 applies to everything r2 sends r1, so r1's MED 0 marks the default r2 originated.
         policy_list(n, "r2", "Route Maps", "MED", {entry(10, "Permit", {{"Set Metric", 5}})});
         neighbor_row(n, "r2", 0)["Route Map Out"] = "MED";
     },
     {{"r1", kDefault, "0.0.0.0/0 bgp 0 via 10.0.12.2"}, {"r2", kDefault, "0.0.0.0/0 bgp 0 via 10.0.23.2"}}},
};

INSTANTIATE_TEST_SUITE_P(DefaultOriginate, BgpPolicy, testing::ValuesIn(kDefaultOriginateCases),
                         bgp_case_name);

// r2 requires policy on its external sessions (r1, AS 100) but not on its
// internal one (r3, AS 200); r1 and r3 each announce a LAN.
void requiring(TestNet& net) {
    bgp_router(net, "r1", 100);
    bgp_router(net, "r2", 200);
    bgp_router(net, "r3", 200);
    peer(net, "r1", "r2", "10.0.12.0/30");
    // r2's rows are 0 for r1 and 1 for r3; Next Hop Self on both ends makes each learn the other's
    // LAN via the session address.
    auto internal = peer(net, "r2", "r3", "10.0.23.0/30");
    (*internal.first)["Next Hop Self"] = true;
    (*internal.second)["Next Hop Self"] = true;
    net.interface("r1", "lan", "172.16.1.1/24");
    bgp_network(net, "r1", "172.16.1.0", "255.255.255.0");
    net.interface("r3", "lan", "172.16.3.1/24");
    bgp_network(net, "r3", "172.16.3.0", "255.255.255.0");
    bgp_params(net, "r2")["eBGP Requires Policy"] = true;
}

std::vector<Expected> required(bool r2_learns, bool r1_learns) {
    // r2 learns r3's LAN over the internal session in every case, policy or not.
    return {{"r2", kLan1, r2_learns ? "172.16.1.0/24 bgp 0 via 10.0.12.1" : "none"},
            {"r1", "172.16.3.0/24", r1_learns ? "172.16.3.0/24 bgp 0 via 10.0.12.2" : "none"},
            {"r2", "172.16.3.0/24", "172.16.3.0/24 bgp 0 via 10.0.23.2"}};
}

const BgpCase kRequiresPolicyCases[] = {
    {"NoPolicyNothingExchangedExternally", [](TestNet& n, RouteFiles&) { requiring(n); },
     required(false, false)},
    {"InboundPolicyOnlyRoutesComeIn",
     [](TestNet& n, RouteFiles&) {
         requiring(n);
         // A route map in on r1's row admits routes from r1 only; with no outbound policy, nothing
         // goes to r1.
         policy_list(n, "r2", "Route Maps", "ALL", {entry(10, "Permit")});
         neighbor_row(n, "r2", 0)["Route Map In"] = "ALL";
     },
     required(true, false)},
    {"OutboundPrefixListCounts",
     [](TestNet& n, RouteFiles&) {
         requiring(n);
         // A prefix list out counts as outbound policy, so r3's LAN reaches r1, but nothing comes
         // in from r1.
         policy_list(n, "r2", "Prefix Lists", "ANY",
                     {entry(5, "Permit", {{"Prefix", "0.0.0.0/0"}, {"Maximum Length", 32}})});
         neighbor_row(n, "r2", 0)["Prefix List Out"] = "ANY";
     },
     required(false, true)},
    {"OffAsModelsWithoutIt",
     [](TestNet& n, RouteFiles&) {
         requiring(n);
         // Removing the key leaves r2 with no policy requirement, so both directions work without
         // policy.
         bgp_params(n, "r2").erase("eBGP Requires Policy");
     },
     required(true, true)},
};

INSTANTIATE_TEST_SUITE_P(EbgpRequiresPolicy, BgpPolicy, testing::ValuesIn(kRequiresPolicyCases),
                         bgp_case_name);

// Entries that cannot be used are named and left out; the lists decide
// without them.
TEST(RoutingPolicyReading, UnusableEntriesReportedAndLeftOut) {
    TestNet net;
    three_networks(net);
    policy_list(net, "r1", "Prefix Lists", "P",
                {entry(5, "Deny", {{"Prefix", "172.16.1.0"}}),
                 entry(6, "Allow", {{"Prefix", "172.16.1.0/24"}}),
                 entry(7, "Deny", {{"Prefix", "172.16.2.0/25"}, {"Maximum Length", 33}}),
                 entry(10, "Permit", {{"Prefix", "172.16.0.0/16"}, {"Maximum Length", 25}})});
    policy_list(net, "r1", "AS Path Lists", "A", {entry(5, "Permit", {{"Regular Expression", "(200"}})});
    policy_list(net, "r1", "Community Lists", "C", {entry(5, "Permit", {{"Communities", "65536:1"}})});
    // The entry with only an Action draws no warning; entry [2] names C, which is reported as
    // undefined once its only entry is dropped.
    policy_list(net, "r1", "Route Maps", "M",
                {entry(5, "Permit", {{"Set AS Path Prepend", "100 x"}}), json{{"Action", "Permit"}},
                 entry(20, "Deny", {{"Match Community Lists", "C"}})});
    neighbor_row(net, "r1", 0)["Prefix List In"] = "P";
    neighbor_row(net, "r1", 0)["Route Map In"] = "M";
    // Run without route-file directories, since this network has no external peers.
    const Result result = net.run();
    for (const Expected& e : at_r1("0", "0", "0"))
        EXPECT_EQ(route_line(result, e.router, e.prefix), e.line) << e.prefix;
    // The exact comparison fixes both the wording and the order of the warnings, one per line.
    const std::string p = "top.r1: \"Routing Policy [0].";
    EXPECT_EQ(
        warnings_text(result),
        p +
            "Prefix Lists [0].Entries [0].Prefix\" is \"172.16.1.0\", not a prefix \"a.b.c.d/n\"; the entry is "
            "left out\n" +
            p +
            "Prefix Lists [0].Entries [1].Action\" is \"Allow\", neither \"Permit\" nor \"Deny\"; the entry "
            "is left out\n" +
            p +
            "Prefix Lists [0].Entries [2].Maximum Length\" is 33, outside 0..32; the entry is left out\n" +
            p +
            "AS Path Lists [0].Entries [0].Regular Expression\" is \"(200\", not a regular expression; the "
            "entry is left out\n" +
            p +
            "Community Lists [0].Entries [0].Communities\" is \"65536:1\", not a list of communities; the "
            "entry is left out\n" +
            p +
            "Route Maps [0].Entries [0].Set AS Path Prepend\" is \"100 x\", not a list of AS numbers; the "
            "entry is left out\n" +
            p +
            "Route Maps [0].Entries [2].Match Community Lists\" names \"C\", which \"Routing Policy\" does not "
            "define; it matches nothing\n");
}

// Settings that cannot be used are named, and the simulation goes on as if
// they were not written.
TEST(RoutingPolicyReading, UnusableBgpSettingsReported) {
    TestNet net;
    three_networks(net);
    // Each of these settings is out of range or unreadable; the routes still arrive unchanged, and
    // no default reaches r2 because Default Originate is not set.
    neighbor_row(net, "r1", 0)["Weight"] = 70000;
    neighbor_row(net, "r1", 0)["Default Originate Route Map"] = "NONE";
    bgp_params(net, "r1")["Router ID"] = "ten";
    bgp_params(net, "r1")["Default Local Preference"] = -1;
    policy_list(net, "r1", "Route Maps", "NONE", {entry(10, "Permit")});
    const Result result = net.run();
    for (const Expected& e : at_r1("0", "0", "0"))
        EXPECT_EQ(route_line(result, e.router, e.prefix), e.line) << e.prefix;
    EXPECT_EQ(route_line(result, "r2", "0.0.0.0/0"), "none");
    const std::string p = "top.r1: \"BGP Parameters [0].";
    EXPECT_EQ(
        warnings_text(result),
        p + "Neighbor Information [0].Weight\" is 70000, outside 0..65535; it is not used\n" + p +
            "Neighbor Information [0].Default Originate Route Map\" is set without \"Default Originate\"; no "
            "default route is sent\n" +
            p + "Default Local Preference\" is -1, outside 0..2147483647; it is not used\n" + p +
            "Router ID\" is \"ten\", not a dotted address; the router's is used\n");
}

} // namespace
} // namespace routesim::test
