// Reading the routing configuration: defaults, route files, and the
// warnings for what the simulation cannot honour.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "bgp/bgp.hpp"
#include "bgp/route_file.hpp"
#include "connected_static/static_routes.hpp"
#include "ospf/ospf.hpp"
#include "sim_fixture.hpp"
#include "xeq_host.h"

namespace routesim::test {
namespace {

// The configuration of a test network, read as a run reads it.
struct Read {
    // Filled by read_network from the parsed model, with routers in the order the test declared
    // their nodes.
    Network network;
    std::vector<OspfConfig> ospf; // per router
    std::vector<BgpConfig> bgp;   // per router
    // Collects every warning that read_network and the protocols raise; texts turns it into one
    // string for whole-transcript comparisons.
    Warnings warnings;
};

// Parses the test net's model text, lets the static, OSPF and BGP protocols read their parts
// during read_network, then copies each protocol's per-router configs. An empty directories list
// gives the route file search no model directories.
Read read(const TestNet& net, const std::vector<std::string>& directories = {}) {
    char error[512] = "";
    const std::string text = net.model_text();
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(text.c_str(), "test", error, sizeof error);
    // A parse failure is reported with the parser's message but does not stop the test.
    EXPECT_NE(model, nullptr) << error;
    StaticProtocol statics;
    OspfProtocol ospf;
    BgpProtocol bgp(RouteFileSearch{directories});
    const std::array<RoutingProtocol*, 3> protocols{&statics, &ospf, &bgp};
    Read result;
    result.network = read_network(model, protocols, result.warnings);
    // The protocols are only handed to read_network, so their configs can be taken only after it
    // has run.
    result.ospf = ospf.configs();
    result.bgp = bgp.configs();
    // Closed only once the network and every protocol config have been read from it.
    Xeq_Host_Model_Close(model);
    return result;
}

// Writes one "object: text" line per warning, so an empty string means no warnings and tests can
// compare the full, ordered transcript.
std::string texts(const Warnings& warnings) {
    std::string all;
    for (const Warning& w : warnings) all += w.object + ": " + w.text + "\n";
    return all;
}

// Covers the choice of router ID: a configured dotted address, else an address of an active
// loopback, else the highest interface address including secondaries. An ID that does not parse
// falls back to the derived one and raises a warning.
TEST(RouterId, DefaultsAndConfigured) {
    TestNet net;
    net.interface("a", "ge0", "10.0.0.1/24", {"10.9.0.1/24"});
    net.loopback("a", "lo0", "10.1.1.1/32");
    net.loopback("a", "lo1", "10.2.2.2/32")["Status"] = "Shutdown";
    net.interface("b", "ge0", "10.0.0.2/24", {"10.9.0.2/24"});
    net.interface("c", "ge0", "10.0.0.3/24");
    net.ip("c")["Router ID"] = "1.1.1.1";
    net.interface("d", "ge0", "10.0.0.4/24");
    net.ip("d")["Router ID"] = "one";
    const Read r = read(net);
    ASSERT_EQ(r.network.routers.size(), 4u);
    EXPECT_EQ(dotted(r.network.routers[0].router_id), "10.1.1.1"); // an active loopback first
    EXPECT_EQ(dotted(r.network.routers[1].router_id), "10.9.0.2"); // secondaries count
    EXPECT_EQ(dotted(r.network.routers[2].router_id), "1.1.1.1");
    EXPECT_EQ(dotted(r.network.routers[3].router_id), "10.0.0.4");
    EXPECT_EQ(
        texts(r.warnings),
        "top.d: \"IP Routing Parameters [0].Router ID\" is \"one\", not a dotted address; 10.0.0.4 is used\n");
}

TEST(Configuration, DefaultsOfOspfAndBgp) {
    TestNet net;
    net.interface("a", "ge0", "10.0.0.1/24");
    // Enables OSPF on ge0 without giving an area or a cost, so the checks below see the defaults.
    net.ospf("a", "ge0");
    json& params = net.ospf_params("a");
    // The second Static row replaces the first as a whole: its metric 5 is dropped, and the kept
    // row has the default metric 20 with metric type 1. Static keeps its first position, ahead of
    // BGP.
    params["Redistribution"] = json::array({{{"Protocol", "Static"}, {"Metric", 5}},
                                            {{"Protocol", "BGP"}},
                                            {{"Protocol", "Static"}, {"Metric Type", 1}}});
    net.ip("a")["Autonomous System Number"] = 65000;
    net.node_attributes("a")["BGP Parameters"] = json::array(
        {{{"Neighbor Information", json::array({{{"IP Address", "10.0.0.2"}, {"Remote AS", 65001}}})}}});
    const Read r = read(net);
    const OspfConfig& ospf = r.ospf.at(0);
    const BgpConfig& bgp = r.bgp.at(0);
    EXPECT_EQ(ospf.process, 1);
    ASSERT_EQ(ospf.interfaces.size(), 1u);
    EXPECT_EQ(ospf.interfaces[0].cost, 10);
    EXPECT_EQ(ospf.interfaces[0].area, 0u);
    EXPECT_FALSE(ospf.interfaces[0].passive);
    // One row per protocol, the last counting, defaults 20 and type 2.
    ASSERT_EQ(ospf.redistribution.size(), 2u);
    EXPECT_EQ(ospf.redistribution[0].protocol, Protocol::Static);
    EXPECT_EQ(ospf.redistribution[0].metric, 20);
    EXPECT_EQ(ospf.redistribution[0].metric_type, 1);
    EXPECT_EQ(ospf.redistribution[1].protocol, Protocol::Bgp);
    EXPECT_EQ(ospf.redistribution[1].metric_type, 2);
    EXPECT_FALSE(ospf.default_originate);
    EXPECT_EQ(bgp.as, 65000);
    ASSERT_EQ(bgp.neighbors.size(), 1u);
    EXPECT_FALSE(bgp.neighbors[0].local_preference.has_value());
    EXPECT_FALSE(bgp.neighbors[0].next_hop_self);
    // Neither the repeated Static row nor redistributing BGP raises a warning.
    EXPECT_EQ(texts(r.warnings), "");
}

// One expected warning: name becomes the suffix of the test name, build adds to the shared base
// net, and warning must appear somewhere in the transcript.
struct WarningCase {
    const char* name;
    std::function<void(TestNet&)> build;
    const char* warning;
};

class ConfigurationWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(ConfigurationWarnings, NameTheObject) {
    TestNet net;
    net.interface("a", "ge0", "10.0.0.1/24");
    GetParam().build(net);
    const std::string all = texts(read(net).warnings);
    // Only a substring has to match, so a case may check a fragment like "only". The full
    // transcript is printed on failure.
    EXPECT_NE(all.find(GetParam().warning), std::string::npos) << all;
}

const WarningCase kWarningCases[] = {
    {"Rip", [](TestNet& n) { n.node_attributes("a")["RIP Parameters"] = json::array({json::object()}); },
     "top.a: \"RIP Parameters\": RIP is not simulated; its configuration is ignored"},
    {"Eigrp", [](TestNet& n) { n.node_attributes("a")["EIGRP Parameters"] = json::array({json::object()}); },
     "top.a: \"EIGRP Parameters\": EIGRP is not simulated"},
    {"IsIs", [](TestNet& n) { n.node_attributes("a")["IS-IS Parameters"] = json::array({json::object()}); },
     "top.a: \"IS-IS Parameters\": IS-IS is not simulated"},
    {"BadAddress", [](TestNet& n) { n.interface("a", "ge1", "10.0.1.1/24")["Subnet Mask"] = "255.0.255.0"; },
     "top.a: \"IP Routing Parameters [0].Interface Information [1]\" has no usable address (\"10.0.1.1\" with mask "
     "\"255.0.255.0\"); the address is left out"},
    {"PrefixLengthNotADigit",
     [](TestNet& n) { n.interface("a", "ge1", "10.0.1.1/24")["Address"] = "10.0.1.1/\u00e9"; },
     "\"IP Routing Parameters [0].Interface Information [1]\" has no usable address (\"10.0.1.1/\u00e9\")"},
    {"BadStatus", [](TestNet& n) { n.ip("a")["Interface Information"][0]["Status"] = "Down"; },
     "is \"Down\", neither \"Active\" nor \"Shutdown\"; the interface is taken as active"},
    {"CostOutOfRange", [](TestNet& n) { n.ospf("a", "ge0", "0.0.0.0", 70000); },
     "top.a: \"OSPF Parameters [0].Interface Information [0].Cost\" is 70000, outside 1..65535; 10 is used"},
    {"BadArea", [](TestNet& n) { n.ospf("a", "ge0", "backbone"); },
     "\"OSPF Parameters [0].Interface Information [0].Area\" is \"backbone\", not an area ID; interface ge0 does not "
     "run OSPF"},
    {"UnknownRedistributedProtocol",
     [](TestNet& n) {
         // RIP can be named as a redistributed protocol but is not accepted as one.
         n.ospf_params("a")["Redistribution"] = json::array({{{"Protocol", "RIP"}}});
     },
     "\"OSPF Parameters [0].Redistribution [0].Protocol\" is \"RIP\"; only"},
    {"NeighboursWithoutAs",
     [](TestNet& n) {
         // Neighbours are configured while router a has no autonomous system number, so BGP is not
         // run at all.
         n.node_attributes("a")["BGP Parameters"] = json::array(
             {{{"Neighbor Information", json::array({{{"IP Address", "10.0.0.2"}, {"Remote AS", 1}}})}}});
     },
     "top.a: \"BGP Parameters [0].Neighbor Information\" is set but the router has no \"IP Routing Parameters "
     "[0].Autonomous System Number\"; it runs no BGP"},
    {"BadNeighbour",
     [](TestNet& n) {
         // With an AS number set, the warning is about the neighbour itself: "10.0.0" has three
         // octets, not four.
         n.ip("a")["Autonomous System Number"] = 1;
         n.node_attributes("a")["BGP Parameters"] = json::array(
             {{{"Neighbor Information", json::array({{{"IP Address", "10.0.0"}, {"Remote AS", 2}}})}}});
     },
     "\"BGP Parameters [0].Neighbor Information [0]\" has no usable \"IP Address\" (\"10.0.0\") and \"Remote AS\""},
    {"AddressOfTwoRouters", [](TestNet& n) { n.interface("b", "ge0", "10.0.0.1/24"); },
     "top.b: address 10.0.0.1 of interface ge0 is also an address of top.a"},
    {"RouteFileMissing",
     [](TestNet& n) {
         // Only an external AS node reads route files; the search adds ".gdf" to the name and,
         // with no directories given to read, fails.
         n.external_as("x", 64500);
         n.interface("x", "ge0", "10.0.0.9/24");
         n.node_attributes("x")["BGP Parameters"] = json::array(
             {{{"Neighbor Information",
                json::array(
                    {{{"IP Address", "10.0.0.1"}, {"Remote AS", 65000}, {"Route File", "nowhere"}}})}}});
     },
     "top.x: route file nowhere.gdf is in none of the model directories nor beside the model"},
    {"RouteFileOutsideTheModelDirectories",
     [](TestNet& n) {
         // A name with path parts is rejected as not a plain file name.
         n.external_as("x", 64500);
         n.interface("x", "ge0", "10.0.0.9/24");
         n.node_attributes("x")["BGP Parameters"] =
             json::array({{{"Neighbor Information", json::array({{{"IP Address", "10.0.0.1"},
                                                                  {"Remote AS", 65000},
                                                                  {"Route File", "../../etc/peer"}}})}}});
     },
     "top.x: route file \"../../etc/peer\" is not a plain file name"},
};

// The case names become test names, so each must be unique and usable in a test name.
INSTANTIATE_TEST_SUITE_P(Read, ConfigurationWarnings, testing::ValuesIn(kWarningCases),
                         [](const testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

// ---- route files ---------------------------------------------------------------

std::string describe(const std::vector<AnnouncedRoute>& routes) {
    // Prints each route as prefix, space-separated AS path in brackets, origin as its integer, and
    // MED. Local preference and next hop are not shown.
    std::string text;
    for (const AnnouncedRoute& r : routes) {
        text += to_string(r.prefix) + " [";
        for (size_t i = 0; i < r.as_path.size(); ++i)
            text += std::string(i ? " " : "") + std::to_string(r.as_path[i]);
        text += "] " + std::to_string(static_cast<int>(r.origin)) + " med " + std::to_string(r.med) + "\n";
    }
    return text;
}

TEST(RouteFile, RecordsAsTheImportWritesThem) {
    std::istringstream in(
        "#<network address>[/prefix length];<next hop>;[MED];[local preference];<as path>;<origin>;[<communities>;]\n"
        "198.51.100.0/24;192.0.2.1;0;;64500,64510;i;\n"
        "203.0.113.0;192.0.2.1;;100;64501;?;\n"
        "172.20.0.0;192.0.2.1;7;;64502,64503;e;\n"
        "10.0.0.0;192.0.2.1;;;64504;i;\n"
        "198.51.100.0/24;192.0.2.9;5;;64999;i;\n"
        "192.0.2.128/25;192.0.2.1;;;;i;65001:1;\n");
    Warnings warnings;
    // 64500 is the node's own AS. The first path already starts with 64500, so it stays [64500
    // 64510] rather than gaining a second 64500.
    const auto routes = read_route_records(in, "AS64500_1_1_1_1-bgp_rib.gdf", 64500, "top.x", warnings);
    // The node's own AS in front, not twice; class masks; the first record
    // of a network only; an empty path and a communities field are fine.
    EXPECT_EQ(describe(routes), "198.51.100.0/24 [64500 64510] 0 med 0\n"
                                "203.0.113.0/24 [64500 64501] 2 med 0\n"
                                "172.20.0.0/16 [64500 64502 64503] 1 med 7\n"
                                "10.0.0.0/8 [64500 64504] 0 med 0\n"
                                "192.0.2.128/25 [64500] 0 med 0\n");
    EXPECT_EQ(texts(warnings), "");
}

TEST(RouteFile, LinesThatAreNoRecordReportedWithTheirNumber) {
    std::istringstream in("#header\n"
                          "10.1.0.0/16;1.1.1.1;;;100;i\n" // fine without the last ";"
                          "10.2.0.0/33;1.1.1.1;;;100;i;\n"
                          "garbage\n"
                          "10.3.0.0/16;1.1.1.1;x;;100;i;\n"
                          "10.4.0.0/16;1.1.1.1;;;100,-3;i;\n"
                          "10.5.0.0/16;1.1.1.1;;;100;z;\n"
                          "230.0.0.0;1.1.1.1;;;100;i;\n" // no class mask
                          "\n"
                          "10.6.0.0/16;1.1.1.1;;;100;i;\n");
    Warnings warnings;
    const auto routes = read_route_records(in, "f.gdf", 1, "top.x", warnings);
    EXPECT_EQ(describe(routes), "10.1.0.0/16 [1 100] 0 med 0\n10.6.0.0/16 [1 100] 0 med 0\n");
    EXPECT_EQ(
        texts(warnings),
        "top.x: route file f.gdf line 3: \"10.2.0.0/33\" is not a network; the line is skipped\n"
        "top.x: route file f.gdf line 4: expected 6 fields separated by \";\", found 1; the line is skipped\n"
        "top.x: route file f.gdf line 5: MED \"x\" is not a number; the line is skipped\n"
        "top.x: route file f.gdf line 6: AS path \"100,-3\" is not a list of AS numbers; the line is skipped\n"
        "top.x: route file f.gdf line 7: origin \"z\" is none of \"i\", \"e\", \"?\"; the line is skipped\n"
        "top.x: route file f.gdf line 8: \"230.0.0.0\" is not a network; the line is skipped\n");
}

TEST(RouteFile, FoundInTheFirstDirectoryThatHasItAndReadForExternalAsNodesOnly) {
    // The process ID in the name keeps concurrent runs from sharing the directory.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("routesim_rf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(base / "one");
    std::filesystem::create_directories(base / "two");
    // peer.gdf is only in "two", while "one" exists and holds another file, so the search must
    // move past "one" to find it.
    std::ofstream(base / "two" / "peer.gdf") << "#h\n192.0.2.0/24;1.1.1.1;;;64500,7;i;\n";
    std::ofstream(base / "one" / "other.gdf") << "#h\n";
    TestNet net;
    net.external_as("x", 64500);
    net.interface("x", "ge0", "10.0.0.9/24");
    // Only the first neighbour of x names a route file; the second must end up with no announced
    // routes.
    net.node_attributes("x")["BGP Parameters"] = json::array(
        {{{"Neighbor Information",
           json::array({{{"IP Address", "10.0.0.1"}, {"Remote AS", 65000}, {"Route File", "peer"}},
                        {{"IP Address", "10.0.0.2"}, {"Remote AS", 65000}}})}}});
    net.interface("r", "ge0", "10.0.0.1/24");
    net.ip("r")["Autonomous System Number"] = 65000;
    // Router r is not an external AS node, so its route file is warned about and never read, even
    // though peer.gdf exists.
    net.node_attributes("r")["BGP Parameters"] = json::array(
        {{{"Neighbor Information",
           json::array({{{"IP Address", "10.0.0.9"}, {"Remote AS", 64500}, {"Route File", "peer"}}})}}});
    // The directories are searched in this order, so "one" comes before "two".
    const Read r = read(net, {(base / "one").string(), (base / "two").string()});
    // Removed before any ASSERT can return early and leave the directory behind. The routes have
    // already been read into r.
    std::filesystem::remove_all(base);
    ASSERT_EQ(r.network.routers.size(), 2u);
    EXPECT_TRUE(r.network.routers[0].external_as);
    // The file's path 64500,7 already starts with x's own AS 64500, so it is not doubled.
    EXPECT_EQ(describe(r.bgp[0].neighbors[0].announced), "192.0.2.0/24 [64500 7] 0 med 0\n");
    EXPECT_TRUE(r.bgp[0].neighbors[1].announced.empty());
    EXPECT_TRUE(r.bgp[1].neighbors[0].announced.empty());
    EXPECT_EQ(texts(r.warnings),
              "top.r: \"BGP Parameters [0].Neighbor Information [0].Route File\" is set on a router "
              "that is no external AS node; it is not read\n");
}

// Routers a and b share a segment through two chained switches. Router c's link to a host gives it
// a segment of its own, and unlinked d gets -1.
TEST(Segments, SwitchesJoinTheirLinksHostsDoNot) {
    TestNet net;
    net.bridge("sw1");
    net.bridge("sw2");
    net.host("pc", "10.0.0.50/24");
    for (const char* r : {"a", "b", "c", "d"})
        net.interface(r, "ge0",
                      std::string("10.0.0.") +
                          (r[0] == 'a'   ? "1"
                           : r[0] == 'b' ? "2"
                           : r[0] == 'c' ? "3"
                                         : "4") +
                          "/24");
    net.link("a", "ge0", "sw1", "p1");
    net.link("sw1", "up", "sw2", "down");
    net.link("b", "ge0", "sw2", "p1");
    net.link("c", "ge0", "pc", "IF0");
    const Read r = read(net);
    // Each router has only ge0, so interface 0 is the one that was linked.
    const auto segment = [&](size_t i) { return r.network.routers[i].interfaces[0].segment; };
    EXPECT_GE(segment(0), 0);
    EXPECT_EQ(segment(0), segment(1)); // through two switches
    EXPECT_GE(segment(2), 0);
    EXPECT_NE(segment(2), segment(0)); // a host bridges nothing
    EXPECT_EQ(segment(3), -1);         // no link
}

} // namespace
} // namespace routesim::test
