// Where the dialects read the same lines differently, and what a router's
// lines come to.
#include "reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import.hpp"

namespace routeconfigs {
namespace {

RouterConfig read(const char* text, Dialect dialect) { return read_router({{"r.conf", text}}, dialect); }

TEST(Recognise, TheDialectFromTheText) {
    EXPECT_EQ(recognise("frr version 9.1\nhostname r1\n"), Dialect::Frr);
    EXPECT_EQ(recognise("interface eth0\n ip address 10.0.0.1/24\n"), Dialect::Frr);
    EXPECT_EQ(recognise("router bgp 1\n neighbor 10.0.0.2 remote-as external\n"), Dialect::Frr);
    EXPECT_EQ(recognise("version 15.5\nhostname r1\ninterface Gi0/0\n ip address 10.0.0.1 255.255.255.0\n"),
              Dialect::Ios);
    EXPECT_EQ(recognise("router bgp 1\n template peer-session S\n exit-peer-session\n"), Dialect::Ios);
    // Arista's EOS writes lengths, but says what it is.
    EXPECT_EQ(recognise("! device: leaf1 (DCS-7050, EOS-4.28)\nhostname leaf1\ninterface Ethernet1\n"
                        " ip address 10.0.0.1/31\n"),
              Dialect::Ios);
    EXPECT_EQ(recognise("s1: r1:r1-eth0(10.0.0.1/24) r2:r2-eth0(10.0.0.2/24)\n"), std::nullopt);
    EXPECT_EQ(recognise(""), std::nullopt);
}

TEST(Reader, AnotherAddressLineAddsInFrrAndReplacesInIos) {
    const char* text = "interface eth0\n ip address 10.0.0.1/24\n ip address 10.0.1.1/24\n"
                       " ip address 10.0.2.1 255.255.255.0 secondary\n";
    const RouterConfig frr = read(text, Dialect::Frr);
    ASSERT_EQ(frr.interfaces.size(), 1u);
    EXPECT_EQ(frr.interfaces[0].addresses.size(), 3u);
    const RouterConfig ios = read(text, Dialect::Ios);
    ASSERT_EQ(ios.interfaces[0].addresses.size(), 2u);
    EXPECT_EQ(routepolicy::dotted(ios.interfaces[0].addresses[0].address), "10.0.1.1");
}

TEST(Reader, EbgpRequiresPolicyByDefaultInFrrOnly) {
    EXPECT_TRUE(read("router bgp 1\n", Dialect::Frr).bgp.ebgp_requires_policy);
    EXPECT_FALSE(read("router bgp 1\n no bgp ebgp-requires-policy\n", Dialect::Frr).bgp.ebgp_requires_policy);
    EXPECT_FALSE(read("router bgp 1\n", Dialect::Ios).bgp.ebgp_requires_policy);
}

TEST(Reader, DefaultInformationMetricWithoutOneGiven) {
    EXPECT_EQ(read("router ospf\n default-information originate\n", Dialect::Frr).ospf.default_metric, 10);
    EXPECT_EQ(read("router ospf\n default-information originate always\n", Dialect::Frr).ospf.default_metric, 1);
    EXPECT_EQ(read("router ospf 1\n default-information originate\n", Dialect::Ios).ospf.default_metric, 1);
    EXPECT_EQ(read("router ospf\n default-information originate metric 7\n", Dialect::Frr).ospf.default_metric, 7);
}

TEST(Reader, MatchCommunityAnyIsNoListName) {
    const RouterConfig router = read("route-map M deny 10\n match community 2 any\n", Dialect::Frr);
    const routepolicy::RouteMapEntry& entry = router.policy.route_maps().at("M")[0];
    EXPECT_THAT(entry.match_communities, ::testing::ElementsAre("2"));
    EXPECT_TRUE(entry.match_communities_any);
}

TEST(Reader, NetworkImportCheckUnlessTurnedOff) {
    EXPECT_TRUE(read("router bgp 1\n", Dialect::Frr).bgp.network_import_check);
    EXPECT_FALSE(read("router bgp 1\n no bgp network import-check\n", Dialect::Frr).bgp.network_import_check);
}

TEST(Reader, ASecondMatchOfAKindReplacesInFrrAndAddsInIos) {
    const char* text = "route-map M permit 10\n match ip address prefix-list A\n match ip address prefix-list B\n";
    EXPECT_THAT(read(text, Dialect::Frr).policy.route_maps().at("M")[0].match_prefix_lists,
                ::testing::ElementsAre("B"));
    EXPECT_THAT(read(text, Dialect::Ios).policy.route_maps().at("M")[0].match_prefix_lists,
                ::testing::ElementsAre("A", "B"));
}

TEST(Reader, EveryLineIsReadSkippedOrUnreadable) {
    const RouterConfig router = read("hostname r1\n"
                                     "!\n"
                                     "! a remark\n"
                                     "interface eth0\n"
                                     " ip address 10.0.0.1/33\n"   // unreadable
                                     " ipv6 address 2001:db8::1/64\n"
                                     " mtu 9000\n"
                                     "router isis CORE\n"
                                     " net 49.0001.0000.0000.0001.00\n"
                                     "router bgp 65001\n"
                                     " neighbor 10.0.0.2 remote-as 65002\n"
                                     " address-family ipv6 unicast\n"
                                     "  neighbor 10.0.0.2 activate\n"
                                     " exit-address-family\n",
                                     Dialect::Frr);
    EXPECT_EQ(router.lines_read, 4u); // hostname, interface, router bgp, neighbor
    ASSERT_EQ(router.unreadable.size(), 1u);
    EXPECT_EQ(router.unreadable[0].at.line, 5u);
    std::vector<std::string> reasons;
    for (const SkippedLine& line : router.skipped) reasons.push_back(std::to_string(line.at.line) + " " + line.reason);
    EXPECT_THAT(reasons, ::testing::ElementsAre("3 comment", "6 another address family", "7 unsupported command",
                                                "8 protocol not simulated", "9 protocol not simulated",
                                                "12 another address family", "13 another address family",
                                                "14 another address family"));
}

TEST(Reader, NeighboursTakeTheirPeerGroupsSettingsAndNeedIpv4Activation) {
    const RouterConfig router = read("router bgp 65001\n"
                                     " no bgp default ipv4-unicast\n"
                                     " neighbor RR peer-group\n"
                                     " neighbor RR remote-as 65001\n"
                                     " neighbor RR update-source Loopback0\n"
                                     " neighbor 10.0.0.3 peer-group RR\n"
                                     " neighbor 10.0.0.3 update-source Loopback1\n"
                                     " neighbor 10.0.0.4 remote-as 65004\n"
                                     " address-family ipv4\n"
                                     "  neighbor RR activate\n"
                                     "  neighbor RR route-reflector-client\n"
                                     " exit-address-family\n",
                                     Dialect::Ios);
    // 10.0.0.4 is never activated for IPv4 unicast.
    ASSERT_EQ(router.bgp.neighbors.size(), 1u);
    ASSERT_EQ(router.skipped.size(), 1u);
    EXPECT_EQ(router.skipped[0].at.line, 8u);
    NeighborSettings settings = router.bgp.neighbors[0].settings;
    for (const PeerGroup& group : router.bgp.peer_groups) settings.inherit(group.settings);
    EXPECT_EQ(settings.remote_as, 65001);
    EXPECT_EQ(settings.update_source, "Loopback1"); // its own wins
    EXPECT_TRUE(settings.route_reflector_client.value_or(false));
}

} // namespace
} // namespace routeconfigs
