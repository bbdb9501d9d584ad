// Where the dialects read the same lines differently, and what a router's
// lines come to.
#include "reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import.hpp"

namespace routeconfigs {
namespace {

// Every test reads one file, "r.conf", from the given text, so the at.line values counted below
// are that text's lines, counting from 1.
RouterConfig read(const char* text, Dialect dialect) { return read_router({{"r.conf", text}}, dialect); }

// The expectations fix the cues: a "frr version" line, slash lengths on addresses and "remote-as
// external" mean FRR, while dotted masks, "template peer-session" and an EOS device header mean
// IOS. A line with no configuration command, or empty text, gives no dialect.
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

// FRR keeps all three addresses. In IOS the second primary address replaces the first and the
// secondary one is added, so two remain and the first is 10.0.1.1.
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

// In FRR the flag is on until "no bgp ebgp-requires-policy" clears it; an IOS router never sets
// it.
TEST(Reader, EbgpRequiresPolicyByDefaultInFrrOnly) {
    EXPECT_TRUE(read("router bgp 1\n", Dialect::Frr).bgp.ebgp_requires_policy);
    EXPECT_FALSE(read("router bgp 1\n no bgp ebgp-requires-policy\n", Dialect::Frr).bgp.ebgp_requires_policy);
    EXPECT_FALSE(read("router bgp 1\n", Dialect::Ios).bgp.ebgp_requires_policy);
}

// Without a metric, FRR gives 10, but 1 with "always"; IOS gives 1; an explicit metric is kept as
// given.
TEST(Reader, DefaultInformationMetricWithoutOneGiven) {
    EXPECT_EQ(read("router ospf\n default-information originate\n", Dialect::Frr).ospf.default_metric, 10);
    EXPECT_EQ(read("router ospf\n default-information originate always\n", Dialect::Frr).ospf.default_metric,
              1);
    EXPECT_EQ(read("router ospf 1\n default-information originate\n", Dialect::Ios).ospf.default_metric, 1);
    EXPECT_EQ(
        read("router ospf\n default-information originate metric 7\n", Dialect::Frr).ospf.default_metric, 7);
}

// "any" is read as a flag on the entry, not as a second list name, so only "2" is matched against.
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

// FRR keeps only the last prefix-list of a match line of one kind; IOS adds each one in turn.
TEST(Reader, ASecondMatchOfAKindReplacesInFrrAndAddsInIos) {
    const char* text =
        "route-map M permit 10\n match ip address prefix-list A\n match ip address prefix-list B\n";
    EXPECT_THAT(read(text, Dialect::Frr).policy.route_maps().at("M")[0].match_prefix_lists,
                ::testing::ElementsAre("B"));
    EXPECT_THAT(read(text, Dialect::Ios).policy.route_maps().at("M")[0].match_prefix_lists,
                ::testing::ElementsAre("A", "B"));
}

// The hostname, interface, router bgp and neighbor lines are counted as read. The length 33 on the
// fifth line, beyond IPv4's 32, makes it unreadable. The remark is skipped as a comment, but the
// bare "!" is in none of the three lists. The IPv6 address, the address-family block down to its
// exit line, the mtu and the IS-IS lines are skipped, each with the reason it gets.
TEST(Reader, EveryLineIsReadSkippedOrUnreadable) {
    const RouterConfig router = read("hostname r1\n"
                                     "!\n"
                                     "! a remark\n"
                                     "interface eth0\n"
                                     " ip address 10.0.0.1/33\n" // unreadable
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
    for (const SkippedLine& line : router.skipped)
        reasons.push_back(std::to_string(line.at.line) + " " + line.reason);
    EXPECT_THAT(reasons, ::testing::ElementsAre("3 comment", "6 another address family",
                                                "7 unsupported command", "8 protocol not simulated",
                                                "9 protocol not simulated", "12 another address family",
                                                "13 another address family", "14 another address family"));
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
    // The group's settings are merged into a copy of the neighbour's own. remote_as and
    // route_reflector_client come from RR, and the neighbour's own update-source is kept over the
    // group's.
    NeighborSettings settings = router.bgp.neighbors[0].settings;
    for (const PeerGroup& group : router.bgp.peer_groups) settings.inherit(group.settings);
    EXPECT_EQ(settings.remote_as, 65001);
    EXPECT_EQ(settings.update_source, "Loopback1"); // its own wins
    EXPECT_TRUE(settings.route_reflector_client.value_or(false));
}

// Formats each skipped line as its line and reason, so that a whole list can be compared in one
// ElementsAre.
std::vector<std::string> skipped_lines(const RouterConfig& router) {
    std::vector<std::string> lines;
    for (const SkippedLine& line : router.skipped)
        lines.push_back(std::to_string(line.at.line) + " " + line.reason);
    return lines;
}

// The model's integers are 32-bit and signed: ASes up to 2147483647 are
// held (dotted ones as their number), larger ones skip their lines, and
// every line of a neighbour or group of such an AS.
TEST(Reader, AsNumbersTheModelHoldsAndThoseItCannot) {
    const RouterConfig router = read("router bgp 1.10\n"
                                     " neighbor 10.0.0.2 remote-as 4200000000\n"
                                     " neighbor 10.0.0.2 description far\n"
                                     " neighbor 10.0.0.3 remote-as 0.65001\n"
                                     " neighbor 10.0.0.4 remote-as 2147483647\n"
                                     " neighbor BIG peer-group\n"
                                     " neighbor BIG remote-as 65535.65535\n"
                                     " neighbor 10.0.0.5 peer-group BIG\n"
                                     " neighbor 10.0.0.6 remote-as 0\n"
                                     " neighbor 10.0.0.7 remote-as 65536.1\n"
                                     " neighbor 10.0.0.8 remote-as\n",
                                     Dialect::Frr);
    EXPECT_EQ(router.bgp.as, 65546);
    ASSERT_EQ(router.bgp.neighbors.size(), 2u);
    EXPECT_EQ(router.bgp.neighbors[0].settings.remote_as, 65001);
    EXPECT_EQ(router.bgp.neighbors[1].settings.remote_as, 2147483647);
    EXPECT_THAT(skipped_lines(router),
                ::testing::ElementsAre("2 AS number above 2147483647", "3 AS number above 2147483647",
                                       "7 AS number above 2147483647", "8 AS number above 2147483647"));
    // A line that cannot be read leaves no neighbour behind.
    ASSERT_EQ(router.unreadable.size(), 3u);
    EXPECT_EQ(router.unreadable[0].why, "\"0\" is not an AS number (1 to 4294967295, or dotted as 1.10)");
    // 65536.1 is refused as unreadable, not skipped as a large AS.
    EXPECT_EQ(router.unreadable[1].at.line, 10u);
    EXPECT_EQ(router.unreadable[2].why, "the remote AS is missing");

    // Once the router's own AS is too large, the neighbour line under it is skipped too, nothing
    // counts as read and bgp.as stays 0.
    const RouterConfig large =
        read("router bgp 4200000001\n neighbor 10.0.0.2 remote-as 65001\n", Dialect::Ios);
    EXPECT_EQ(large.bgp.as, 0);
    EXPECT_EQ(large.lines_read, 0u);
    EXPECT_THAT(skipped_lines(large),
                ::testing::ElementsAre("1 AS number above 2147483647", "2 AS number above 2147483647"));
    // Prepended ASes are text in the model: any 4-byte AS.
    const RouterConfig prepend =
        read("route-map M permit 10\n set as-path prepend 4200000001 1.10\n", Dialect::Frr);
    // A prepend list holds unsigned values, so 4200000001 is kept and 1.10 becomes 65546.
    EXPECT_THAT(prepend.policy.route_maps().at("M")[0].set_as_path_prepend,
                ::testing::ElementsAre(4200000001u, 65546u));
}

TEST(Reader, NeighboursShutDownAndFilteredByAsPath) {
    const RouterConfig router = read("router bgp 65001\n"
                                     " neighbor G peer-group\n"
                                     " neighbor G shutdown\n"
                                     " neighbor G filter-list FROM out\n"
                                     " neighbor 10.0.0.2 remote-as 65002\n"
                                     " neighbor 10.0.0.2 peer-group G\n"
                                     " neighbor 10.0.0.3 remote-as 65003\n"
                                     " neighbor 10.0.0.3 shutdown message maintenance window\n"
                                     " neighbor 10.0.0.3 filter-list TO in\n"
                                     " neighbor 10.0.0.4 remote-as 65004\n"
                                     " neighbor 10.0.0.4 peer-group G\n"
                                     " no neighbor 10.0.0.4 shutdown\n"
                                     " neighbor 10.0.0.5 remote-as 65005\n"
                                     " neighbor 10.0.0.5 shutdown rtt 10\n"
                                     " neighbor 10.0.0.5 filter-list TO sideways\n",
                                     Dialect::Frr);
    // A neighbour's effective settings: its own, with those of the group it names merged in.
    const auto effective = [&](size_t i) {
        const BgpNeighbor& neighbor = router.bgp.neighbors.at(i);
        NeighborSettings settings = neighbor.settings;
        for (const PeerGroup& group : router.bgp.peer_groups)
            if (group.name == neighbor.peer_group) settings.inherit(group.settings);
        return settings;
    };
    EXPECT_TRUE(effective(0).shutdown.value_or(false)); // the group's
    EXPECT_EQ(effective(0).filter_list_out, "FROM");
    EXPECT_TRUE(effective(1).shutdown.value_or(false));
    EXPECT_EQ(effective(1).filter_list_in, "TO");
    EXPECT_EQ(effective(1).filter_list_out, "");
    EXPECT_FALSE(effective(2).shutdown.value_or(true)); // its own "no" wins
    EXPECT_FALSE(effective(3).shutdown.has_value());
    EXPECT_THAT(skipped_lines(router), ::testing::ElementsAre("14 unsupported command"));
    ASSERT_EQ(router.unreadable.size(), 1u);
    EXPECT_EQ(router.unreadable[0].why, "\"sideways\" is neither in nor out");
}

// Named by kind or numbered (1 to 99 standard, 100 to 500 expanded); a
// list keeps the kind of its first entry.
TEST(Reader, ExpandedCommunityListsHoldRegularExpressions) {
    const RouterConfig frr = read("bgp community-list expanded EX seq 5 permit ^65001:.* 65002:1$\n"
                                  "bgp community-list expanded EX seq 10 deny .*\n"
                                  "bgp community-list 100 seq 5 permit _65002:1_\n"
                                  "bgp community-list standard EX permit 65001:1\n"
                                  "bgp community-list 600 permit x\n"
                                  "bgp community-list expanded BAD permit (\n"
                                  "bgp community-list 1 permit 65001:1\n",
                                  Dialect::Frr);
    const auto& lists = frr.policy.community_lists();
    ASSERT_EQ(lists.at("EX").size(), 2u);
    EXPECT_EQ(lists.at("EX")[0].expression->text(), "^65001:.* 65002:1$");
    EXPECT_EQ(lists.at("100")[0].expression->text(), "_65002:1_");
    EXPECT_FALSE(lists.at("1")[0].expression);
    // The first entry's expression spans two communities, so 65001:7 with 65002:1 is permitted.
    // 65002:1 alone fails it and reaches the deny ".*" entry.
    const auto community = [](const char* text) { return *routepolicy::parse_community(text); };
    EXPECT_EQ(frr.policy.community_list("EX", {community("65001:7"), community("65002:1")}),
              routepolicy::Action::Permit);
    EXPECT_EQ(frr.policy.community_list("EX", {community("65002:1")}), routepolicy::Action::Deny);
    std::vector<size_t> unreadable;
    for (const UnreadableLine& line : frr.unreadable) unreadable.push_back(line.at.line);
    EXPECT_THAT(unreadable, ::testing::ElementsAre(4u, 5u, 6u));

    const RouterConfig ios =
        read("ip community-list 120 permit ^65006:\nip community-list expanded L deny _no-export_\n",
             Dialect::Ios);
    // IOS numbers in the expanded range, like FRR's, give an entry with a regular expression.
    EXPECT_EQ(ios.policy.community_lists().at("120")[0].expression->text(), "^65006:");
    EXPECT_EQ(ios.policy.community_lists().at("L")[0].action, routepolicy::Action::Deny);
}

TEST(Reader, OspfAreaTypesAndTheAreaFeaturesNotSimulated) {
    const RouterConfig router = read("router ospf\n"
                                     " area 1 stub\n"
                                     " area 0.0.0.2 stub no-summary\n"
                                     " area 3 nssa\n"
                                     " area 4 nssa no-summary\n"
                                     " area 5 nssa translate-always\n"
                                     " area 1 range 10.1.0.0/16\n"
                                     " area 0 stub\n"
                                     " area 6 virtual-link 10.0.0.6\n"
                                     " area 3 nssa no-summary\n",
                                     Dialect::Frr);
    std::vector<std::pair<uint32_t, OspfAreaType>> areas;
    for (const OspfArea& area : router.ospf.areas) areas.emplace_back(area.area, area.type);
    using Type = OspfAreaType;
    EXPECT_THAT(areas,
                ::testing::ElementsAre(std::pair(1u, Type::Stub), std::pair(2u, Type::TotallyStubby),
                                       std::pair(4u, Type::TotallyNssa), std::pair(3u, Type::TotallyNssa)));
    EXPECT_THAT(skipped_lines(router),
                ::testing::ElementsAre("6 protocol feature not simulated", "7 protocol feature not simulated",
                                       "9 protocol feature not simulated"));
    // The text's eighth line, "area 0 stub", is unreadable; the range and virtual-link lines are
    // skipped.
    ASSERT_EQ(router.unreadable.size(), 1u);
    EXPECT_EQ(router.unreadable[0].at.line, 8u);
}

} // namespace
} // namespace routeconfigs
