// The host's export file writer against the analysis side's own writer:
// for the same tables both files are the same, byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis_data.hpp"
#include "export_file.hpp"
#include "sim_fixture.hpp"

namespace routesim::test {
namespace {

using routeexport::RouterTable;
using routeexport::Tables;

// The same tables through the analysis side's data model and writer.
void write_with_analysis_writer(const Tables& tables, const std::string& path) {
    // The analysis writer works on its own data model, so the tables are first copied into an
    // RaNetData. The ASSERT returns only from this helper; the caller still goes on to compare the
    // files.
    RaNetData data;
    fill_analysis_data(tables, data);
    ASSERT_EQ(data.export_network_data(path), RAC_EXPORT_DONE);
}

// Reads the whole file in binary so that line endings stay as written. If the file cannot be
// opened, the result is an empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExportFile : public testing::Test {
protected:
    // Each test gets its own directory, named by process id and test name, so runs and tests never
    // share files. TearDown deletes the directory with everything in it.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("routesim_export_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Both files go under fixed names in the test's directory, so tests can read ours.atv.xml back
    // afterwards for further checks.
    void expect_same_as_analysis_writer(const Tables& tables) {
        const std::string ours = (dir_ / "ours.atv.xml").string();
        const std::string theirs = (dir_ / "theirs.atv.xml").string();
        const std::optional<routeexport::FileError> error = routeexport::write_export_file(tables, ours);
        // The streamed message is built only when the assertion fails, that is, only when error
        // holds a value.
        ASSERT_FALSE(error) << error->reason;
        write_with_analysis_writer(tables, theirs);
        EXPECT_EQ(contents(ours), contents(theirs));
    }

    std::filesystem::path dir_;
};

Route route(const char* prefix, Protocol protocol, int process, int metric, routesim::NextHops hops) {
    Route r;
    const std::string text = prefix;
    r.prefix = Prefix::of(*parse_address(text.substr(0, text.find('/'))),
                          std::stoi(text.substr(text.find('/') + 1)));
    r.protocol = protocol;
    r.process = process;
    r.metric = metric;
    r.next_hops = std::move(hops);
    return r;
}

TEST_F(ExportFile, EdgeCasesAsTheAnalysisWriterWritesThem) {
    // The name holds each XML special character. The routes cover the largest int metric, a
    // negative metric, process -1, a default route, an all-ones host route, a route with no next
    // hop and Protocol::None, so both writers must escape and format all of these alike.
    RouterTable odd{
        "top.<a&b>.\"quoted\" 'r'",
        routesim::RoutingTable(
            {route("10.0.0.0/8", Protocol::Bgp, 65000, 2147483647, {{0x0A000001, 1234567.0}}),
             route("10.1.0.0/16", Protocol::Ospf, 1, 30, {{0x0A000002, 12.25}, {0x0A000006, 1e-5}}),
             route("0.0.0.0/0", Protocol::Static, -1, 0, {{0, 0.0}}),
             route("255.255.255.255/32", Protocol::Direct, -1, -7, {{0xFFFFFFFF, -1.0}}),
             route("192.0.2.0/24", Protocol::Ospf, 1, 5, {}), // no next hop
             route("198.51.100.0/24", Protocol::Eigrp, -1, 3, {{0xC6336401, 2.5}}),
             route("203.0.113.0/24", Protocol::None, -1, 0, {{0, 0.0}})})
            .take_routes()};
    // A second router with an empty table checks that an empty table is written the same way by
    // both writers.
    expect_same_as_analysis_writer({odd, RouterTable{"top.empty", {}}});
    // The order: by address, then shorter prefixes first.
    const std::string text = contents((dir_ / "ours.atv.xml").string());
    EXPECT_LT(text.find("addr=\"0.0.0.0\" mask=\"0.0.0.0\""), text.find("addr=\"10.0.0.0\""));
    EXPECT_LT(text.find("addr=\"10.0.0.0\""), text.find("addr=\"10.1.0.0\""));
    // 1234567.0 is written with six significant digits in exponent form, as a stream's default
    // formatting of a double gives it.
    EXPECT_NE(text.find("time=\"1.23457e+06\""), std::string::npos);
}

TEST_F(ExportFile, NoRoutersAtAll) {
    // With no routers the file still holds one empty IpNetwork element.
    expect_same_as_analysis_writer({});
    EXPECT_EQ(contents((dir_ / "ours.atv.xml").string()),
              "<?xml version=\"1.0\"?>\n<NetData>\n<IpNetwork>\n</IpNetwork>\n</NetData>\n");
}

TEST_F(ExportFile, ASimulatedNetwork) {
    // Three routers in a chain plus a LAN on r3 run OSPF on every interface. Static routes on r1
    // and r3 and an external AS then give tables that mix several protocols.
    TestNet net;
    net.connect("r1", "r2", "10.0.12.0/30");
    net.connect("r2", "r3", "10.0.23.0/30");
    net.interface("r3", "lan", "10.3.0.1/24", {"10.4.0.1/24"});
    for (const auto& [r, i] : std::vector<std::pair<std::string, std::string>>{
             {"r1", "r1-r2"}, {"r2", "r2-r1"}, {"r2", "r2-r3"}, {"r3", "r3-r2"}, {"r3", "lan"}})
        net.ospf(r, i);
    net.static_route("r1", "0.0.0.0", "0.0.0.0", "10.0.12.2");
    net.static_route("r3", "10.0.0.0", "255.0.0.0", "Null0");
    net.external_as("peer", 64500);
    Result result = net.run();
    // The simulated routers are turned into export tables, and both writers must produce the same
    // bytes from them.
    expect_same_as_analysis_writer(routeexport::tables_of(std::move(result.routers)));
}

} // namespace
} // namespace routesim::test
