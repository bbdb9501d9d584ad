// The host's export file writer against the analysis side's own writer:
// for the same tables both files are the same, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "analysis_data.hpp"
#include "sim_fixture.hpp"

namespace routesim::test {
namespace {

// The same tables through the analysis side's data model and writer.
void write_with_analysis_writer(const Result& result, const std::string& path) {
    RaNetData data;
    fill_analysis_data(result, data);
    ASSERT_EQ(data.export_network_data(path), RAC_EXPORT_DONE);
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExportFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("routesim_export_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void expect_same_as_analysis_writer(const Result& result) {
        const std::string ours = (dir_ / "ours.atv.xml").string();
        const std::string theirs = (dir_ / "theirs.atv.xml").string();
        ASSERT_EQ(write_export_file(result, ours), ExportStatus::Written);
        write_with_analysis_writer(result, theirs);
        EXPECT_EQ(contents(ours), contents(theirs));
    }

    std::filesystem::path dir_;
};

Route route(const char* prefix, Protocol protocol, int process, int metric, std::vector<NextHop> hops) {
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
    Result result;
    RouterResult odd;
    odd.name = "top.<a&b>.\"quoted\" 'r'";
    odd.table.offer(route("10.0.0.0/8", Protocol::Bgp, 65000, 2147483647, {{0x0A000001, 1234567.0}}));
    odd.table.offer(route("10.1.0.0/16", Protocol::Ospf, 1, 30, {{0x0A000002, 12.25}, {0x0A000006, 1e-5}}));
    odd.table.offer(route("0.0.0.0/0", Protocol::Static, -1, 0, {{0, 0.0}}));
    odd.table.offer(route("255.255.255.255/32", Protocol::Direct, -1, -7, {{0xFFFFFFFF, -1.0}}));
    odd.table.offer(route("192.0.2.0/24", Protocol::Ospf, 1, 5, {})); // no next hop
    result.routers.push_back(std::move(odd));
    result.routers.push_back(RouterResult{0, "top.empty", {}});
    expect_same_as_analysis_writer(result);
    // The order: by address, then shorter prefixes first.
    const std::string text = contents((dir_ / "ours.atv.xml").string());
    EXPECT_LT(text.find("addr=\"0.0.0.0\" mask=\"0.0.0.0\""), text.find("addr=\"10.0.0.0\""));
    EXPECT_LT(text.find("addr=\"10.0.0.0\""), text.find("addr=\"10.1.0.0\""));
    EXPECT_NE(text.find("time=\"1.23457e+06\""), std::string::npos);
}

TEST_F(ExportFile, NoRoutersAtAll) {
    expect_same_as_analysis_writer(Result{});
    EXPECT_EQ(contents((dir_ / "ours.atv.xml").string()),
              "<?xml version=\"1.0\"?>\n<NetData>\n<IpNetwork>\n</IpNetwork>\n</NetData>\n");
}

TEST_F(ExportFile, ASimulatedNetwork) {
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
    const Result result = net.run();
    expect_same_as_analysis_writer(result);
}

TEST_F(ExportFile, FailuresLeaveNothingBehind) {
    EXPECT_EQ(write_export_file(Result{}, (dir_ / "missing" / "x.atv.xml").string()),
              ExportStatus::OpenFailed);
    // The file cannot take the place of a directory: written, then refused.
    std::filesystem::create_directory(dir_ / "taken");
    EXPECT_EQ(write_export_file(Result{}, (dir_ / "taken").string()), ExportStatus::WriteFailed);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "taken"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1); // no temporary file left
}

TEST_F(ExportFile, ReplacesAnEarlierFileWithAPlainFilesMode) {
    const std::string path = (dir_ / "model.atv.xml").string();
    std::ofstream(path) << "earlier";
    ASSERT_EQ(write_export_file(Result{}, path), ExportStatus::Written);
    EXPECT_EQ(contents(path).rfind("<?xml", 0), 0u);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

} // namespace
} // namespace routesim::test
