// The analysis window, Find Node and the IP report as a user works them:
// scripts of user acts run through the xeqhost ui loop on the built
// plug-in and a copy of the campus example.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reach/ra_gui.hpp"
#include "ui_session.hpp"
#include "xeq_ui.hpp"

namespace {

// A copy of the campus example, with or without its routing export file.
class Campus : public ModelDir {
public:
    // Without the export, an empty text is passed in place of the example's campus.atv.xml.
    explicit Campus(bool with_export = true)
        : ModelDir("campus", read_file(CAMPUS_DIR "/campus.json"),
                   with_export ? read_file(CAMPUS_DIR "/campus.atv.xml") : "") {}
};

// Live controllers of analysis windows, from their host pool.
int live_windows() { return kpl_pmo_live_count(kpl_pmo_define("RaGui", sizeof(RaGui), 1)); }

constexpr const char* kOpen = kOpenAnalysis;

TEST(RaWindow, WithoutExportDataTheAlertWaitsThenConfigureIsShown) {
    Campus campus(false);
    // The prompt waits for its answer: a script that stops there fails.
    campus.run(kOpen, 1);

    // The entries follow the commands: 0 opens, 1 shows while the prompt waits, 2 answers, 3 and 4
    // show after the answer, and 5 reads the configuration node.
    const Transcript t = campus.run(std::string(kOpen) + "show all\n"
                                                         "answer OK\n"
                                                         "show\n"
                                                         "show all\n"
                                                         "attr top.Config_Reachability_Analysis model\n");
    EXPECT_HAS(t.at(1), "prompt \"Feature Alert\" (waits for an answer)");
    EXPECT_HAS(t.raw(1), "  Reachability Analysis simulation export data not found.  Some\n"
                         "  features will not be available until Reachability Analysis is\n"
                         "  enabled and a simulation is run.  See the documentation for details.\n");
    EXPECT_LACKS(t.at(1), "dialog ra/"); // the pages load once it is answered
    EXPECT_HAS(t.at(3), "dialog ra/configure");
    EXPECT_LACKS(t.at(3), "dialog ra/find_network");
    // Without export data the selector offers no Display Reachability page. The parentheses mark
    // the page being shown.
    EXPECT_HAS(t.at(3), "Page: [Find Node] (Configure)\n");
    EXPECT_HAS(t.at(3), "chk_enable toggle Export routing tables: off");
    EXPECT_HAS(t.at(3), "chk_disable toggle Do not export routing tables: on");
    // Find Node is loaded as well, but hidden.
    EXPECT_HAS(t.at(4), "dialog ra/find_node \"Reachability Analysis\" at 120,80 420x240 (hidden)");
    EXPECT_HAS(t.at(4), "Page: [Find Node] (Configure)\n");
    // The configuration node was made for the preferences.
    EXPECT_HAS(t.at(5), "model = Reachability_Info_Config");
}

TEST(RaWindow, WithExportDataDisplayReachabilityIsShownAndTheOtherPagesWait) {
    Campus campus;
    // With export data all three pages load at once and only Display Reachability is visible. Each
    // page's selector has its own entry in parentheses.
    const Transcript t = campus.run(std::string(kOpen) + "show all\n");
    EXPECT_LACKS(t.at(1), "prompt");
    EXPECT_HAS(t.at(1), "dialog ra/find_network \"Reachability Analysis\" at 120,80 420x240\n");
    EXPECT_HAS(t.at(1), "Page: (Display Reachability) [Find Node] [Configure]\n");
    EXPECT_HAS(t.at(1), "dialog ra/configure \"Reachability Analysis\" at 120,80 420x240 (hidden)");
    EXPECT_HAS(t.at(1), "Page: [Display Reachability] [Find Node] (Configure)\n");
    EXPECT_HAS(t.at(1), "dialog ra/find_node \"Reachability Analysis\" at 120,80 420x240 (hidden)");
    EXPECT_HAS(t.at(1), "Page: [Display Reachability] (Find Node) [Configure]\n");
    EXPECT_LACKS(t.at(1), "Summarization (OSPF)");
}

TEST(RaWindow, PreferencesAreWrittenOnCloseSavedWithTheModelAndReadAtTheNextOpening) {
    Campus campus;
    // Entry 10 follows the save button. Entries 12 and 13 follow closing Configure, which writes
    // the other pages' texts. The final save stores them in the model that the second run opens.
    const Transcript first =
        campus.run(std::string(kOpen) + "type ra/find_network edt_ip_network 10.1.0.0/16\n"
                                        "toggle ra/find_network chk_aggregate on\n"
                                        "toggle ra/find_network chk_next_hop on\n"
                                        "pick ra/find_network pop_dialog_selector \"Find Node\"\n"
                                        "type ra/find_node edt_ip_address 10.1.1.1\n"
                                        "toggle ra/find_node chk_report on\n"
                                        "pick ra/find_node pop_dialog_selector Configure\n"
                                        "toggle ra/configure chk_enable on\n"
                                        "press ra/configure btn_save\n"
                                        "attr top.Config_Reachability_Analysis \"Reachability Info Export\"\n"
                                        "close ra/configure\n"
                                        "attr top.Config_Reachability_Analysis \"IP Network\"\n"
                                        "attr top.Config_Reachability_Analysis \"IP Address\"\n"
                                        "save\n");
    EXPECT_HAS(first.at(10), "Reachability Info Export = 1"); // at once, by the save button
    EXPECT_HAS(first.at(12), "IP Network = 10.1.0.0/16");
    EXPECT_HAS(first.at(13), "IP Address = 10.1.1.1");

    const Transcript second = campus.run(std::string(kOpen) + "show all\n");
    const std::string& pages = second.at(1);
    EXPECT_HAS(pages, "edt_ip_network edit IP network or address: \"10.1.0.0/16\"");
    EXPECT_HAS(pages, "chk_aggregate toggle Include aggregate routes: on");
    EXPECT_HAS(pages, "chk_next_hop toggle Show next hops: on");
    EXPECT_HAS(pages, "edt_ip_address edit IP address or network: \"10.1.1.1\"");
    EXPECT_HAS(pages, "chk_report toggle Show IP report: on");
    EXPECT_HAS(pages, "chk_enable toggle Export routing tables: on");
    EXPECT_HAS(pages, "chk_disable toggle Do not export routing tables: off");
}

// Regression: Find Node's text was kept in 16 bytes, so a network such as
// "192.168.100.0/24" was silently not remembered. Every valid text is kept
// now; one longer than any valid text still keeps the one before, as cut
// short it would be another network.
TEST(RaWindow, EveryValidFindNodeTextIsRememberedAndAnOverlongOneKeepsTheOneBefore) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"192.168.100.0/24", "192.168.100.0/24"},
        {"255.255.255.255/32", "255.255.255.255/32"},
        {"10.1.1.1", "10.1.1.1"},
        {"192.168.100.100/24 x", "10.1.0.0/16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Campus campus;
        const Transcript t = campus.run(std::string(kOpen) +
                                        "pick ra/find_network pop_dialog_selector \"Find Node\"\n"
                                        "type ra/find_node edt_ip_address 10.1.0.0/16\n"
                                        "close ra/find_node\n" +
                                        kOpen +
                                        "pick ra/find_network pop_dialog_selector \"Find Node\"\n"
                                        "type ra/find_node edt_ip_address \"" +
                                        c.typed +
                                        "\"\n"
                                        "close ra/find_node\n"
                                        "attr top.Config_Reachability_Analysis \"IP Address\"\n" +
                                        kOpen + "show ra/find_node\n");
        EXPECT_HAS(t.at(8), std::string("IP Address = ") + c.kept + "\n");
        EXPECT_HAS(t.raw(10), std::string("\"") + c.kept + "\"");
    }
}

TEST(RaWindow, SwitchingFromAMovedPageShowsTheNextPageAtItsPosition) {
    Campus campus;
    const Transcript t =
        campus.run(std::string(kOpen) + "move ra/find_network 300 200\n"
                                        "pick ra/find_network pop_dialog_selector \"Find Node\"\n"
                                        "show\n"
                                        "move ra/find_node 40 60\n"
                                        "pick ra/find_node pop_dialog_selector \"Display Reachability\"\n"
                                        "show\n");
    // The page switched to takes the position the left page was moved to, 300,200, and the left
    // page is hidden.
    EXPECT_HAS(t.at(3), "dialog ra/find_node \"Reachability Analysis\" at 300,200 420x240\n");
    EXPECT_LACKS(t.at(3), "dialog ra/find_network");
    EXPECT_HAS(t.at(6), "dialog ra/find_network \"Reachability Analysis\" at 40,60 420x240\n");
    // The page shown again has its own entry selected, not the one picked
    // on it before it was left.
    EXPECT_HAS(t.at(6), "Page: (Display Reachability) [Find Node] [Configure]\n");
}

// Whichever page the user closes, the whole window goes, each page once,
// both pages' preferences are written and the controller is released. The
// acts are those the session's commands forward, made one by one so that
// the controllers can be counted in between.
TEST(RaWindow, ClosingAnyPageClosesTheWholeWindowOnce) {
    namespace ui = xeq::ui;
    // Each page is closed in a fresh copy of the model and a new session.
    for (const char* page : {"ra/find_network", "ra/find_node", "ra/configure"}) {
        SCOPED_TRACE(page);
        Campus campus;
        xeqhost::Session session(campus.options());
        ASSERT_EQ(ui::run_menu_item("Reachability Analysis"), "");
        EXPECT_EQ(live_windows(), 1);
        ASSERT_EQ(ui::type_text(ui::find_dialog("ra/find_network"), "edt_ip_network", "10.2.0.0/24"), "");
        ASSERT_EQ(ui::pick_entry(ui::find_dialog("ra/find_network"), "pop_dialog_selector", "Find Node"), "");
        ASSERT_EQ(ui::type_text(ui::find_dialog("ra/find_node"), "edt_ip_address", "10.0.0.1"), "");
        // Picking this entry on Find Node brings the page to be closed to the front; for Find Node
        // the page stays as it is.
        const std::string entry = page == std::string("ra/find_network") ? "Display Reachability"
                                  : page == std::string("ra/find_node")  ? "Find Node"
                                                                         : "Configure";
        ASSERT_EQ(ui::pick_entry(ui::find_dialog("ra/find_node"), "pop_dialog_selector", entry), "");
        ASSERT_EQ(ui::close(ui::find_dialog(page)), "");
        // No dialog is left and the pool's live count is back to 0, so the controller was released
        // once.
        EXPECT_TRUE(ui::dialogs().empty());
        EXPECT_EQ(live_windows(), 0);

        // Read in the same session, both texts typed before the close were written, whichever page
        // was closed.
        const Transcript t(run_in(session, "attr top.Config_Reachability_Analysis \"IP Network\"\n"
                                           "attr top.Config_Reachability_Analysis \"IP Address\"\n"));
        EXPECT_HAS(t.at(0), "IP Network = 10.2.0.0/24");
        EXPECT_HAS(t.at(1), "IP Address = 10.0.0.1");
    }
}

TEST(RaFindNode, SelectsAndZoomsToWhatItFinds) {
    struct Case {
        const char* text;
        const char* selected;
        const char* zoomed;
    };
    // An address or a network held by one interface selects that node and zooms to it. Two owners,
    // nothing found, or invalid text leave the whole model in view. An address nobody owns gives
    // no prompt, unlike the network in the next test.
    const Case cases[] = {
        {"10.1.1.20", "top.campus.east_pc2", "top.campus.east_pc2"}, // a host's address
        {"172.16.2.1", "top.campus.core", "top.campus.core"},        // a secondary address
        {"10.1.0.0/24", "top.campus.east top.campus.east_pc1", "the whole model"},
        {"192.0.2.3/32", "top.campus.west", "top.campus.west"}, // a network of one
        {"10.99.0.1", "nothing", "the whole model"},            // an address nobody owns
        {"10.1.1", "nothing", "the whole model"},               // not an address
        {"10.0.0.0/33", "nothing", "the whole model"},
        {"", "nothing", "the whole model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Campus campus;
        // Entry 5 lists the model after Find and entry 6 shows every dialog. The earlier selection
        // of lab_pc is replaced, even by nothing.
        const Transcript t = campus.run(std::string(kOpen) +
                                        "pick ra/find_network pop_dialog_selector \"Find Node\"\n"
                                        "select top.campus.lab_pc\n" // gone once Find runs
                                        "type ra/find_node edt_ip_address \"" +
                                        c.text +
                                        "\"\n"
                                        "press ra/find_node btn_find\n"
                                        "model\n"
                                        "show all\n");
        EXPECT_HAS(t.at(5), std::string("selected: ") + c.selected + "\n");
        EXPECT_HAS(t.at(5), std::string("zoomed to: ") + c.zoomed + "\n");
        // The report toggle is off here, so Find opens no report.
        EXPECT_LACKS(t.at(6), "prompt");
        EXPECT_LACKS(t.at(6), "ra/ip_report");
    }
}

TEST(RaFindNode, ANetworkWithoutInterfacesWaitsOnNoNodeFound) {
    Campus campus;
    const Transcript t =
        campus.run(std::string(kOpen) + "pick ra/find_network pop_dialog_selector \"Find Node\"\n"
                                        "type ra/find_node edt_ip_address 10.99.0.0/16\n"
                                        "press ra/find_node btn_find\n"
                                        "show\n"
                                        "answer OK\n"
                                        "show\n");
    // Entry 4 shows while the prompt waits. After answering, entry 6 shows the prompt gone and
    // Find Node still open.
    EXPECT_HAS(t.at(4), "prompt \"No Node Found\" (waits for an answer)\n IP Address not found in network\n");
    EXPECT_LACKS(t.at(6), "prompt");
    EXPECT_HAS(t.at(6), "dialog ra/find_node");
}

TEST(RaIpReport, ListsTheInterfacesFoundWithSecondaryAddressesHighlighted) {
    Campus campus;
    const Transcript t =
        campus.run(std::string(kOpen) + "pick ra/find_network pop_dialog_selector \"Find Node\"\n"
                                        "toggle ra/find_node chk_report on\n"
                                        "type ra/find_node edt_ip_address 172.16.0.0/16\n"
                                        "press ra/find_node btn_find\n"
                                        "show ra/ip_report\n"
                                        "model\n"
                                        "close ra/ip_report\n"
                                        "type ra/find_node edt_ip_address 10.1.1.1\n"
                                        "press ra/find_node btn_find\n"
                                        "show ra/ip_report\n"
                                        "model\n");
    // Several interfaces: the report only, highest address first.
    EXPECT_HAS(t.at(5), "dialog ra/ip_report \"172.16.0.0/16\"");
    // With several interfaces nothing is selected, as entry 6 shows, while a single interface is
    // also selected and zoomed to in entry 11.
    EXPECT_HAS(t.at(5), "Node Name | Interface | Address\n"
                        " * top.campus.core | core-ge2 | 172.16.2.1 (highlighted #FFFFCC)\n"
                        " * top.campus.core | core-ge2 | 172.16.1.1 (highlighted #FFFFCC)\n"
                        " top.campus.core | core-ge2 | 172.16.0.1\n");
    EXPECT_HAS(t.at(6), "selected: nothing\n");
    // One interface: the report, and the node selected and zoomed to.
    EXPECT_HAS(t.at(10), "dialog ra/ip_report \"10.1.1.1\"");
    EXPECT_HAS(t.at(10), "tbl_ip_report table Interfaces found: 1 row(s)\n"
                         " Node Name | Interface | Address\n"
                         " * top.campus.east | east-ge1 | 10.1.1.1 (highlighted #FFFFCC)\n");
    EXPECT_HAS(t.at(11), "selected: top.campus.east\nzoomed to: top.campus.east\n");
}

TEST(RaIpReport, TheTableHandlersAnswerOnlyForItsRowsAndColumns) {
    Campus campus;
    xeqhost::Session session(campus.options());
    namespace ui = xeq::ui;
    ASSERT_EQ(ui::run_menu_item("Reachability Analysis"), "");
    ASSERT_EQ(ui::pick_entry(ui::find_dialog("ra/find_network"), "pop_dialog_selector", "Find Node"), "");
    ASSERT_EQ(ui::set_toggle(ui::find_dialog("ra/find_node"), "chk_report", true), "");
    ASSERT_EQ(ui::type_text(ui::find_dialog("ra/find_node"), "edt_ip_address", "10.0.0.5"), "");
    ASSERT_EQ(ui::press(ui::find_dialog("ra/find_node"), "btn_find"), "");
    const XeqT_Dbox report = xeq::ui::find_dialog("ra/ip_report");
    ASSERT_NE(report, nullptr);
    const auto display = reinterpret_cast<XeqT_Table_Display_Handler>(
        xeq::ui::resolve_export("ra_ip_report_table_display_handler"));
    const auto decorate = reinterpret_cast<XeqT_Table_Decoration_Handler>(
        xeq::ui::resolve_export("ra_ip_report_table_decoration_handler"));
    ASSERT_NE(display, nullptr);
    ASSERT_NE(decorate, nullptr);
    EXPECT_STREQ(display(report, "tbl_ip_report", -1, 0, nullptr), "Node Name");
    EXPECT_STREQ(display(report, "tbl_ip_report", -1, 2, nullptr), "Address");
    EXPECT_STREQ(display(report, "tbl_ip_report", 0, 1, nullptr), "core-ge1");
    EXPECT_STREQ(display(report, "tbl_ip_report", 0, 2, nullptr), "10.0.0.5");
    EXPECT_STREQ(display(report, "tbl_ip_report", 1, 0, nullptr), "");  // past the last record
    EXPECT_STREQ(display(report, "tbl_ip_report", -2, 0, nullptr), ""); // not a row either
    EXPECT_EQ(display(report, "tbl_ip_report", 0, 3, nullptr), nullptr);
    EXPECT_EQ(display(report, "tbl_ip_report", -1, -1, nullptr), nullptr);
    // The decoration starts with a known background and no flags, so any change the handler makes
    // shows.
    for (const int row : {0, 1, -1, -2}) { // a primary address and no rows
        XeqT_Table_Decoration decoration{0x123456, 0};
        decorate(report, "tbl_ip_report", row, 0, &decoration);
        EXPECT_EQ(decoration.flags, 0u) << row;
        EXPECT_EQ(decoration.background, 0x123456u) << row;
    }
}

// A lab model whose names hold what CSV readers split on.
const char* const kLab = R"({"format": "xeq-model", "version": 1, "name": "lab", "objects": [
  {"name": "top.lab", "type": "subnet"},
  {"name": "top.lab.r1", "type": "node", "attributes": {"model": "ip_router",
    "IP Routing Parameters": [{"Interface Information": [
      {"Name": "ge0, \"uplink\"", "Address": "10.5.0.1", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.lab.edge,west", "type": "node", "attributes": {"model": "ip_router",
    "IP Routing Parameters": [{"Interface Information": [
      {"Name": "ge1", "Address": "10.5.0.2", "Subnet Mask": "255.255.255.0"}]}]}}]})";

TEST(RaIpReport, ExportsCsvThroughTheChooser) {
    TempDir dir;
    const std::string model = dir.write("lab.json", kLab);
    const std::string csv = dir.file("report.csv");
    // The parent directory does not exist, so writing there fails.
    const std::string unwritable = dir.file("missing/report.csv");
    // Starts at -1 so that a status never set is seen.
    int status = -1;
    // The lab has no export data, so the alert is answered and the selector is picked from
    // Configure. Entry 13 follows choosing the unwritable path and entry 16 follows closing the
    // report.
    const std::string out = xeqhost::run_session({model, {NBX_PLUGIN}},
                                                 std::string(kOpen) +
                                                     "answer OK\n"
                                                     "pick ra/configure pop_dialog_selector \"Find Node\"\n"
                                                     "toggle ra/find_node chk_report on\n"
                                                     "type ra/find_node edt_ip_address 10.5.0.0/24\n"
                                                     "press ra/find_node btn_find\n"
                                                     "show ra/ip_report\n"
                                                     "press ra/ip_report btn_export\n"
                                                     "show chooser\n"
                                                     "choose " +
                                                     csv +
                                                     "\n"
                                                     "press ra/ip_report btn_export\n"
                                                     "choose " +
                                                     csv +
                                                     "\n"
                                                     "press ra/ip_report btn_export\n"
                                                     "choose " +
                                                     unwritable +
                                                     "\n"
                                                     "press ra/ip_report btn_export\n"
                                                     "close ra/ip_report\n"
                                                     "show all\n",
                                                 &status);
    EXPECT_EQ(status, 0) << out;
    const Transcript t(out);
    // The table shows the names as they are.
    EXPECT_HAS(t.at(6), " top.lab.edge,west | ge1 | 10.5.0.2\n");
    EXPECT_HAS(t.at(6), " top.lab.r1 | ge0, \"uplink\" | 10.5.0.1\n");
    EXPECT_HAS(t.at(8), "chooser \"Export IP Report\": save a file from . (*.csv)");
    // Exported twice to one path: one copy, each name one field.
    EXPECT_EQ(read_file(csv), "\"top.lab.edge,west\",ge1,10.5.0.2\n"
                              "top.lab.r1,\"ge0, \"\"uplink\"\"\",10.5.0.1\n");
    // A failed write only warns, and no file is created.
    EXPECT_HAS(t.at(13), "warning: The IP report could not be written to / " + unwritable);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    // A chooser left open goes with its report, which released its list.
    EXPECT_HAS(t.at(16), "dialog ra/find_node");
    // Closing the report also takes away the chooser left open on it.
    EXPECT_LACKS(t.at(16), "chooser");
    EXPECT_LACKS(t.at(16), "ra/ip_report");
}

} // namespace
