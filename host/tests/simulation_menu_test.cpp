// The host's "Run Simulation" menu item in a user's session: the run on the
// model as it is open (edits not yet saved included), its progress and
// summary as host messages, and the routing export file beside the model
// only when the model's export is on.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "expect_in_order.hpp"
#include "session.hpp"

namespace {

namespace fs = std::filesystem;

// Two routers in OSPF over a link; r2 advertises its LAN at cost 10 and
// has a static route whose next hop nobody has.
std::string model_json(int export_on, const std::string& name) {
    return R"({"format": "xeq-model", "version": 1, "name": ")" + name + R"(", "objects": [
 {"name": "top.r1", "type": "node", "attributes": {
  "IP Routing Parameters": [{"Interface Information": [
   {"Name": "ge0", "Address": "10.0.0.1", "Subnet Mask": "255.255.255.252"}]}],
  "OSPF Parameters": [{"Interface Information": [{"Name": "ge0", "Cost": 10}]}]}},
 {"name": "top.r2", "type": "node", "attributes": {
  "IP Routing Parameters": [{"Interface Information": [
   {"Name": "ge0", "Address": "10.0.0.2", "Subnet Mask": "255.255.255.252"},
   {"Name": "lan", "Address": "10.2.0.1", "Subnet Mask": "255.255.255.0"}],
   "Static Routing Table": [{"Destination": "172.16.0.0", "Subnet Mask": "255.255.0.0", "Next Hop": "10.9.9.9"}]}],
  "OSPF Parameters": [{"Interface Information": [{"Name": "ge0", "Cost": 10}, {"Name": "lan", "Cost": 10, "Passive": true}]}]}},
 {"name": "top.Config_Reachability_Analysis", "type": "node", "attributes": {"Reachability Info Export": )" +
           std::to_string(export_on) + R"(}},
 {"name": "top.r1-r2", "type": "link", "ends": [{"node": "top.r1", "interface": "ge0"}, {"node": "top.r2", "interface": "ge0"}]}]})";
}

class SimulationMenu : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("simmenu-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string run(int export_on, const std::string& script, int* status, const std::string& name = "pair") {
        std::ofstream(dir_ / "pair.json") << model_json(export_on, name);
        return xeqhost::run_session({(dir_ / "pair.json").string(), {}}, script, status);
    }
    fs::path routes() const { return dir_ / "pair.atv.xml"; }
    std::string routes_text() const {
        std::ifstream in(routes());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

TEST_F(SimulationMenu, IsTheHostsOwnItemWithoutAnyPlugIn) {
    int status = 1;
    const std::string out = run(1, "menu\n", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("  Run Simulation\n"), std::string::npos) << out;
}

TEST_F(SimulationMenu, HelpSaysHowToGetRoutingTables) {
    int status = 1;
    const std::string out = run(1, "help\n", &status);
    EXPECT_NE(out.find("routing tables for the analysis: menu \"Run Simulation\""), std::string::npos) << out;
}

TEST_F(SimulationMenu, WritesTheExportFileWithProgressSummaryAndWarnings) {
    int status = 1;
    const std::string out = run(1, "menu \"Run Simulation\"\n", &status);
    EXPECT_EQ(status, 0) << out;
    expect_in_order(out, {
                             "progress start: Running the routing simulation (50)",
                             "progress end",
                             "info: direct: 3 routes installed",
                             "info: static: 0 routes installed",
                             "info: ospf: 1 adjacency up, 1 route installed",
                             "info: bgp: 0 of 0 sessions up, 0 routes installed",
                             "info: forwarding: 0 loops, 0 black holes",
                             "info: settled after",
                             "warning: top.r2: ",
                             "10.9.9.9",
                             "info: wrote " + routes().string(),
                         });
    EXPECT_NE(routes_text().find("10.2.0.0"), std::string::npos);
}

// r2's static route through r1, which has no route for it: the black hole
// is counted and said as check --routes says it.
TEST_F(SimulationMenu, ShowsTheLoopsAndBlackHolesOfTheTables) {
    int status = 1;
    const std::string out = run(1,
                                "edit top.r2 \"IP Routing Parameters [0].Static Routing Table [0].Next Hop\" "
                                "10.0.0.1\n"
                                "menu \"Run Simulation\"\n",
                                &status);
    EXPECT_EQ(status, 0) << out;
    expect_in_order(out,
                    {
                        "info: static: 1 route installed",
                        "info: forwarding: 0 loops, 1 black hole",
                        "warning: 172.16.0.0/16: black hole at top.r1, which has no route (sent there by "
                        "top.r2)",
                        "info: wrote " + routes().string(),
                    });
}

// A user changes a cost and runs again: the file holds the new metric (the
// analysis rereads a file whose time or size changed, to the nanosecond).
TEST_F(SimulationMenu, RunAgainAfterAnEditWritesTheNewCost) {
    int status = 1;
    run(1, "menu \"Run Simulation\"\n", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(routes_text().find("metric=\"20\""), std::string::npos) << routes_text();
    const std::string out = run(1,
                                "menu \"Run Simulation\"\n"
                                "edit top.r2 \"OSPF Parameters [0].Interface Information [1].Cost\" 50\n"
                                "menu \"Run Simulation\"\n",
                                &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(routes_text().find("metric=\"60\""), std::string::npos) << routes_text();
}

TEST_F(SimulationMenu, ExportOffWritesNothingAndSaysHowToTurnItOn) {
    int status = 1;
    const std::string out = run(0, "menu \"Run Simulation\"\n", &status);
    EXPECT_EQ(status, 0) << out;
    expect_in_order(
        out,
        {
            "info: ospf: 1 adjacency up",
            "info: routing table export is off: nothing written / turn on \"Export routing tables\" on the "
            "Configure page of the analysis window (attribute \"Reachability Info Export\" of "
            "top.Config_Reachability_Analysis) and run the simulation again",
        });
    EXPECT_FALSE(fs::exists(routes()));
}

TEST_F(SimulationMenu, AFileThatCannotBeWrittenIsAWarningAndTheSessionGoesOn) {
    fs::create_directory(routes()); // a directory where the file should go
    int status = 1;
    const std::string out = run(1, "menu \"Run Simulation\"\necho still here\n", &status);
    expect_in_order(out, {"warning: cannot ", routes().string(), "still here"});
    EXPECT_TRUE(fs::is_directory(routes()));
}

// A variable of the environment set while it lives, then unset.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
};

// A run that takes the process beyond the memory bound ends, never the
// session: nothing written, the next command carried out.
TEST_F(SimulationMenu, TheMemoryBoundEndsTheRunAndTheSessionGoesOn) {
    const ScopedVariable bound("XEQHOST_RUN_MEMORY_MB", "1");
    int status = 1;
    const std::string out = run(1, "menu \"Run Simulation\"\necho still here\n", &status);
    EXPECT_EQ(status, 0) << out;
    expect_in_order(out, {"progress start: Running the routing simulation (50)", "progress end",
                          "warning: the routing simulation was stopped: the process holds ",
                          " MB of memory, beyond the bound of 1 MB (XEQHOST_RUN_MEMORY_MB): nothing written",
                          "still here"});
    EXPECT_EQ(out.find("info: direct:"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(routes()));
}

// The model's name is the file's name: one that would put the file outside
// the model's folder is refused, and the session goes on.
TEST_F(SimulationMenu, AModelNameThatIsNoFileNameIsAWarning) {
    int status = 1;
    const std::string out = run(1, "menu \"Run Simulation\"\necho still here\n", &status, "../outside");
    expect_in_order(
        out, {"warning: the model's name \"../outside\" cannot name its routing export file", "still here"});
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "outside.atv.xml"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
}

} // namespace
