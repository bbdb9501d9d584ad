// Captures in each layout, written for these tests in the shapes routers
// print, and what must be read from them.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "capture.hpp"
#include "format.hpp"
#include "text.hpp"

namespace routeimport {
namespace {

// A route as one line: "PREFIX PROTOCOL PROCESS DISTANCE/METRIC HOP...".
std::string describe(const routesim::Route& route) {
    std::string text = routesim::to_string(route.prefix) + " " + routeexport::protocol_name(route.protocol) +
                       " " + std::to_string(route.process) + " " + std::to_string(route.distance) + "/" +
                       std::to_string(route.metric);
    for (const routesim::NextHop& hop : route.next_hops) text += " " + routesim::dotted(hop.address);
    return text;
}

// A capture, the table to select, and what read_capture must give for them: the kept routes and
// every skipped line with its reason.
struct Case {
    const char* name;
    const char* text;
    const char* table; // --vrf; empty for the default table
    std::vector<std::string> routes;
    std::vector<std::string> skipped; // "LINE reason"
    const char* format = nullptr;     // checked when given
};

// gtest prints a failing parameter with this overload, so a failure names the case rather than
// dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CaptureCase : public testing::TestWithParam<Case> {};

// Each case reads its capture for the table it names and then compares three things: the kept
// routes, written through describe; the skipped lines, written as "LINE reason"; and the layout
// name, when the case gives one.
TEST_P(CaptureCase, ReadsSelectedRoutesAndNamesEverySkippedLine) {
    const Case& c = GetParam();
    // Only the table is set. The second option, set to true in the strict test below, keeps its
    // default here.
    const CaptureResult result = read_capture(c.text, {c.table});
    const auto* error = std::get_if<CaptureError>(&result);
    // The streamed message is built only when the check fails, which is exactly when error points
    // at a CaptureError.
    ASSERT_EQ(error, nullptr) << "line " << error->line << ": " << error->reason;
    // The assertion above has already returned on a refusal, so the Capture alternative is the one
    // held.
    const Capture& capture = std::get<Capture>(result);
    std::vector<std::string> routes;
    for (const routesim::Route& route : capture.routes) routes.push_back(describe(route));
    EXPECT_EQ(routes, c.routes);
    std::vector<std::string> skipped;
    for (const SkippedLine& line : capture.skipped)
        skipped.push_back(std::to_string(line.line) + " " + line.reason);
    EXPECT_EQ(skipped, c.skipped);
    // Cases without a format name leave the detected layout unchecked.
    if (c.format != nullptr) {
        EXPECT_EQ(capture.format, c.format);
    }
}

// clang-format off
const Case kClassicCases[] = {
    {"subnetted headers lend their mask to routes printed further right; others take their class",
     "Codes: L - local, C - connected, S - static, R - RIP, M - mobile, B - BGP\n"
     "       D - EIGRP, EX - EIGRP external, O - OSPF, IA - OSPF inter area\n"
     "\n"
     "Gateway of last resort is not set\n"
     "\n"
     "      172.16.0.0/24 is subnetted, 2 subnets\n"
     "B        172.16.10.0 [200/0] via 10.80.10.2, 04:42:57\n"
     "B        172.16.20.0 [20/0] via 10.80.10.2, 04:42:52\n"
     "R     192.168.5.0 [120/2] via 10.0.0.9, 00:00:12, GigabitEthernet0/1\n"
     "D EX  10.0.0.0 [170/2816] via 10.0.0.9, 1d02h, GigabitEthernet0/1\n"
     "      10.4.0.0/32 is subnetted, 1 subnets\n"
     "M        10.16.2.2 [1/0] via 10.0.0.9\n",
     "",
     {"10.0.0.0/8 eigrp -1 170/2816 10.0.0.9", "10.16.2.2/32 none -1 1/0 10.0.0.9",
      "172.16.10.0/24 bgp -1 200/0 10.80.10.2", "172.16.20.0/24 bgp -1 20/0 10.80.10.2",
      "192.168.5.0/24 rip -1 120/2 10.0.0.9"},
     {"1 legend", "2 legend", "4 gateway of last resort"}, "classic"},
    {"a wrapped prefix takes its paths from the lines below; equal-cost paths continue without a code",
     "i L2     172.20.2.32/27\n"
     "           [115/5565] via 172.20.190.110, 5w6d, TenGigabitEthernet1/1/4\n"
     "           [115/5565] via 172.20.190.101, 5w6d, TenGigabitEthernet1/1/3\n"
     "O E2     10.2.3.0/24 [110/20] via 10.186.2.2, 06:46:59, GigabitEthernet0/1\n"
     "                     [110/20] via 10.1.2.2, 06:46:59, GigabitEthernet0/0\n"
     "i*L2  0.0.0.0/0 [115/10] via 172.20.190.110, 5w6d, TenGigabitEthernet1/1/4\n",
     "",
     {"0.0.0.0/0 isis -1 115/10 172.20.190.110", "10.2.3.0/24 ospf -1 110/20 10.1.2.2 10.186.2.2",
      "172.20.2.32/27 isis -1 115/5565 172.20.190.101 172.20.190.110"},
     {}},
    {"connected, local, a static route out of two interfaces, a summary to Null0",
     "C        10.1.2.0/24 is directly connected, GigabitEthernet0/0\n"
     "L        10.1.2.1/32 is directly connected, GigabitEthernet0/0\n"
     "S        10.36.3.3/32 is directly connected, GigabitEthernet0/3\n"
     "                 is directly connected, GigabitEthernet0/2\n"
     "B        10.10.0.0/18 [200/0], 3w4d, Null0\n"
     "S        10.197.70.0/23 is directly connected, Null0\n",
     "",
     {"10.1.2.0/24 direct -1 0/0 0.0.0.0", "10.1.2.1/32 direct -1 0/0 0.0.0.0",
      "10.10.0.0/18 bgp -1 200/0 0.0.0.0", "10.36.3.3/32 static -1 0/0 0.0.0.0",
      "10.197.70.0/23 static -1 0/0 0.0.0.0"},
     {}},
    {"prompts, a last prompt without a line end, next hops in other VRFs, an IPv6 next hop",
     "R1#show ip route vrf TRI\n"
     "Routing Table: TRI\n"
     "B        10.20.0.0/16 [200/0] via 10.10.254.10 (AMB), 3w4d\n"
     "B        10.1.0.15/32 [200/0] via 10.1.0.15 (nexthop in vrf default), 3w1d\n"
     "B        1.1.1.10/32 [200/0] via FC01:101:8:E007:: (default:ipv6), 16:48:31\n"
     "R1#",
     "TRI",
     {"10.1.0.15/32 bgp -1 200/0 10.1.0.15", "10.20.0.0/16 bgp -1 200/0 10.10.254.10"},
     {"1 prompt or command", "5 IPv6 next hop", "6 prompt or command"}},
    {"only the table asked for; the unnamed one is the default",
     "S*    0.0.0.0/0 [1/0] via 1.1.1.1\n"
     "\n"
     "Routing Table: Mgmt\n"
     "C        10.9.0.0/24 is directly connected, Gi0/0\n"
     "\n"
     "Routing Table: Empty\n"
     "% No matching routes found\n",
     "",
     {"0.0.0.0/0 static -1 1/0 1.1.1.1"},
     {"4 in another table", "7 in another table"}},
    {"a capture saved with a byte order mark and line ends of two characters",
     "\xEF\xBB\xBFGateway of last resort is not set\r\n"
     "\r\n"
     "C        10.1.2.0/24 is directly connected, GigabitEthernet0/0\r\n",
     "", {"10.1.2.0/24 direct -1 0/0 0.0.0.0"}, {"1 gateway of last resort"}},
    {"an empty table says so",
     "Routing Table: Empty\n"
     "% No matching routes found\n",
     "Empty", {}, {"2 no routes message"}},
    // A real capture was refused whole at its summary line.
    {"a summary route is its discard route",
     "Gateway of last resort is not set\n"
     "O        13.14.128.0/17 is a summary, 7w0d, Null0\n"
     "D        10.0.0.0/8 is a summary, 00:01:40, Null0\n",
     "", {"10.0.0.0/8 eigrp -1 0/0 0.0.0.0", "13.14.128.0/17 ospf -1 0/0 0.0.0.0"},
     {"1 gateway of last resort"}, "classic"},
};

const Case kVrfBlockCases[] = {
    // A real capture was refused whole at its "VRF name:" header.
    {"tables headed \"VRF name: NAME\"",
     "VRF name: default\n"
     "Codes: C - connected, S - static, B E - eBGP\n"
     "\n"
     " B E    10.1.31.100/32 [200/0] via 192.168.17.5, Ethernet18\n"
     "\n"
     "VRF name: RED\n"
     " C      10.63.255.8/30 is directly connected, Ethernet20\n",
     "RED", {"10.63.255.8/30 direct -1 0/0 0.0.0.0"}, {"2 in another table", "4 in another table"}, "vrf-blocks"},
    {"two-word codes after a blank, the legend repeated per VRF, long trailers",
     "VRF: default\n"
     "Codes: C - connected, S - static, K - kernel, \n"
     "       O - OSPF, IA - OSPF inter area, B I - iBGP, B E - eBGP,\n"
     "       R - RIP, I L1 - IS-IS level 1, L - VRF Leaked\n"
     "\n"
     " B E    10.1.31.100/32 [200/0] via 192.168.17.5, Ethernet18\n"
     " C      162.220.49.128/31 is directly connected, Tunnel11, Static Interface GRE tunnel index 11, dst 1.2.3.4\n"
     " I L1   10.9.9.0/24 [115/20] via 192.168.17.5, Ethernet18\n"
     " L      10.8.0.0/16 [1/0] via 192.168.17.9, Ethernet19\n"
     "\n"
     "VRF: RED\n"
     "Codes: C - connected\n"
     " C      10.63.255.8/30 is directly connected, Ethernet20\n",
     "",
     {"10.1.31.100/32 bgp -1 200/0 192.168.17.5", "10.8.0.0/16 none -1 1/0 192.168.17.9",
      "10.9.9.0/24 isis -1 115/20 192.168.17.5", "162.220.49.128/31 direct -1 0/0 0.0.0.0"},
     {"2 legend", "3 legend", "4 legend", "12 in another table", "13 in another table"}, "vrf-blocks"},
    {"backup paths are left out; a time stamp line is passed over",
     "Mon Jan 29 19:00:32.892 UTC\n"
     "VRF: blue\n"
     "O    1.1.1.1/32 [110/0] via 10.1.1.9, 04:43:27, GigabitEthernet0/0/0/0 (!)\n"
     "                [110/9164] via 10.1.1.34, 04:43:27, GigabitEthernet0/0/0/3\n"
     "O E1 10.2.10.2/32 [110/110] via 10.2.2.3, 1w5d, GigabitEthernet0/0/0/0\n",
     "blue",
     {"1.1.1.1/32 ospf -1 110/9164 10.1.1.34", "10.2.10.2/32 ospf -1 110/110 10.2.2.3"},
     {"1 time stamp", "3 backup path"}},
};

const Case kViaLineCases[] = {
    {"best next hops only, the process from the protocol, twin local and direct entries as one route",
     "IP Route Table for VRF \"default\"\n"
     "'*' denotes best ucast next-hop\n"
     "'%<string>' in via output denotes VRF <string>\n"
     "\n"
     "1.1.1.1/32, ubest/mbest: 2/0, attached\n"
     "    *via 1.1.1.1, Lo1, [0/0], 6d00h, local\n"
     "    *via 1.1.1.1, Lo1, [0/0], 6d00h, direct\n"
     "2.2.2.2/32, ubest/mbest: 2/0\n"
     "    *via 10.10.30.2, Eth2/2, [110/3], 5d18h, ospf-10, intra\n"
     "    *via 10.10.40.2, Eth2/4, [110/3], 5d18h, ospf-10, intra\n"
     "     via 10.10.50.2, Eth2/5, [110/9], 5d18h, ospf-10, intra\n"
     "10.0.255.1/32, ubest/mbest: 1/0\n"
     "    *via 10.24.1.74, Eth1/1, [170/51712], 4w4d, eigrp-NAMED, external, tag 65422\n"
     "10.71.0.0/21, ubest/mbest: 1/0\n"
     "    *via Null0, [220/10], 2y49w, ospf-1, discard\n"
     "10.151.0.0/16, ubest/mbest: 1/0\n"
     "    *via 172.24.0.240%default, [150/51712], 3d17h, bgp-65004, internal, tag 65004 (evpn) segid: 10000\n"
     "7.7.7.7/32, ubest/mbest: 1/0\n"
     "    *via 10.10.50.1, [1/0], 1d21h, static\n",
     "",
     {"1.1.1.1/32 direct -1 0/0 1.1.1.1", "2.2.2.2/32 ospf 10 110/3 10.10.30.2 10.10.40.2",
      "7.7.7.7/32 static -1 1/0 10.10.50.1", "10.0.255.1/32 eigrp -1 170/51712 10.24.1.74",
      "10.71.0.0/21 ospf 1 220/10 0.0.0.0", "10.151.0.0/16 bgp 65004 150/51712 172.24.0.240"},
     {"2 legend", "3 legend", "11 next hop not used"}, "via-lines"},
    {"next hops in VRFs with odd names; a table without routes",
     "IP Route Table for VRF \"default\"\n"
     "Route not found\n"
     "\n"
     "IP Route Table for VRF \"User-VLAN\"\n"
     "10.0.0.0/24, ubest/mbest: 1/0\n"
     "    *via 169.254.0.1%Server*VLAN, [20/0], 38w2d, bgp-64512, external, tag 65001\n"
     "10.0.0.10/32, ubest/mbest: 1/0\n"
     "    *via 169.254.1.1%LegacyLAN:{101}, [20/0], 38w2d, bgp-64512, external, tag 65002\n"
     "10.2.0.0/24, ubest/mbest: 1/0\n"
     "    *via 172.16.0.1%default-VLAN, [200/0], 02:46:06, bgp-64512, internal, tag 64513 (mpls-vpn)\n",
     "User-VLAN",
     {"10.0.0.0/24 bgp 64512 20/0 169.254.0.1", "10.0.0.10/32 bgp 64512 20/0 169.254.1.1",
      "10.2.0.0/24 bgp 64512 200/0 172.16.0.1"},
     {"2 in another table"}},
};

const Case kSelectedMarkCases[] = {
    {"selected routes with their installed next hops; rejected and backup entries left out",
     "IPv4 unicast VRF default:\n"
     "C>* 192.168.0.0/24 is directly connected, r1-eth0, weight 1, XX:XX:XX\n"
     "L>* 192.168.0.1/32 is directly connected, r1-eth0, weight 1, XX:XX:XX\n"
     "S   4.5.6.16/32 [10/0] via 192.168.0.4, r1-eth0, weight 1, XX:XX:XX\n"
     "S>* 4.5.6.16/32 [5/0] via 192.168.0.2, r1-eth0, weight 1, XX:XX:XX\n"
     "S>* 4.5.6.13/32 [1/0] unreachable (blackhole), weight 1, XX:XX:XX\n"
     "O>* 4.4.4.4/32 [110/20] via 192.168.161.1, enp39s0, weight 1, 00:00:02\n"
     "  *                     via 192.168.161.2, enp39s0, weight 1, 00:00:02\n"
     "                        via 192.168.161.3, enp39s0, weight 1, 00:00:02\n"
     "  *                     via 192.168.161.4, enp39s0 (!), weight 1, 00:00:02\n",
     "",
     {"4.4.4.4/32 ospf -1 110/20 192.168.161.1 192.168.161.2", "4.5.6.13/32 static -1 1/0 0.0.0.0",
      "4.5.6.16/32 static -1 5/0 192.168.0.2", "192.168.0.0/24 direct -1 0/0 0.0.0.0",
      "192.168.0.1/32 direct -1 0/0 0.0.0.0"},
     {"4 route not selected", "9 next hop not used", "10 backup path"}, "selected-marks"},
    {"the legend of the capture names its codes; a prompt before",
     "eva# show ip route vrf all\n"
     "Codes: K - kernel route, C - connected, S - static, R - RIP,\n"
     "       O - OSPF, I - IS-IS, B - BGP, E - EIGRP, D - SHARP,\n"
     "       > - selected route, * - FIB route, q - queued, r - rejected, b - backup\n"
     "\n"
     "VRF blue:\n"
     "D>* 4.4.4.4/32 [150/0] via 192.168.161.1, enp39s0, weight 1, 00:00:02\n"
     "K>* 0.0.0.0/0 [0/0] via 10.0.0.1, eth0, 1d02h01m\n"
     "VRF default:\n"
     "I>* 5.5.5.0/24 [115/20] via 10.0.0.7, eth0, weight 1, 00:01:00\n",
     "blue",
     {"0.0.0.0/0 none -1 0/0 10.0.0.1", "4.4.4.4/32 none -1 150/0 192.168.161.1"},
     {"1 prompt or command", "2 legend", "3 legend", "4 legend", "10 in another table"}},
};

const Case kTableBlockCases[] = {
    {"the active entry and its used next hop; inactive entries, other tables and attributes passed over",
     "    show route 10.36.255.252/32\n"
     "\n"
     "    inet.0: 60 destinations, 66 routes (60 active, 1 holddown, 0 hidden)\n"
     "    + = Active Route, - = Last Active, * = Both\n"
     "\n"
     "    10.36.255.252/32  *[OSPF/10/10] 4w5d 22:51:00, metric 1111\n"
     "                        >  to 10.169.14.158 via ge-0/0/2.0\n"
     "                           to 10.169.14.162 via ge-0/0/3.0, Push 16073\n"
     "                        [BGP/170] 27w6d 12:53:14, MED 16011, localpref 4294967285, from 10.34.2.250\n"
     "                        AS path: (65161) I, validation-state: unverified\n"
     "                        >  to 10.169.14.158 via ge-0/0/2.0\n"
     "    10.1.0.0/24          [OSPF/150/10] 3w3d 03:24:58, metric 20, tag 0\n"
     "                        >  to 10.169.14.121 via ge-0/0/1.0\n"
     "    224.0.0.5/32       *[OSPF/10] 29w6d 21:48:09, metric 1\n"
     "                        MultiRecv\n"
     "    10.0.0.1/32        *[Local/0] 1w0d 02:00:00\n"
     "                          Local via lo0.0\n"
     "    192.168.9.0/24\n"
     "                       *[Static/5] 00:10:00\n"
     "                        >  to 10.0.0.2 via ge-0/0/0.0\n"
     "\n"
     "    GIPV.inet.0: 34 destinations, 34 routes (34 active, 0 holddown, 0 hidden)\n"
     "    10.36.255.252/32  *[OSPF/10/10] 4w5d 22:51:00, metric 0, tag 65151500\n"
     "                        >  to 10.169.14.158 via ge-0/0/2.0\n",
     "",
     {"10.0.0.1/32 direct -1 0/0 0.0.0.0", "10.36.255.252/32 ospf -1 10/1111 10.169.14.158",
      "192.168.9.0/24 static -1 5/0 10.0.0.2", "224.0.0.5/32 ospf -1 10/1 0.0.0.0"},
     {"1 prompt or command", "4 legend", "8 next hop not used", "9 route not selected", "10 route attribute",
      "11 route not selected", "12 route not selected", "13 route not selected",
      "23 in another table", "24 in another table"},
     "table-blocks"},
    {"a routing instance's table by its name",
     "inet.0: 1 destinations, 1 routes (1 active, 0 holddown, 0 hidden)\n"
     "10.9.0.0/16  *[Static/5] 00:10:00\n"
     "              >  to 10.0.0.2 via ge-0/0/0.0\n"
     "inet.3: 1 destinations, 1 routes (1 active, 0 holddown, 0 hidden)\n"
     "10.36.255.252/32  *[BGP/170] 4w5d 22:51:00, MED 16011, localpref 100, from 10.34.2.250\n"
     "              >  to 10.169.14.158 via ge-0/0/2.0, Push 118420\n"
     "GIPV.inet.0: 1 destinations, 1 routes (1 active, 0 holddown, 0 hidden)\n"
     "10.9.9.0/24  *[IS-IS/18] 00:10:00, metric 30\n"
     "              >  to 10.0.0.6 via ge-0/0/1.0\n",
     "GIPV",
     {"10.9.9.0/24 isis -1 18/30 10.0.0.6"},
     {"2 in another table", "3 in another table", "5 in another table", "6 in another table"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Classic, CaptureCase, testing::ValuesIn(kClassicCases));
// Each layout gets its own instantiation, so gtest's test names say which layout a failing case
// belongs to.
INSTANTIATE_TEST_SUITE_P(VrfBlocks, CaptureCase, testing::ValuesIn(kVrfBlockCases));
INSTANTIATE_TEST_SUITE_P(ViaLines, CaptureCase, testing::ValuesIn(kViaLineCases));
INSTANTIATE_TEST_SUITE_P(SelectedMarks, CaptureCase, testing::ValuesIn(kSelectedMarkCases));
INSTANTIATE_TEST_SUITE_P(TableBlocks, CaptureCase, testing::ValuesIn(kTableBlockCases));

// A capture that cannot be read is refused at the line that shows it.
struct Refusal {
    const char* name;
    const char* text;
    const char* table;
    // 0 when the refusal concerns the capture as a whole: no known layout, an empty capture, or a
    // table that is absent. Otherwise it is the line at fault, counted from 1.
    size_t line;
    const char* reason; // a part of the reason
};

// Lets a failure name the refusal case rather than print its bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class CaptureRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(CaptureRefusal, NamesTheLine) {
    const Refusal& c = GetParam();
    const CaptureResult result = read_capture(c.text, {c.table});
    ASSERT_TRUE(std::holds_alternative<CaptureError>(result));
    const CaptureError& error = std::get<CaptureError>(result);
    EXPECT_EQ(error.line, c.line);
    // Only a part of the reason is matched. An exact match would break whenever the reason adds
    // detail, such as the list of tables found.
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
}

// clang-format off
const Refusal kRefusals[] = {
    {"no layout", "hello\nworld\n", "", 0, "not a routing table in a known layout"},
    {"an empty capture", "", "", 0, "not a routing table"},
    {"a wrapped prefix cut off at the end", "Gateway of last resort is not set\ni L2  10.0.0.0/8\n", "", 2,
     "without its next hops"},
    // A next hop that is no address was written as next hop 0.0.0.0.
    {"a classic next hop that is no address",
     "Gateway of last resort is not set\nO  10.1.0.0/16 [110/2] via 10.0.0.256, 00:01:00, Gi0\n", "", 2,
     "next hop \"10.0.0.256\" is not an IPv4 address"},
    {"a classic continuation next hop that is no address",
     "Gateway of last resort is not set\nO  10.1.0.0/16 [110/2] via 10.0.0.1, 00:01:00, Gi0\n"
     "                  [110/2] via 10.0.0, 00:01:00, Gi1\n", "", 3, "next hop \"10.0.0\" is not an IPv4 address"},
    {"a via-lines next hop that is no address",
     "10.1.0.0/16, ubest/mbest: 1/0\n    *via 10.0.300.1, Eth1, [110/2], 1d, ospf-1, intra\n", "", 2,
     "next hop \"10.0.300.1\" is not an IPv4 address"},
    {"a selected-marks next hop that is no address",
     "IPv4 unicast VRF default:\nO>* 10.1.0.0/16 [110/2] via 192.168.0.1.5, r1-eth0, 00:02:11\n", "", 2,
     "next hop \"192.168.0.1.5\" is not an IPv4 address"},
    {"a table-blocks next hop that is no address",
     "inet.0: 1 destinations, 1 routes (1 active, 0 holddown, 0 hidden)\n"
     "10.1.0.0/16  *[OSPF/10] 1w0d, metric 2\n                    >  to 10.169.14.999 via ge-0/0/2.0\n", "",
     3, "next hop \"10.169.14.999\" is not an IPv4 address"},
    {"no default table", "Routing Table: A\nC  10.0.0.0/8 is directly connected, Gi0\n", "", 0,
     "no default table; tables found: \"A\""},
    {"an unknown VRF", "VRF: A\n C  10.0.0.0/8 is directly connected, Gi0\n", "B", 0, "no table \"B\""},
    {"a table of labels", "mpls.0: 1 destinations, 1 routes (1 active, 0 holddown, 0 hidden)\n"
     "2567  *[L-OSPF/10/5] 2w0d 19:07:25, metric 0\n", "mpls.0", 1, "holds no IPv4 unicast routes"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, CaptureRefusal, testing::ValuesIn(kRefusals));

// A line the reader does not understand once refused the whole capture:
// it is skipped with its reason, ending the route above it (the paths
// below it are not that route's); a strict reading refuses the capture at
// it.
struct NotUnderstood {
    const char* name;
    const char* text;
    std::vector<std::string> routes;  // read without strictness
    std::vector<std::string> skipped; // "LINE reason"
    size_t line;                      // where a strict reading refuses
    const char* reason;               // and why
};

// Lets a failure name the case rather than print its bytes.
void PrintTo(const NotUnderstood& c, std::ostream* os) { *os << c.name; }

class CaptureLineNotUnderstood : public testing::TestWithParam<NotUnderstood> {};

TEST_P(CaptureLineNotUnderstood, IsSkippedWithItsReasonOrRefusedWhenStrict) {
    const NotUnderstood& c = GetParam();
    // No options: the default table and no strictness. Lines not understood are skipped here
    // rather than refused.
    const CaptureResult read = read_capture(c.text);
    const auto* error = std::get_if<CaptureError>(&read);
    ASSERT_EQ(error, nullptr) << "line " << error->line << ": " << error->reason;
    const Capture& capture = std::get<Capture>(read);
    std::vector<std::string> routes;
    for (const routesim::Route& route : capture.routes) routes.push_back(describe(route));
    EXPECT_EQ(routes, c.routes);
    std::vector<std::string> skipped;
    for (const SkippedLine& line : capture.skipped)
        skipped.push_back(std::to_string(line.line) + " " + line.reason);
    // An unknown line ends the route above it. The path that follows is reported as "a next hop
    // with no route before it" rather than joined to that route, as in "3 not a route", "4 a next
    // hop with no route before it".
    EXPECT_EQ(skipped, c.skipped);
    // The same capture read strictly must be refused at the first line that the lenient reading
    // skipped as not understood. Lines such as the gateway or legend lines, skipped for other
    // reasons, do not stop a strict reading.
    const CaptureResult strict = read_capture(c.text, {"", true});
    ASSERT_TRUE(std::holds_alternative<CaptureError>(strict));
    const CaptureError& refusal = std::get<CaptureError>(strict);
    EXPECT_EQ(refusal.line, c.line);
    // rfind with position 0 only matches at the start, so this checks that the reason begins with
    // the expected words followed by a colon and an opening quote.
    EXPECT_EQ(refusal.reason.rfind(std::string(c.reason) + ": \"", 0), 0u) << refusal.reason;
}

// clang-format off
const NotUnderstood kNotUnderstood[] = {
    {"a line that is no route",
     "Gateway of last resort is not set\nO  what is this\nS  10.9.0.0/16 [1/0] via 10.0.0.1\n",
     {"10.9.0.0/16 static -1 1/0 10.0.0.1"}, {"1 gateway of last resort", "2 not a route"}, 2, "not a route"},
    {"a next hop before any route", "Gateway of last resort is not set\n   [110/2] via 10.0.0.1\n",
     {}, {"1 gateway of last resort", "2 a next hop with no route before it"}, 2,
     "a next hop with no route before it"},
    {"the paths below an unknown line are not the route's above",
     "O  10.0.0.0/8 [110/2] via 10.0.0.1\nO  what is this\n     [110/2] via 10.0.0.2\n",
     {"10.0.0.0/8 ospf -1 110/2 10.0.0.1"}, {"2 not a route", "3 a next hop with no route before it"}, 2,
     "not a route"},
    {"a path that is no path; the route keeps its other paths",
     "O  10.0.0.0/8 [110/2] towards x\n     [110/2] via 10.0.0.2\n",
     {"10.0.0.0/8 ospf -1 110/2 10.0.0.2"}, {"1 not a next hop"}, 1, "not a next hop"},
    {"a preference out of range",
     "Gateway of last resort is not set\nO  10.0.0.0/8 [999/2] via 10.0.0.1\n",
     {}, {"1 gateway of last resort", "2 not a next hop"}, 2, "not a next hop"},
    {"a length beyond 32",
     "Gateway of last resort is not set\nO  10.0.0.0/33 [110/2] via 10.0.0.1\n",
     {}, {"1 gateway of last resort", "2 not a route"}, 2, "not a route"},
    {"a via line without its preference",
     "1.0.0.0/8, ubest/mbest: 1/0\n    *via 10.0.0.1, Eth1\n    *via 10.0.0.2, [1/0], 1d, static\n",
     {"1.0.0.0/8 static -1 1/0 10.0.0.2"}, {"2 not a next hop"}, 2, "not a next hop"},
    {"a via line before any prefix",
     "IP Route Table for VRF \"default\"\n    *via 10.0.0.1, [1/0], 1d, static\n",
     {}, {"2 a next hop with no route before it"}, 2, "a next hop with no route before it"},
    {"the via lines below an unknown line are not the prefix's above",
     "1.0.0.0/8, ubest/mbest: 1/0\n    *via 10.0.0.1, [1/0], 1d, static\nwhat is this\n"
     "    *via 10.0.0.2, [1/0], 1d, static\n",
     {"1.0.0.0/8 static -1 1/0 10.0.0.1"}, {"3 not a route or a next hop", "4 a next hop with no route before it"},
     3, "not a route or a next hop"},
    {"a selected-marks route without a prefix; the paths below it are not the route's above",
     "IPv4 unicast VRF default:\nS>* 10.0.0.0/8 [1/0] via 10.0.0.1, r1-eth0\nC>* nowhere\n"
     "  *                 via 10.0.0.2, r1-eth0\n",
     {"10.0.0.0/8 static -1 1/0 10.0.0.1"}, {"3 not a route", "4 a next hop with no route before it"}, 3,
     "not a route"},
    {"a table-blocks line of no known kind ends the entry above",
     "inet.0: 1 destinations, 1 routes (1 active, 0 holddown, 0 hidden)\n"
     "10.1.0.0/16  *[OSPF/10] 1w0d, metric 2\n"
     "                    >  to 10.169.14.1 via ge-0/0/2.0\n"
     "what is this\n"
     "                    >  to 10.169.14.2 via ge-0/0/3.0\n",
     {"10.1.0.0/16 ospf -1 10/2 10.169.14.1"}, {"4 not a route or a next hop", "5 a next hop with no route before it"},
     4, "not a route or a next hop"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, CaptureLineNotUnderstood, testing::ValuesIn(kNotUnderstood));

// A capture file is read whole from a regular file or a pipe, and nothing
// else: a device or an endless pipe once filled the memory.
class CaptureFileRead : public testing::Test {
protected:
    // mkdtemp replaces the trailing XXXXXX in dir_ in place, which needs the writable buffer that
    // data() gives. A failure here stops the test before any file is written.
    void SetUp() override { ASSERT_NE(::mkdtemp(dir_.data()), nullptr); }
    // c_str() is used because mkdtemp wrote its directory name into the buffer without changing
    // the string's length.
    void TearDown() override { std::filesystem::remove_all(dir_.c_str()); }
    // Binary mode keeps the bytes exactly, so "\n" is never translated. The temporary stream is
    // flushed and closed when its statement ends, before the path is returned.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = std::string(dir_.c_str()) + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // mkdtemp requires the template to end in six X characters, which it replaces.
    std::string dir_ = (std::filesystem::temp_directory_path() / "capture_file.XXXXXX").string();
};

// A pipe is read through its "/dev/fd/N" path, so the same path-taking reader serves both files
// and pipes.
TEST_F(CaptureFileRead, RegularFilesAndPipesAreReadWhole) {
    const std::string text = "S  10.0.0.0/8 [1/0] via 10.0.0.1\n";
    const CaptureFile file = read_capture_file(write("c.txt", text));
    EXPECT_EQ(file.refusal, "");
    EXPECT_EQ(file.text, text);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The writer runs in its own thread because 10000 writes cannot sit in the pipe at once. The
    // reader must drain it while the writer is still going, or both would block.
    std::thread writer([&] {
        for (int i = 0; i < 10000; ++i) // far more than a pipe holds at once
            if (::write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
        ::close(ends[1]);
    });
    // The read only ends at end of file, which comes when the writer closes its end after its last
    // write.
    const CaptureFile piped = read_capture_file("/dev/fd/" + std::to_string(ends[0]));
    // Joined after the read, because the writer can finish only while something drains the pipe.
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(piped.refusal, "");
    // Every byte of all 10000 writes must arrive, so the reader may not stop at the pipe's
    // capacity or at a short read.
    EXPECT_EQ(piped.text.size(), 10000 * text.size());
}

// A character device and a directory are refused by their kind. A missing path is refused with the
// system's message for a file that does not exist.
TEST_F(CaptureFileRead, WhatIsNeitherAFileNorAPipeIsRefused) {
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/dev/zero", "not a regular file or a pipe"},
        {dir_.c_str(), "not a regular file or a pipe"},
        {std::string(dir_.c_str()) + "/none", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const CaptureFile file = read_capture_file(c.path);
        // Each refusal has the form "cannot read 'PATH': REASON", and the text is left empty.
        EXPECT_EQ(file.refusal, "cannot read '" + c.path + "': " + c.reason);
        EXPECT_EQ(file.text, "");
    }
}

// The second argument bounds the bytes read.
TEST_F(CaptureFileRead, ACaptureBeyondTheBoundIsRefusedBeforeItFillsTheMemory) {
    const std::string refusal = "more than 1000 bytes: no routing table is that large";
    const std::string path = write("big.txt", std::string(1001, 'x'));
    // Bound 1000 refuses 1001 bytes, while bound 1001 reads them. A capture exactly at the bound
    // is therefore accepted.
    EXPECT_EQ(read_capture_file(path, 1000).refusal, "cannot read '" + path + "': " + refusal);
    EXPECT_EQ(read_capture_file(path, 1001).text.size(), 1001u);
    // An endless pipe: refused once it has given more than the bound. Its
    // writer stops at the write that fails when the reader is gone.
    const auto sigpipe = ::signal(SIGPIPE, SIG_IGN);
    // SIGPIPE is ignored above, so the writer's write fails with an error after the read end
    // closes, instead of killing the test process.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        const std::string block(4096, 'x');
        // The writer stops only at a failed write. Without the ignored signal, that write would
        // end the process instead.
        while (::write(ends[1], block.data(), block.size()) > 0) {}
        ::close(ends[1]);
    });
    const std::string piped = "/dev/fd/" + std::to_string(ends[0]);
    // The reader must stop once it has more than 1000 bytes. Waiting for the end of an endless
    // pipe would never return.
    EXPECT_EQ(read_capture_file(piped, 1000).refusal, "cannot read '" + piped + "': " + refusal);
    ::close(ends[0]);
    // Joined only after the read end is closed. Until then the writer may be blocked on a full
    // pipe, and joining first would wait forever.
    writer.join();
    ::signal(SIGPIPE, sigpipe);
}

// Ages are summed from their units: "3w4d" is 3·7+4 = 25 days, "1d05h" is 29 hours, and "2y49w"
// counts a year as 365 days. A clock time may follow a day count, as in "3w3d 03:24:58". A bare
// number, an interface name, a masked "XX:XX:XX", an empty text and a count too large to hold give
// no age.
TEST(CaptureAge, AgesInEveryFormatBecomeSeconds) {
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"04:43:54", 4 * 3600 + 43 * 60 + 54},
        {"1d05h", 29 * 3600},
        {"3w4d", 25 * 86400},
        {"2y49w", (2 * 365 + 49 * 7) * 86400.0},
        {"0.000000", 0},
        {"3w3d 03:24:58", 24 * 86400 + 3 * 3600 + 24 * 60 + 58},
        {"XX:XX:XX", std::nullopt},
        {"Vlan5", std::nullopt},
        {"5", std::nullopt},
        {"99999999999999999999d", std::nullopt}, // more than a number holds
        {"", std::nullopt},
    };
    // The text is streamed so that a failure names the age it came from.
    for (const auto& c : cases) EXPECT_EQ(parse_age(c.text), c.seconds) << c.text;
}

// Each next hop carries its route's age in seconds: "00:01:40" becomes 100.
TEST(CaptureAge, NextHopsCarryTheRoutesAge) {
    const CaptureResult result = read_capture("O  10.0.0.0/8 [110/2] via 10.0.0.1, 00:01:40, Gi0\n"
                                              "S  10.9.0.0/16 [1/0] via 10.0.0.1\n");
    // std::get throws std::bad_variant_access if the capture was refused, which fails the test.
    const Capture& capture = std::get<Capture>(result);
    ASSERT_EQ(capture.routes.size(), 2u);
    EXPECT_EQ(capture.routes[0].next_hops[0].time, 100.0);
    // The static route prints no age, and its next hop then holds a negative time rather than
    // zero.
    EXPECT_LT(capture.routes[1].next_hops[0].time, 0.0);
}

} // namespace
} // namespace routeimport
