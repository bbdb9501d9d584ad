// The loop of rounds: settling, the bound on rounds with the prefixes that
// did not settle, the summary and the progress reported.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_fixture.hpp"
#include "xeq_host.h"

namespace routesim::test {
namespace {

void redistribute_static(TestNet& net, const std::string& r) {
    net.ospf_params(r)["Redistribution"] = json::array({{{"Protocol", "Static"}}});
}

// r1 and r2 each hold a floating static route for 10.5.0.0/16 and
// redistribute it into OSPF. Each one's external route displaces the
// other's static route, which then is no longer redistributed: the two
// routers trade the prefix back and forth for ever.
TestNet oscillating() {
    TestNet net;
    net.connect("r1", "r2", "10.0.12.0/30");
    net.interface("r1", "lan", "192.168.1.1/24");
    net.interface("r2", "lan", "192.168.2.1/24");
    for (const char* r : {"r1", "r2"}) {
        net.ospf(r, std::string(r) + (r[1] == '1' ? "-r2" : "-r1"));
        redistribute_static(net, r);
    }
    net.static_route("r1", "10.5.0.0", "255.255.0.0", "192.168.1.2", 200);
    net.static_route("r2", "10.5.0.0", "255.255.0.0", "192.168.2.2", 200);
    return net;
}

Result oscillating_for_at_most(int rounds) {
    Options options;
    options.max_rounds = rounds;
    return oscillating().run(options);
}

// The two tables come back every other round: the run stops the first
// time they do, well before its bound on rounds.
TEST(Rounds, AConfigurationThatComesBackToEarlierTablesStopsThereAndNamesThePrefixes) {
    const Result result = oscillating().run();
    EXPECT_FALSE(result.settled);
    EXPECT_EQ(result.rounds, 4);
    ASSERT_EQ(result.unsettled.size(), 1u);
    EXPECT_EQ(to_string(result.unsettled[0].prefix), "10.5.0.0/16");
    EXPECT_EQ(result.unsettled[0].routers, (std::vector<std::string>{"top.r1", "top.r2"}));
    EXPECT_NE(
        warnings_text(result).find("top.r1: the route to 10.5.0.0/16 does not settle: round 4 came back to "
                                   "the tables of round 2; it still changed at top.r1, top.r2"),
        std::string::npos)
        << warnings_text(result);
}

TEST(Rounds, AConfigurationThatDoesNotSettleStopsAfterTheBoundOnRounds) {
    const Result result = oscillating_for_at_most(3);
    EXPECT_FALSE(result.settled);
    EXPECT_EQ(result.rounds, 3);
    ASSERT_EQ(result.unsettled.size(), 1u);
    EXPECT_NE(
        warnings_text(result).find("top.r1: the route to 10.5.0.0/16 did not settle in 3 rounds; it still "
                                   "changed at top.r1, top.r2"),
        std::string::npos)
        << warnings_text(result);
}

// The first round starts from empty tables: every route it installs is a
// change, reported with each router holding it.
TEST(Rounds, ABoundOfOneRoundNamesEveryRouteOfTheFirstTables) {
    const Result result = oscillating_for_at_most(1);
    EXPECT_FALSE(result.settled);
    EXPECT_EQ(result.rounds, 1);
    std::vector<std::string> unsettled;
    for (const UnsettledPrefix& prefix : result.unsettled) {
        std::string line = to_string(prefix.prefix);
        for (const std::string& router : prefix.routers) line += " " + router;
        unsettled.push_back(line);
    }
    EXPECT_EQ(unsettled, (std::vector<std::string>{"10.0.12.0/30 top.r1 top.r2", "192.168.1.0/24 top.r1",
                                                   "192.168.2.0/24 top.r2"}));
}

TEST(Rounds, ChainsOfDependenciesSettle) {
    // A static route resolved through an OSPF external route of a static
    // route resolved through OSPF: settles after a few rounds.
    TestNet net;
    net.connect("r1", "r2", "10.0.12.0/30");
    net.connect("r2", "r3", "10.0.23.0/30");
    for (const auto& [r, i] : std::vector<std::pair<std::string, std::string>>{
             {"r1", "r1-r2"}, {"r2", "r2-r1"}, {"r2", "r2-r3"}, {"r3", "r3-r2"}})
        net.ospf(r, i);
    net.static_route("r3", "172.16.0.0", "255.255.0.0", "10.0.12.1");
    redistribute_static(net, "r3");
    net.static_route("r1", "192.168.0.0", "255.255.0.0", "172.16.0.1");
    const Result result = net.run();
    EXPECT_TRUE(result.settled);
    EXPECT_TRUE(result.unsettled.empty());
    EXPECT_GE(result.rounds, 4);
    EXPECT_EQ(route_line(result, "r1", "192.168.0.0/16"), "192.168.0.0/16 static 0 via 172.16.0.1");
    EXPECT_EQ(route_line(result, "r1", "172.16.0.0/16"), "172.16.0.0/16 ospf 20 via 10.0.12.2");
}

TEST(Rounds, SummaryCountsAndProgress) {
    TestNet net;
    net.connect("r1", "r2", "10.0.12.0/30");
    net.interface("r2", "lan", "10.2.0.1/24");
    net.ospf("r1", "r1-r2");
    net.ospf("r2", "r2-r1");
    net.ospf("r2", "lan", "0.0.0.0", 0, true);
    net.static_route("r1", "0.0.0.0", "0.0.0.0", "10.0.12.2");
    char error[512] = "";
    const std::string text = net.model_text();
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(text.c_str(), "test", error, sizeof error);
    ASSERT_NE(model, nullptr) << error;
    std::vector<int> done;
    const Result result = simulate(model, {}, [&](std::string_view, int step, int total) {
        EXPECT_LE(step, total);
        done.push_back(step);
    });
    Xeq_Host_Model_Close(model);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), result.rounds);
    EXPECT_EQ(result.summary.at(Protocol::Ospf).adjacencies, 1);
    EXPECT_EQ(result.summary.at(Protocol::Ospf).routes_installed, 1); // r1's route to r2's LAN
    EXPECT_EQ(result.summary.at(Protocol::Direct).routes_installed, 3);
    EXPECT_EQ(result.summary.at(Protocol::Static).routes_installed, 1);
    EXPECT_EQ(result.summary.at(Protocol::Bgp).routes_installed, 0);
}

} // namespace
} // namespace routesim::test
