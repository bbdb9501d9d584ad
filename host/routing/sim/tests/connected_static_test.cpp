// Directly connected and static routes, and the table's selection by
// administrative distance.
#include <gtest/gtest.h>

#include "sim_fixture.hpp"

namespace routesim::test {
namespace {

// Three addresses on ge0 and lo0 become /30, /24 and /32 routes, and shut ge1 and address-less ge2
// add none, which shows that a secondary address counts like the primary one.
TEST(Connected, EveryActiveAddressGivesItsNetworkShutInterfacesNone) {
    TestNet net;
    net.interface("r1", "ge0", "10.0.0.1/30", {"10.0.1.1/24"});
    net.interface("r1", "ge1", "10.0.2.1/24")["Status"] = "Shutdown";
    // Overwriting the address with "Unassigned" yields no route and, as the last check shows, no
    // warning either.
    net.interface("r1", "ge2", "Unassigned/32")["Address"] = "Unassigned";
    net.loopback("r1", "lo0", "192.0.2.1/32");
    net.interface("r2", "ge0", "10.0.2.2/24");
    net.link("r1", "ge1", "r2", "ge0");
    const Result result = net.run();
    EXPECT_EQ(table_text(result, "r1"), "10.0.0.0/30 direct 0 via 10.0.0.1\n"
                                        "10.0.1.0/24 direct 0 via 10.0.1.1\n"
                                        "192.0.2.1/32 direct 0 via 192.0.2.1\n");
    // The far end of the shut interface's link keeps its own route.
    EXPECT_EQ(table_text(result, "r2"), "10.0.2.0/24 direct 0 via 10.0.2.2\n");
    // The first route listed is connected, and its next hop carries time -1.0, whereas a static
    // route's next hop carries 0.0 (see StaticRoutesTime).
    EXPECT_EQ(router_result(result, "r1").table.routes().begin()->next_hops[0].time, -1.0);
    EXPECT_EQ(warnings_text(result), "");
}

// Only r1 appears in the results, and it is named with the "top." prefix; the bridge and the host
// get no entry.
TEST(Connected, NodesThatAreNoRoutersGetNoTable) {
    TestNet net;
    net.interface("r1", "ge0", "10.0.0.1/24");
    net.bridge("sw");
    net.host("pc", "10.0.0.10/24");
    const Result result = net.run();
    ASSERT_EQ(result.routers.size(), 1u);
    EXPECT_EQ(result.routers[0].name, "top.r1");
}

struct StaticCase {
    const char* name;
    std::vector<std::vector<std::string>> routes; // destination, mask, next hop[, distance]
    // The prefix that route_line looks up; expected is that route's line or "none".
    const char* prefix;
    const char* expected;
    const char* warning; // part of a warning, or ""
};

class StaticRoutes : public testing::TestWithParam<StaticCase> {};

TEST_P(StaticRoutes, Installed) {
    const StaticCase& c = GetParam();
    TestNet net;
    net.interface("r1", "ge0", "10.0.0.1/24");
    net.interface("r1", "ge1", "10.0.1.1/24");
    for (const auto& r : c.routes)
        net.static_route("r1", r[0], r[1], r[2], r.size() > 3 ? std::stoi(r[3]) : 0);
    const Result result = net.run();
    EXPECT_EQ(route_line(result, "r1", c.prefix), c.expected);
    const std::string warnings = warnings_text(result);
    // An empty warning field demands no warnings at all; otherwise the text only has to contain it
    // somewhere.
    if (*c.warning == '\0')
        EXPECT_EQ(warnings, "");
    else
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
}

const StaticCase kStaticCases[] = {
    {"NextHopOnConnectedNetwork",
     {{"172.16.0.0", "255.255.0.0", "10.0.0.2"}},
     "172.16.0.0/16",
     "172.16.0.0/16 static 0 via 10.0.0.2",
     ""},
    {"Unresolvable",
     {{"172.16.0.0", "255.255.0.0", "10.9.9.9"}},
     "172.16.0.0/16",
     "none",
     "static route 172.16.0.0/16 via 10.9.9.9 (\"IP Routing Parameters [0].Static Routing Table [0]\"): the next hop "
     "is unreachable"},
    {"Recursive",
     {{"172.16.0.0", "255.255.0.0", "192.168.5.5"}, {"192.168.5.0", "255.255.255.0", "10.0.0.2"}},
     "172.16.0.0/16",
     "172.16.0.0/16 static 0 via 192.168.5.5",
     ""},
    {"RecursiveThroughTheDefault",
     {{"172.16.0.0", "255.255.0.0", "192.168.5.5"}, {"0.0.0.0", "0.0.0.0", "10.0.0.2"}},
     "172.16.0.0/16",
     "172.16.0.0/16 static 0 via 192.168.5.5",
     ""},
    {"NeverThroughItself",
     {{"172.16.0.0", "255.255.0.0", "172.16.0.1"}},
     "172.16.0.0/16",
     "none",
     "the next hop is unreachable"},
    {"NeverThroughAnotherRouteOfItsPrefix",
     {{"172.16.0.0", "255.255.0.0", "172.16.0.1"}, {"172.16.0.0", "255.255.0.0", "10.0.0.2", "5"}},
     "172.16.0.0/16",
     "172.16.0.0/16 static 0 via 10.0.0.2",
     "172.16.0.0/16 via 172.16.0.1"},
    {"MutuallyDependentNeitherInstalled",
     {{"172.16.0.0", "255.255.0.0", "172.17.0.1"}, {"172.17.0.0", "255.255.0.0", "172.16.0.1"}},
     "172.17.0.0/16",
     "none",
     "the next hop is unreachable"},
    {"Null0AlwaysNextHopZero",
     {{"10.0.0.0", "255.0.0.0", "Null0"}},
     "10.0.0.0/8",
     "10.0.0.0/8 static 0 via 0.0.0.0",
     ""},
    {"EqualDistanceEqualCost",
     {{"172.16.0.0", "255.255.0.0", "10.0.1.2"}, {"172.16.0.0", "255.255.0.0", "10.0.0.2"}},
     "172.16.0.0/16",
     "172.16.0.0/16 static 0 via 10.0.0.2,10.0.1.2",
     ""},
    {"LowerDistanceWins",
     {{"172.16.0.0", "255.255.0.0", "10.0.1.2", "5"}, {"172.16.0.0", "255.255.0.0", "10.0.0.2"}},
     "172.16.0.0/16",
     "172.16.0.0/16 static 0 via 10.0.0.2",
     ""},
    {"FloatingWhenThePreferredDoesNotResolve",
     {{"172.16.0.0", "255.255.0.0", "10.9.9.9"}, {"172.16.0.0", "255.255.0.0", "10.0.1.2", "250"}},
     "172.16.0.0/16",
     "172.16.0.0/16 static 0 via 10.0.1.2",
     "10.9.9.9"},
    {"Distance254Installed",
     {{"172.16.0.0", "255.255.0.0", "10.0.0.2", "254"}},
     "172.16.0.0/16",
     "172.16.0.0/16 static 0 via 10.0.0.2",
     ""},
    {"Distance255NeverInstalled",
     {{"172.16.0.0", "255.255.0.0", "10.0.0.2", "255"}},
     "172.16.0.0/16",
     "none",
     ""},
    {"Distance255DiscardNeverInstalled",
     {{"172.16.0.0", "255.255.0.0", "Null0", "255"}},
     "172.16.0.0/16",
     "none",
     ""},
    {"Distance255DoesNotFloatIn",
     {{"172.16.0.0", "255.255.0.0", "10.9.9.9"}, {"172.16.0.0", "255.255.0.0", "10.0.1.2", "255"}},
     "172.16.0.0/16",
     "none",
     "10.9.9.9"},
    {"ConnectedBeatsStatic",
     {{"10.0.1.0", "255.255.255.0", "10.0.0.2"}},
     "10.0.1.0/24",
     "10.0.1.0/24 direct 0 via 10.0.1.1",
     ""},
    {"MalformedRowReported",
     {{"172.16.0.0", "255.0.255.0", "10.0.0.2"}},
     "172.16.0.0/16",
     "none",
     "is not a destination, mask and next hop"},
};

// Each case's name becomes the test's name, so names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Rules, StaticRoutes, testing::ValuesIn(kStaticCases),
                         [](const testing::TestParamInfo<StaticCase>& info) { return info.param.name; });

TEST(StaticRoutesTime, InPlaceFromTheStart) {
    TestNet net;
    net.interface("r1", "ge0", "10.0.0.1/24");
    net.static_route("r1", "172.16.0.0", "255.255.0.0", "10.0.0.2");
    const Result result = net.run();
    const Route* route =
        router_result(result, "r1").table.find(*std::optional<Prefix>(Prefix::of(0xAC100000, 16)));
    ASSERT_NE(route, nullptr);
    // A static route is present from time 0.0, unlike the -1.0 of connected routes.
    EXPECT_EQ(route->next_hops[0].time, 0.0);
    // A static route belongs to no process, shown by -1.
    EXPECT_EQ(route->process, -1);
}

} // namespace
} // namespace routesim::test
