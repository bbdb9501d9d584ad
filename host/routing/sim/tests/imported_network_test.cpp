// Real networks: FRR configurations (fixtures/, README.md there) imported
// as "xeqhost import-configs" imports them, simulated, and every route
// compared with the table FRR computes from the same configurations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import.hpp"
#include "rule_case.hpp"
#include "xeq_host.h"

namespace routesim::test {
namespace {

struct ImportedNetwork {
    const char* name; // its folder in fixtures/
    std::vector<Expected> routes;
    std::string warnings; // the run's, a line each
};

Result import_and_simulate(const std::string& folder, const std::string& name) {
    const routeconfigs::Import import = routeconfigs::import_configs({folder}, {});
    std::ostringstream model_text;
    routeconfigs::write_model(import, model_text);
    const std::string text = model_text.str();
    char error[512] = "";
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(text.c_str(), name.c_str(), error, sizeof error);
    if (model == nullptr) {
        ADD_FAILURE() << error;
        return {};
    }
    Result result = simulate(model);
    Xeq_Host_Model_Close(model);
    return result;
}

class ImportedNetworks : public testing::TestWithParam<ImportedNetwork> {};

// Every route of every router is listed: the tables must hold those and
// nothing else.
TEST_P(ImportedNetworks, TablesAsTheRoutersComputeThem) {
    const ImportedNetwork& network = GetParam();
    const Result result =
        import_and_simulate(std::string(ROUTESIM_FIXTURES) + "/" + network.name, network.name);
    EXPECT_TRUE(result.settled);
    EXPECT_EQ(warnings_text(result), network.warnings);
    std::map<std::string, std::string> expected;
    for (const Expected& e : network.routes) expected[e.router] += e.line + "\n";
    for (const auto& [router, table] : expected)
        EXPECT_EQ(table_text(result, std::string(network.name) + "." + router), table) << router;
}

// r1's route map tags 172.16.255.1 with 65001:1 65001:2 and .3 with
// 65001:3, which r2 refuses; .4 carries 65001:12 (with 65001:10 and
// 65001:13), which r3 refuses; the communities cross r2 unchanged.
// One departure: FRR's r3 also holds 192.168.0.0/24 via 192.168.1.2, as
// FRR's r2 resolves the next hop r1 gives it (192.168.0.1) through its
// connected route of that very prefix; the simulation never resolves a
// next hop through a route of the path's own prefix (host/MODEL_FORMAT.md,
// BGP), so r2 does not use the path nor pass it on.
const ImportedNetwork kNetworks[] = {
    {"bgp_comm_list_match",
     {{"r1", "", "172.16.255.1/32 direct 0 via 172.16.255.1"},
      {"r1", "", "172.16.255.2/32 direct 0 via 172.16.255.2"},
      {"r1", "", "172.16.255.3/32 direct 0 via 172.16.255.3"},
      {"r1", "", "172.16.255.4/32 direct 0 via 172.16.255.4"},
      {"r1", "", "172.16.255.5/32 direct 0 via 172.16.255.5"},
      {"r1", "", "172.16.255.6/32 direct 0 via 172.16.255.6"},
      {"r1", "", "192.168.0.0/24 direct 0 via 192.168.0.1"},
      {"r2", "", "172.16.255.2/32 bgp 0 via 192.168.0.1"},
      {"r2", "", "172.16.255.4/32 bgp 0 via 192.168.0.1"},
      {"r2", "", "172.16.255.5/32 bgp 0 via 192.168.0.1"},
      {"r2", "", "172.16.255.6/32 bgp 0 via 192.168.0.1"},
      {"r2", "", "192.168.0.0/24 direct 0 via 192.168.0.2"},
      {"r2", "", "192.168.1.0/24 direct 0 via 192.168.1.2"},
      {"r3", "", "172.16.255.2/32 bgp 0 via 192.168.1.2"},
      {"r3", "", "172.16.255.5/32 bgp 0 via 192.168.1.2"},
      {"r3", "", "172.16.255.6/32 bgp 0 via 192.168.1.2"},
      {"r3", "", "192.168.1.0/24 direct 0 via 192.168.1.3"}},
     ""},
    // r1's network 192.168.13.0/24 is not in its table (so not announced,
    // and said), yet its path (community 65000:1) meets the condition: r2
    // gets the default with MED 123.
    {"bgp_default_route_route_map_match_set",
     {{"r1", "", "172.16.255.254/32 direct 0 via 172.16.255.254"},
      {"r1", "", "192.168.255.0/24 direct 0 via 192.168.255.1"},
      {"r2", "", "0.0.0.0/0 bgp 123 via 192.168.255.1"},
      {"r2", "", "192.168.255.0/24 direct 0 via 192.168.255.2"}},
     "top.bgp_default_route_route_map_match_set.r1: BGP network 192.168.13.0/24 (\"BGP Parameters [0].Networks "
     "[0]\") is not announced: the table holds no route for exactly that prefix from another protocol\n"},
};

INSTANTIATE_TEST_SUITE_P(Frr, ImportedNetworks, testing::ValuesIn(kNetworks),
                         [](const testing::TestParamInfo<ImportedNetwork>& info) { return info.param.name; });

// FRR's "default-information originate" without "always" advertises the
// default (metric 10) only while the router has one from elsewhere; the
// import says so ("Default Information Requires Default Route" on) and the
// simulation follows it.
TEST(ImportedConfigurations, OspfDefaultWithoutAlwaysNeedsADefaultRoute) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "routesim_default_information";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string ospf = "router ospf\n network 10.0.12.0/30 area 0\n default-information originate\n";
    for (const bool with_default : {false, true}) {
        std::ofstream(folder / "r1.conf")
            << "frr version 8.4\nhostname r1\ninterface eth0\n ip address 10.0.12.1/30\n"
            << (with_default ? "ip route 0.0.0.0/0 blackhole\n" : "") << ospf;
        std::ofstream(folder / "r2.conf")
            << "frr version 8.4\nhostname r2\ninterface eth0\n ip address 10.0.12.2/30\nrouter ospf\n"
               " network 10.0.12.0/30 area 0\n";
        const Result result = import_and_simulate(folder.string(), "default_information");
        EXPECT_EQ(route_line(result, "routesim_default_information.r2", "0.0.0.0/0"),
                  with_default ? "0.0.0.0/0 ospf 10 via 10.0.12.1" : "none");
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace routesim::test
