// Display Reachability, its paths, the reachability report, Show IGP Route
// and Clear as a user works them, through the xeqhost ui loop on the built
// plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lab_model.hpp"
#include "ui_session.hpp"
#include "xeq_host.h"
#include "xeq_ui.hpp"

namespace {

// r1 is linked to r2 only; r3 sits on r1's second subnet without a link;
// r4 and r5 both hold 10.0.14.9 on r1's third subnet.
std::string lab_model() {
    // Paths below name the link object between r1 and r2 as top.lab.r1-r2, and every object name
    // takes the top.lab prefix.
    return LabModel("lab")
        .router("r1", {{"r1-ge0", "10.0.12.1", "255.255.255.0"},
                       {"r1-ge1", "10.0.13.1", "255.255.255.0"},
                       {"r1-ge2", "10.0.14.1", "255.255.255.0"}})
        .router("r2", {{"r2-ge0", "10.0.12.2", "255.255.255.0"}, {"r2-ge1", "10.0.23.2", "255.255.255.0"}})
        .router("r3", {{"r3-ge0", "10.0.13.3", "255.255.255.0"}})
        .router("r4", {{"r4-ge0", "10.0.14.9", "255.255.255.0"}})
        .router("r5", {{"r5-ge0", "10.0.14.9", "255.255.255.0"}})
        .link("r1", "r1-ge0", "r2", "r2-ge0")
        .json();
}

// Each next hop is given as (address, metric, insert time): "-1" is shown as N/A in the tooltip
// and "12.5" as 12.500s, as the attribute test below checks.
std::string lab_routes(const std::string& r1_protocol = "ospf") {
    return RoutingFile()
        .router("top.lab.r1")
        .route("10.50.0.0/16", r1_protocol, 1, {{"10.0.12.2", 20, "-1"}, {"10.0.13.3", 30, "12.5"}})
        .route("10.60.0.0/16", "bgp", 65000, {{"10.0.13.3", 0, "1"}})
        .route("10.70.0.0/16", "bgp", 65000, {{"10.0.12.2", 0, "1"}})
        .route("10.80.0.0/16", "static", 0, {{"10.0.14.9", 1, "-1"}})
        .route("10.0.13.0/24", "direct", -1, {{"10.0.13.1", 0, "-1"}})
        .router("top.lab.r2")
        .route("10.50.0.0/16", "direct", -1, {{"10.0.23.2", 0, "-1"}})
        .router("top.lab.r3")
        .route("0.0.0.0/0", "static", 0, {{"10.0.13.1", 1, "-1"}})
        .router("top.lab.r4")
        .route("10.50.0.0/16", "none", -1, {})
        .router("top.lab.ghost")
        .route("10.50.0.0/16", "rip", 1, {{"10.0.12.1", 2, "3"}})
        .xml();
}

class Lab : public ModelDir {
public:
    // Each Lab is a new model directory holding this model and these routes, so no case sees
    // another's marks or paths.
    Lab() : ModelDir("lab", lab_model(), lab_routes()) {}
};

// The script that opens the window and displays network.
std::string display(const std::string& network, bool aggregate, bool next_hops = true) {
    // The network is quoted so that an empty text or one holding spaces still reaches the edit
    // field as a single argument.
    return std::string(kOpenAnalysis) + "type ra/find_network edt_ip_network \"" + network + "\"\n" +
           "toggle ra/find_network chk_aggregate " + (aggregate ? "on" : "off") + "\n" +
           "toggle ra/find_network chk_next_hop " + (next_hops ? "on" : "off") + "\n" +
           "press ra/find_network btk_display\n";
}
// kOpenAnalysis counts as one command, so display() fills indexes 0 to 4. A test that runs
// commands ahead of display() moves every later index along by the same number.
constexpr size_t kAfterDisplay = 5; // the first command after display()

std::vector<std::string> paths(const std::string& model_output) {
    return lines_starting(model_output, "path: ");
}
std::vector<std::string> marks(const std::string& model_output) {
    return lines_starting(model_output, "marked: ");
}

// The host's colour value is cut to its low 24 bits, the form the attr command prints.
std::string colour_text(double red, double green, double blue) {
    return std::to_string(Xeq_Gui_Color_From_RGB(red, green, blue) & 0xFFFFFFu);
}

TEST(RaDisplay, EachNextHopOwnerGetsAPathThroughTheLinkWhenThereIsOne) {
    struct Case {
        const char* network;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        // Two next hops: one over the link, one straight to an unlinked
        // router. r2's next hop is its own address and the ghost router is
        // no object of the model: neither draws.
        {"10.50.0.0/16",
         {"path: top.ospf: r1 (r1-ge0) -> r2 (r2-ge0) (ra_next_hop_path): top.lab.r1 -> top.lab.r1-r2 -> top.lab.r2",
          "path: top.ospf: r1 (r1-ge1) -> r3 (r3-ge0) (ra_next_hop_path): top.lab.r1 -> top.lab.r3"}},
        // BGP to a router two hops away: a shortcut; to a linked
        // neighbour: an ordinary path.
        {"10.60.0.0/16",
         {"path: top.bgp: r1 (r1-ge1) -> r3 (r3-ge0) (ra_shortcut_path): top.lab.r1 -> top.lab.r3"}},
        {"10.70.0.0/16",
         {"path: top.bgp: r1 (r1-ge0) -> r2 (r2-ge0) (ra_next_hop_path): top.lab.r1 -> top.lab.r1-r2 -> top.lab.r2"}},
        // A next hop two interfaces own: one path to each.
        {"10.80.0.0/16",
         {"path: top.static: r1 (r1-ge2) -> r4 (r4-ge0) (ra_next_hop_path): top.lab.r1 -> top.lab.r4",
          "path: top.static: r1 (r1-ge2) -> r5 (r5-ge0) (ra_next_hop_path): top.lab.r1 -> top.lab.r5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        Lab lab;
        const Transcript t = lab.run(display(c.network, false) + "model\n");
        // A fresh Lab per case keeps the paths of one case out of the next one's model dump.
        EXPECT_EQ(paths(t.raw(kAfterDisplay)), c.paths);
    }
}

// Regression: r1 and r2 linked directly and through a switch, a next hop
// across the switch took the switch's link, which does not join the two:
// the host could not connect the path, left empty. It joins them directly.
TEST(RaDisplay, ANextHopAcrossASwitchBesideADirectLinkIsDrawn) {
    const std::string model =
        LabModel("lab")
            .router("r1",
                    {{"r1-ge0", "10.0.12.1", "255.255.255.252"}, {"r1-sw", "10.0.0.1", "255.255.255.0"}})
            .router("r2",
                    {{"r2-ge0", "10.0.12.2", "255.255.255.252"}, {"r2-sw", "10.0.0.2", "255.255.255.0"}})
            .object(R"({"name": "top.lab.sw", "type": "node"})")
            .link("r1", "r1-ge0", "r2", "r2-ge0")
            .link("r1", "r1-sw", "sw", "p1")
            .link("r2", "r2-sw", "sw", "p2")
            .json();
    const ModelDir lab("lab", model,
                       RoutingFile()
                           .router("top.lab.r1")
                           .route("10.50.0.0/16", "ospf", 1, {{"10.0.12.2", 20, "1"}, {"10.0.0.2", 20, "1"}})
                           .xml());
    // Both next hops belong to r2: the one on the /30 goes through the direct link object, and the
    // one across the switch is drawn straight from r1 to r2 with no link between them.
    const Transcript t = lab.run(display("10.50.0.0/16", false) + "model\n");
    EXPECT_EQ(
        paths(t.raw(kAfterDisplay)),
        (std::vector<std::string>{
            "path: top.ospf: r1 (r1-ge0) -> r2 (r2-ge0) (ra_next_hop_path): top.lab.r1 -> top.lab.r1-r2 -> "
            "top.lab.r2",
            "path: top.ospf: r1 (r1-sw) -> r2 (r2-sw) (ra_next_hop_path): top.lab.r1 -> top.lab.r2"}));
}

// Regression: interfaces without an address read as 0.0.0.0/0 and, listed
// first, named the source of every path drawn from their router.
TEST(RaDisplay, AnInterfaceWithoutAnAddressNeverNamesThePathsSource) {
    const std::string model =
        LabModel("lab")
            .router("r1", {{"r1-ge7", "Unassigned", ""},
                           {"r1-ge8", "Auto Assigned", "255.255.255.0"},
                           {"r1-ge9", "", ""},
                           {"r1-ge0", "10.0.12.1", "255.255.255.0"}})
            .router("r2", {{"r2-ge9", "Unassigned", ""}, {"r2-ge0", "10.0.12.2", "255.255.255.0"}})
            .link("r1", "r1-ge0", "r2", "r2-ge0")
            .json();
    const ModelDir lab(
        "lab", model,
        RoutingFile().router("top.lab.r1").route("10.50.0.0/16", "ospf", 1, {{"10.0.12.2", 20, "-1"}}).xml());
    // r1's interfaces with no usable address are listed ahead of r1-ge0, yet the path must still
    // name r1-ge0 as its source.
    const Transcript t = lab.run(display("10.50.0.0/16", false) + "model\n");
    EXPECT_EQ(
        paths(t.raw(kAfterDisplay)),
        std::vector<std::string>{
            "path: top.ospf: r1 (r1-ge0) -> r2 (r2-ge0) (ra_next_hop_path): top.lab.r1 -> top.lab.r1-r2 -> top.lab.r2"});
}

TEST(RaDisplay, PathsCarryTheRouteInTheirAttributes) {
    Lab lab;
    const std::string to_r2 = "\"top.ospf: r1 (r1-ge0) -> r2 (r2-ge0)\"";
    const std::string to_r3 = "\"top.ospf: r1 (r1-ge1) -> r3 (r3-ge0)\"";
    const std::string shortcut = "\"top.bgp: r1 (r1-ge1) -> r3 (r3-ge0)\"";
    const Transcript t = lab.run(display("10.50.0.0/16", false) + "attr " + to_r2 +
                                     " tooltip\n"
                                     "attr " +
                                     to_r3 +
                                     " tooltip\n"
                                     "attr " +
                                     to_r2 +
                                     " color\n"
                                     "attr " +
                                     to_r2 +
                                     " thickness\n"
                                     "attr " +
                                     to_r2 + " src_node\n" +
                                     "type ra/find_network edt_ip_network 10.60.0.0/16\n"
                                     "press ra/find_network btk_display\n"
                                     "attr " +
                                     shortcut +
                                     " src_node\n"
                                     "attr " +
                                     shortcut +
                                     " next_hop\n"
                                     "attr " +
                                     shortcut +
                                     " thickness\n"
                                     "attr " +
                                     shortcut + " color\n",
                                 1); // the last two attributes are missing
    // The first next hop's insert time "-1" reads N/A, and its tooltip shows the route's protocol
    // with its number.
    EXPECT_HAS(t.raw(5), "tooltip = Destination: 10.50.0.0\nProtocol: ospf (1)\nNext Hop: 10.0.12.2 \n"
                         "Insert Time: N/A\nMetric: 20\n");
    // The second next hop's insert time "12.5" reads as 12.500s.
    EXPECT_HAS(t.raw(6), "tooltip = Destination: 10.50.0.0\nProtocol: ospf (1)\nNext Hop: 10.0.13.3 \n"
                         "Insert Time: 12.500s \nMetric: 30\n");
    EXPECT_HAS(t.raw(7), "color = " + colour_text(0.1607, 0.745, 0.1999) + "\n");
    EXPECT_HAS(t.raw(8), "thickness = 5\n");
    // A next-hop path carries no src_node, whereas the shortcut path below does, along with its
    // next_hop, and has no color.
    EXPECT_HAS(t.raw(9), "has no attribute 'src_node'");
    EXPECT_HAS(t.raw(12), "src_node = top.lab.r1\n");
    EXPECT_HAS(t.raw(13), "next_hop = 10.0.13.3\n");
    EXPECT_HAS(t.raw(14), "thickness = 5\n");
    EXPECT_HAS(t.raw(15), "has no attribute 'color'");
}

TEST(RaDisplay, MarksEachRouterWithItsRoutesIconAndShowsTheReport) {
    Lab lab;
    const std::string csv = lab.file("reach.csv");
    const Transcript t = lab.run(display("10.50.0.0/16", true) +
                                 "model\n"
                                 "show ra/reach_report\n"
                                 "press ra/reach_report btn_export\n"
                                 "show chooser\n"
                                 "choose " +
                                 csv +
                                 "\n"
                                 "press ra/reach_report btn_export\n"
                                 "choose " +
                                 lab.file("missing/reach.csv") + "\n");
    // r4's route of protocol none marks nothing and the ghost router is no model object, so only
    // three routers are marked; the direct route gives r2 the "selection" icon.
    EXPECT_EQ(marks(t.raw(kAfterDisplay)),
              (std::vector<std::string>{"marked: top.lab.r1 [O]", "marked: top.lab.r2 [selection]",
                                        "marked: top.lab.r3 [S]"}));
    // Longest match per router, from the default route down; a route of
    // protocol "none" gives no icon, a router of another model none either.
    EXPECT_HAS(t.at(kAfterDisplay + 1), "dialog ra/reach_report \"10.50.0.0/16\"");
    // r3's default route comes first because it is met at the root, and the /16 routers follow in
    // filing order. Several next hops are joined by commas in the Metric and Next Hops columns.
    EXPECT_HAS(t.at(kAfterDisplay + 1),
               "tbl_reach_report table Routers that reach the network: 5 row(s)\n"
               " Router | Route | Protocol | Metric | Next Hops | Icon\n"
               " top.lab.r3 | 0.0.0.0/0 | static | 1 | 10.0.13.1 | S\n"
               " top.lab.r1 | 10.50.0.0/16 | ospf | 20,30 | 10.0.12.2,10.0.13.3 | O\n"
               " top.lab.r2 | 10.50.0.0/16 | direct | 0 | 10.0.23.2 | selection\n"
               " top.lab.r4 | 10.50.0.0/16 | none | - | - | (none)\n"
               " top.lab.ghost | 10.50.0.0/16 | rip | 2 | 10.0.12.1 | (not in the model)\n");
    // kAfterDisplay + 3 is the show chooser after the first export press, which opened a save
    // dialog limited to .csv files.
    EXPECT_HAS(t.at(kAfterDisplay + 3), "chooser \"Export Reachability Report\": save a file from . (*.csv)");
    // Fields holding commas are quoted in the CSV, while the table above shows them bare.
    EXPECT_EQ(read_file(csv), "Router,Route,Protocol,Metric,Next Hops,Icon\n"
                              "top.lab.r3,0.0.0.0/0,static,1,10.0.13.1,S\n"
                              "top.lab.r1,10.50.0.0/16,ospf,\"20,30\",\"10.0.12.2,10.0.13.3\",O\n"
                              "top.lab.r2,10.50.0.0/16,direct,0,10.0.23.2,selection\n"
                              "top.lab.r4,10.50.0.0/16,none,-,-,(none)\n"
                              "top.lab.ghost,10.50.0.0/16,rip,2,10.0.12.1,(not in the model)\n");
    // The second export names a file in a folder that does not exist, so writing fails with a
    // warning.
    EXPECT_HAS(t.at(kAfterDisplay + 6), "warning: The reachability report could not be written to");
}

// Regression: a router named in the export file as a formula reached the
// report's CSV file as one.
TEST(RaDisplay, TheReportsCsvMarksCellsASpreadsheetWouldRunAsText) {
    const ModelDir lab("lab", lab_model(),
                       RoutingFile()
                           .router("=1+2")
                           .route("10.50.0.0/16", "rip", 1, {{"10.0.12.1", 2, "3"}})
                           .router("@SUM(A1)")
                           .route("10.50.0.0/16", "none", -1, {})
                           .xml());
    const std::string csv = lab.file("reach.csv");
    lab.run(display("10.50.0.0/16", true) + "press ra/reach_report btn_export\nchoose " + csv + "\n");
    // A leading apostrophe keeps a router name starting with = or @ from being read as a formula;
    // neither router is in the model.
    EXPECT_EQ(read_file(csv), "Router,Route,Protocol,Metric,Next Hops,Icon\n"
                              "'=1+2,10.50.0.0/16,rip,2,10.0.12.1,(not in the model)\n"
                              "'@SUM(A1),10.50.0.0/16,none,-,-,(not in the model)\n");
}

TEST(RaDisplay, TheReportFollowsEveryDisplayAndGoesWithClearAndWithTheWindow) {
    Lab lab;
    const Transcript t =
        lab.run(display("10.50.0.0/16", false) + "type ra/find_network edt_ip_network 10.50/16\n"
                                                 "press ra/find_network btk_display\n"
                                                 "answer OK\n"
                                                 "show all\n"
                                                 "type ra/find_network edt_ip_network 10.99.0.0/16\n"
                                                 "press ra/find_network btk_display\n"
                                                 "show ra/reach_report\n"
                                                 "press ra/find_network btn_clear\n"
                                                 "show all\n"
                                                 "press ra/find_network btk_display\n"
                                                 "close ra/find_network\n"
                                                 "show all\n");
    // A text that does not parse is said, and the report of the marks it
    // cleared goes.
    EXPECT_HAS(t.at(kAfterDisplay + 1), "prompt: Invalid IP Network");
    EXPECT_LACKS(t.at(kAfterDisplay + 3), "ra/reach_report");
    // A network no router has a route to: the report shows it.
    EXPECT_HAS(t.at(kAfterDisplay + 6), "dialog ra/reach_report \"10.99.0.0/16\"");
    EXPECT_HAS(t.at(kAfterDisplay + 6), "0 row(s)\n");
    EXPECT_LACKS(t.at(kAfterDisplay + 8), "ra/reach_report");
    EXPECT_HAS(t.at(kAfterDisplay + 8), "dialog ra/find_network");
    // Closing the find_network window leaves no window open, so no report is left behind either.
    EXPECT_EQ(t.at(kAfterDisplay + 11), "> show all\nno window is open\n");
}

// A display says what it marked, drew and opened without a show, and Clear
// what it took away.
TEST(RaDisplay, DisplayAndClearSayWhatTheyChanged) {
    Lab lab;
    const Transcript t = lab.run(display("10.50.0.0/16", true) + "press ra/find_network btn_clear\n");
    EXPECT_EQ(
        lines_starting(t.raw(kAfterDisplay - 1), "changed: "),
        std::vector<std::string>{"changed: opened ra/reach_report \"10.50.0.0/16\"; marked top.lab.r1 [O], "
                                 "top.lab.r2 [selection], top.lab.r3 [S]; drew 3 paths"});
    // Clear, the next command, undoes exactly what the display reported: the report, all three
    // marks and all three paths.
    EXPECT_EQ(lines_starting(t.raw(kAfterDisplay), "changed: "),
              std::vector<std::string>{"changed: closed ra/reach_report; unmarked top.lab.r1, top.lab.r2, "
                                       "top.lab.r3; removed 3 paths"});
}

// Thousands of routers may be marked at once: a few are named, the rest
// counted.
TEST(RaDisplay, ALargeMarkingIsCountedNotListed) {
    LabModel model("many");
    RoutingFile routes;
    // Seven routers, each with only a default route and no next hop, so aggregate routes mark all
    // seven and nothing is drawn.
    for (int r = 1; r <= 7; ++r) {
        const std::string name = "r" + std::to_string(r);
        model.router(name, {{name + "-ge0", "10.0." + std::to_string(r) + ".1", "255.255.255.0"}});
        routes.router("top.many." + name).route("0.0.0.0/0", "static", 0, {});
    }
    const ModelDir dir("many", model.json(), routes.xml());
    const Transcript t = dir.run(display("10.50.0.0/16", true, false));
    // Five routers are named and the remaining two are counted as "and 2 more".
    EXPECT_EQ(
        lines_starting(t.raw(kAfterDisplay - 1), "changed: "),
        std::vector<std::string>{"changed: opened ra/reach_report \"10.50.0.0/16\"; marked top.many.r1 [S], "
                                 "top.many.r2 [S], top.many.r3 [S], top.many.r4 [S], top.many.r5 [S] and 2 "
                                 "more"});
}

TEST(RaDisplay, WithNodesSelectedOnlySelectedRoutersAreMarked) {
    struct Case {
        const char* selection;
        std::vector<std::string> marked;
    };
    const std::vector<std::string> all = {"marked: top.lab.r1 [O]", "marked: top.lab.r2 [selection]",
                                          "marked: top.lab.r3 [S]"};
    const Case cases[] = {
        {"", all},
        {"select top.lab.r1\n", {"marked: top.lab.r1 [O]"}},
        {"select top.lab.r1 top.lab.r1-r2\n", {"marked: top.lab.r1 [O]"}},
        {"select top.lab.r1-r2\n", all}, // a link is no node
        {"select top.lab.r5\n", {}},     // a node without a route there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        Lab lab;
        const Transcript t = lab.run(std::string(c.selection) + display("10.50.0.0/16", true) + "model\n");
        // A selection adds one command ahead of display(), so the model dump moves one index
        // along.
        const size_t at = kAfterDisplay + (c.selection[0] == '\0' ? 0 : 1);
        EXPECT_EQ(marks(t.raw(at)), c.marked);
    }
}

TEST(RaDisplay, NextHopsAreDrawnOnlyWithShowNextHops) {
    Lab lab;
    const Transcript t = lab.run(display("10.50.0.0/16", false, false) + "model\n");
    // Aggregate routes are off: r1 and r2 are marked, r4's route of protocol none marks nothing,
    // and the ghost router is no model object.
    EXPECT_EQ(marks(t.raw(kAfterDisplay)).size(), 2u);
    EXPECT_TRUE(paths(t.raw(kAfterDisplay)).empty());
}

// A text that does not parse clears the earlier marks and paths as any
// display does, and says why nothing is marked instead of showing an empty
// report, which would read as "no router reaches it".
TEST(RaDisplay, DisplayClearsFirstAndSaysWhenTheTextDoesNotParse) {
    // Sixty characters, of which the prompt quotes only the first 48.
    const std::string long_text(60, '9');
    struct Case {
        std::string text;
        std::string said; // the prompt's first line; empty: the text parses
    };
    const Case cases[] = {
        {"10.50.0/16", "\"10.50.0/16\" is not an IP network or address."},
        {"10.50.0.0/33", "\"10.50.0.0/33\" is not an IP network or address."},
        {"10.0.13.300", "\"10.0.13.300\" is not an IP network or address."},
        {"", "No IP network or address was typed."},
        {long_text, "\"" + long_text.substr(0, 48) + "\" is not an IP network or address."},
        {"10.70.0.0/16", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Lab lab;
        // Aggregate routes stay off from the first display, and next hops are switched off, so a
        // valid text marks routers but draws no path.
        const Transcript t =
            lab.run(display("10.50.0.0/16", false) + "type ra/find_network edt_ip_network \"" + c.text +
                    "\"\n"
                    "toggle ra/find_network chk_next_hop off\n"
                    "press ra/find_network btk_display\n" +
                    (c.said.empty() ? "" : "answer OK\n") + "model\nshow\n");
        // Command indexes: type 5, toggle 6, press 7, then answer OK at 8 when a prompt shows, and
        // model after that.
        const size_t model_at = kAfterDisplay + (c.said.empty() ? 3 : 4);
        const std::string& model = t.raw(model_at);
        EXPECT_TRUE(paths(model).empty());
        const std::vector<std::string> marked = marks(model);
        if (c.said.empty()) {
            EXPECT_EQ(marked, std::vector<std::string>{"marked: top.lab.r1 [B]"});
            EXPECT_HAS(t.raw(model_at + 1), "dialog ra/reach_report \"10.70.0.0/16\"");
        } else {
            EXPECT_TRUE(marked.empty());
            // kAfterDisplay + 2 is the press of Display, whose output must carry the whole prompt
            // with its OK button.
            EXPECT_EQ(t.raw(kAfterDisplay + 2),
                      "> press ra/find_network btk_display\nprompt: Invalid IP Network: " + c.said +
                          " / Type a network as 10.1.0.0/16 or an address as "
                          "10.1.2.3. [OK]\n");
            EXPECT_LACKS(t.raw(model_at + 1), "ra/reach_report");
        }
    }
}

// Without aggregate routes an address finds only routes to that one
// address: the page's help says so, as users expect otherwise.
TEST(RaDisplay, TheHelpSaysAnAddressNeedsAggregateRoutes) {
    Lab lab;
    const Transcript t = lab.run(std::string(kOpenAnalysis) + "press ra/find_network btn_ntwk_help\n");
    // The press is index 1, right after kOpenAnalysis.
    EXPECT_HAS(t.at(1), "An address is looked up as its own /32 network: without Include aggregate routes it "
                        "finds only routers with a route to that one address");
}

TEST(RaDisplay, ARewrittenExportFileIsReadForTheNextDisplay) {
    Lab lab;
    // One session runs both scripts, so the second display can see the routes file rewritten
    // between them.
    xeqhost::Session session(lab.options());
    // Aggregate routes are off, so only r1 and r2 are marked at first.
    const std::string first = run_in(session, display("10.50.0.0/16", false) + "model\n");
    EXPECT_EQ(marks(Transcript(first).raw(kAfterDisplay)),
              (std::vector<std::string>{"marked: top.lab.r1 [O]", "marked: top.lab.r2 [selection]"}));
    lab.rewrite_routes(RoutingFile().router("top.lab.r1").route("10.50.0.0/16", "rip", 1, {}).xml());
    // The window closes when a script ends; opened again, it shows what was
    // typed before.
    const std::string second =
        run_in(session, std::string(kOpenAnalysis) + "press ra/find_network btk_display\nmodel\n");
    // Index 2 is the model dump after kOpenAnalysis and the press; r1's route is now RIP.
    EXPECT_EQ(marks(Transcript(second).raw(2)), std::vector<std::string>{"marked: top.lab.r1 [R]"});
}

// Regression: the file's time was compared to the second, so a file
// rewritten within the second it was first read (a run still writing it
// when Display was pressed) was never read again. Within one window: the
// same second with other nanoseconds, then the same time to the
// nanosecond with another size.
TEST(RaDisplay, AnExportFileRewrittenWithinTheSameSecondIsReadAgain) {
    using namespace std::chrono_literals;
    Lab lab;
    // The file's time is cut to the whole second and then moved 100 ns into it, so both rewrites
    // below stay within that second.
    const auto second =
        std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(lab.routes()));
    // Every later write time differs from this one only in nanoseconds.
    std::filesystem::last_write_time(lab.routes(), second + 100ns);
    const std::string rip = RoutingFile().router("top.lab.r1").route("10.50.0.0/16", "rip", 1, {}).xml();
    const std::string static_route =
        RoutingFile().router("top.lab.r1").route("10.50.0.0/16", "static", 1, {}).xml();
    // The two rewrites share one write time to the nanosecond, so only their sizes tell them
    // apart.
    ASSERT_NE(rip.size(), static_route.size());
    const std::string again = "press ra/find_network btk_display\nmodel\n";
    // The callback writes the RIP routes for part 1 and the static routes for any other part, each
    // stamped with the same second plus 200 ns.
    ScriptInParts script({display("10.50.0.0/16", false) + "model\n", again, again}, [&](size_t part) {
        lab.rewrite_routes(part == 1 ? rip : static_route);
        std::filesystem::last_write_time(lab.routes(), second + 200ns);
    });
    std::istream in(&script);
    std::ostringstream out;
    xeqhost::Session session(lab.options());
    ASSERT_EQ(session.run(in, out), 0) << out.str();
    const Transcript t(out.str());
    // Model dumps at 5, 7 and 9 follow the three displays and must show the original, the RIP and
    // the static routes in turn.
    EXPECT_EQ(marks(t.raw(kAfterDisplay)),
              (std::vector<std::string>{"marked: top.lab.r1 [O]", "marked: top.lab.r2 [selection]"}));
    EXPECT_EQ(marks(t.raw(kAfterDisplay + 2)), std::vector<std::string>{"marked: top.lab.r1 [R]"});
    EXPECT_EQ(marks(t.raw(kAfterDisplay + 4)), std::vector<std::string>{"marked: top.lab.r1 [S]"});
}

// A shortcut path, the IGP trace it draws, a subnet's icon and a path
// the user drew: Clear takes every icon and analysis path, and only those.
TEST(RaDisplay, ClearLeavesNoIconAndNoAnalysisPath) {
    Lab lab;
    xeqhost::Session session(lab.options());
    const XeqT_Model_Handle model = session.model();
    run_in(session, display("10.60.0.0/16", true) + "click \"top.bgp: r1 (r1-ge1) -> r3 (r3-ge0)\"\n"
                                                    "popup \"Show IGP Route\"\n");
    // An icon set straight on the subnet, not by the analysis, which Clear must still remove.
    ASSERT_EQ(Xeq_Nt_Object_Overlay_Icon_Name_Set(Xeq_Obj_From_Hname_Get(model, "top.lab"), "O"), 1);
    // A path of model user_path joining r1 and r3, installed through the host API, which Clear
    // must leave in place.
    const XeqT_Obj_Handle users = Xeq_Obj_Create(XEQC_OBJ_PATH);
    Xeq_Obj_Attr_Set(users, "model", "user_path");
    Xeq_Obj_Attr_Set(users, "name", "mine");
    XeqT_Obj_List route = Xeq_Obj_List_Create();
    Xeq_Obj_List_Insert(route, Xeq_Obj_From_Hname_Get(model, "top.lab.r1"), -1);
    Xeq_Obj_List_Insert(route, Xeq_Obj_From_Hname_Get(model, "top.lab.r3"), -1);
    ASSERT_EQ(Xeq_Obj_Path_Install_Connect(users, route), 1);
    Xeq_Obj_List_Destroy(route);

    const Transcript before(run_in(session, "model\n"));
    EXPECT_EQ(marks(before.raw(0)).size(), 3u); // r1, r3 and the subnet
    EXPECT_EQ(paths(before.raw(0)).size(), 4u); // shortcut, r3's default route, the trace, the user's

    const Transcript after(
        run_in(session, std::string(kOpenAnalysis) + "press ra/find_network btn_clear\nmodel\n"));
    // Clear runs in a new script: kOpenAnalysis is 0, the press 1 and the model dump 2.
    EXPECT_TRUE(marks(after.raw(2)).empty());
    EXPECT_EQ(paths(after.raw(2)),
              std::vector<std::string>{"path: top.mine (user_path): top.lab.r1 -> top.lab.r3"});
}

TEST(RaShortcut, OnlyTheRightButtonOpensTheMenu) {
    Lab lab;
    xeqhost::Session session(lab.options());
    const Transcript t(run_in(session, display("10.60.0.0/16", false) +
                                           "click \"top.bgp: r1 (r1-ge1) -> r3 (r3-ge0)\" left\n"
                                           "show\n"));
    // The left click opens no popup menu.
    EXPECT_LACKS(t.at(kAfterDisplay + 1), "popup menu");
    // The handler is called directly to try button values that no script command can send.
    const auto click = reinterpret_cast<int (*)(XeqT_Obj_Handle, int)>(
        xeq::ui::resolve_export("ra_shortcut_path_click_handler"));
    ASSERT_NE(click, nullptr);
    const XeqT_Obj_Handle path =
        Xeq_Obj_From_Hname_Get(session.model(), "top.bgp: r1 (r1-ge1) -> r3 (r3-ge0)");
    // Of the values tried, only 1 opens the menu; each of the others returns 0 and leaves no menu
    // open.
    for (const int type : {0, 2, -1}) {
        EXPECT_EQ(click(path, type), 0) << type;
        EXPECT_FALSE(xeq::ui::popup_menu().has_value()) << type;
    }
    EXPECT_EQ(click(path, 1), 1);
    EXPECT_EQ(xeq::ui::popup_menu(), std::vector<std::string>{"Show IGP Route"});
    // Dismissed, the menu's answer releases the handle's copy (a leak
    // under the address sanitizer otherwise) and draws nothing.
    const size_t drawn = Xeq_Topo_Object_Count_Get(session.model(), XEQC_OBJ_PATH);
    EXPECT_EQ(xeq::ui::dismiss_popup(), "");
    EXPECT_EQ(static_cast<size_t>(Xeq_Topo_Object_Count_Get(session.model(), XEQC_OBJ_PATH)), drawn);
}

TEST(RaShortcut, ShowIgpRouteClosesTheLastGapWithADirectHopInRed) {
    Lab lab;
    const Transcript t =
        lab.run(display("10.60.0.0/16", false) + "click \"top.bgp: r1 (r1-ge1) -> r3 (r3-ge0)\"\n"
                                                 "popup \"Show IGP Route\"\n"
                                                 "model\n"
                                                 "attr \"top.direct: r1 (r1-ge1) -> r3 (r3-ge0)\" color\n"
                                                 "attr \"top.direct: r1 (r1-ge1) -> r3 (r3-ge0)\" tooltip\n");
    EXPECT_EQ(
        paths(t.raw(kAfterDisplay + 2)),
        (std::vector<std::string>{
            "path: top.bgp: r1 (r1-ge1) -> r3 (r3-ge0) (ra_shortcut_path): top.lab.r1 -> top.lab.r3",
            "path: top.direct: r1 (r1-ge1) -> r3 (r3-ge0) (ra_next_hop_path): top.lab.r1 -> top.lab.r3"}));
    EXPECT_HAS(t.raw(kAfterDisplay + 3), "color = " + colour_text(1, 0, 0) + "\n");
    // The direct hop's tooltip names the next hop address as its destination and shows protocol
    // direct with its number -1.
    EXPECT_HAS(t.raw(kAfterDisplay + 4), "tooltip = Destination: 10.0.13.3\nProtocol: direct (-1)\n"
                                         "Next Hop: 10.0.13.3 \nInsert Time: 0.000s \nMetric: 0\n");
}

TEST(RaShortcut, AShortcutWhoseAttributesNameNothingFailsToDraw) {
    struct Case {
        const char* attribute;
        const char* value;
    };
    // Each case spoils one attribute of the shortcut before Show IGP Route is chosen.
    const Case cases[] = {
        {"next_hop", "10.0.13"},             // no address
        {"next_hop", "10.0.13.3.10.0.13.3"}, // too long for an address
        {"src_node", "top.lab.gone"},        // no object of the model
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Lab lab;
        xeqhost::Session session(lab.options());
        run_in(session, display("10.60.0.0/16", false));
        const XeqT_Obj_Handle path =
            Xeq_Obj_From_Hname_Get(session.model(), "top.bgp: r1 (r1-ge1) -> r3 (r3-ge0)");
        ASSERT_EQ(Xeq_Obj_Attr_Set(path, c.attribute, c.value), 1);
        testing::internal::CaptureStdout();
        run_in(session, "click \"top.bgp: r1 (r1-ge1) -> r3 (r3-ge0)\"\npopup \"Show IGP Route\"\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Path drawing failed\n");
        EXPECT_EQ(Xeq_Topo_Object_Count_Get(session.model(), XEQC_OBJ_PATH), 1);
    }
}

// A ring of routers, each with two equal-cost next hops (both ring
// neighbours) towards the BGP next hop: the interior routes loop. As each
// router is traced once, the trace ends, and draws both hops of every
// router exactly once.
TEST(RaShortcut, ShowIgpRouteEndsOnARoutingLoopWithEqualCostNextHops) {
    constexpr int kRouters = 24;
    LabModel model("ring");
    RoutingFile routes;
    // Adding kRouters before the modulo wraps the neighbours around the ring: name(-1) is r23 and
    // name(24) is r0.
    auto name = [](int i) { return std::string("r").append(std::to_string((i + kRouters) % kRouters)); };
    auto link_net = [](int i) {
        return std::string("10.1.").append(std::to_string((i + kRouters) % kRouters)).append(".");
    };
    // Router i's up interface shares 10.1.i.0/24 with router i+1's down interface, which is given
    // the address ending in .2.
    for (int i = 0; i < kRouters; ++i)
        model.router(name(i), {{name(i) + "-up", link_net(i) + "1", "255.255.255.0"},
                               {name(i) + "-down", link_net(i - 1) + "2", "255.255.255.0"}});
    for (int i = 0; i < kRouters; ++i)
        model.link(name(i), name(i) + "-up", name(i + 1), name(i + 1) + "-down");
    // far is linked to no router, so r0's BGP shortcut has an empty source interface, as the
    // path's name below shows.
    model.router("far", {{"far-ge0", "192.0.2.99", "255.255.255.0"}});
    for (int i = 0; i < kRouters; ++i) {
        // Both equal-cost next hops point into the ring, one at each neighbour, so following them
        // never reaches far.
        routes.router(model.hname(name(i)))
            .route("192.0.2.0/24", "ospf", 1,
                   {{link_net(i) + "2", 10, "1"}, {link_net(i - 1) + "1", 10, "1"}});
        if (i == 0) routes.route("10.99.0.0/16", "bgp", 65000, {{"192.0.2.99", 0, "2"}});
    }
    const ModelDir ring("ring", model.json(), routes.xml());
    const Transcript t =
        ring.run(display("10.99.0.0/16", false) + "click \"top.bgp: r0 () -> far (far-ge0)\"\n"
                                                  "popup \"Show IGP Route\"\n"
                                                  "model\n");
    const std::vector<std::string> drawn = paths(t.raw(kAfterDisplay + 2));
    // One shortcut plus two hops for each of the 24 routers gives 49 paths, and the set check
    // shows that none is drawn twice.
    EXPECT_EQ(drawn.size(), 1u + 2 * kRouters);
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), drawn.size());
    for (int i = 0; i < kRouters; ++i) {
        // Only the upward hop of each router is checked by name.
        const std::string up = "path: top.ospf: " + name(i) + " (" + name(i) + "-up) -> " + name(i + 1) +
                               " (" + name(i + 1) + "-down) (ra_next_hop_path): top.ring." + name(i) +
                               " -> top.ring." + name(i) + "-" + name(i + 1) + " -> top.ring." + name(i + 1);
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), up), drawn.end()) << up;
    }
}

// On the enterprise example: from a branch router over the WAN, both
// equal-cost core routers, each router once, and the provider link last.
TEST(RaShortcut, ShowIgpRouteTracesTheEnterpriseBackbone) {
    const ModelDir enterprise("enterprise", read_file(ENTERPRISE_DIR "/enterprise.json"),
                              read_file(ENTERPRISE_ROUTES));
    const Transcript t = enterprise.run(display("198.51.100.0/24", false) +
                                        "model\n"
                                        "click \"top.bgp: br1_a () -> isp_edge (isp_edge-ge0)\"\n"
                                        "popup \"Show IGP Route\"\n"
                                        "model\n");
    const std::vector<std::string> before = paths(t.raw(kAfterDisplay));
    // The dump after the trace minus every path present before it leaves the added paths, one
    // removal per earlier line; sorting makes the check independent of drawing order.
    std::vector<std::string> added = paths(t.raw(kAfterDisplay + 3));
    for (const std::string& line : before) added.erase(std::find(added.begin(), added.end(), line));
    std::sort(added.begin(), added.end());
    EXPECT_EQ(
        added,
        (std::vector<std::string>{
            "path: top.direct: hq_border (hq_border-ge0) -> isp_edge (isp_edge-ge0) (ra_next_hop_path): top.hq.hq_border -> top.isp-hq -> top.isp.isp_edge",
            "path: top.ospf: br1_a (br1_a-ge0) -> br1_wan (br1_wan-ge1) (ra_next_hop_path): top.branch1.br1_a -> top.branch1.br1_wan-br1_a -> top.branch1.br1_wan",
            "path: top.ospf: br1_wan (br1_wan-ge0) -> hq_wan (hq_wan-ge2) (ra_next_hop_path): top.branch1.br1_wan -> top.hq-branch1 -> top.hq.hq_wan",
            "path: top.ospf: hq_core1 (hq_core1-ge0) -> hq_border (hq_border-ge1) (ra_next_hop_path): top.hq.hq_core1 -> top.hq.hq_border-hq_core1 -> top.hq.hq_border",
            "path: top.ospf: hq_core2 (hq_core2-ge0) -> hq_border (hq_border-ge2) (ra_next_hop_path): top.hq.hq_core2 -> top.hq.hq_border-hq_core2 -> top.hq.hq_border",
            "path: top.ospf: hq_wan (hq_wan-ge0) -> hq_core1 (hq_core1-ge4) (ra_next_hop_path): top.hq.hq_wan -> top.hq.hq_core1-hq_wan -> top.hq.hq_core1",
            "path: top.ospf: hq_wan (hq_wan-ge1) -> hq_core2 (hq_core2-ge4) (ra_next_hop_path): top.hq.hq_wan -> top.hq.hq_core2-hq_wan -> top.hq.hq_core2",
        }));
}

} // namespace
