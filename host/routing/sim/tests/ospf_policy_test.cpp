// Routing policy where OSPF applies it, one small network per case: the
// route map of a redistribution row, and the default route's conditions,
// metric, type and route map.
#include "policy_fixture.hpp"
#include "rule_case.hpp"

namespace routesim::test {
namespace {

// r1 - r2 in the backbone (cost 10); r2 holds discard routes 172.16.0.0/16
// and 192.168.0.0/16 and redistributes its static routes (metric 20, type
// 2) through route map "STATIC".
void redistributing(TestNet& net) {
    net.connect("r1", "r2", "10.0.12.0/30");
    net.ospf("r1", "r1-r2");
    net.ospf("r2", "r2-r1");
    net.static_route("r2", "172.16.0.0", "255.255.0.0", "Null0");
    net.static_route("r2", "192.168.0.0", "255.255.0.0", "Null0");
    json& params = net.ospf_params("r2");
    params["Redistribution"] = json::array({{{"Protocol", "Static"}, {"Route Map", "STATIC"}}});
}

void default_information(TestNet& net, json settings) {
    json& params = net.ospf_params("r2");
    params["Default Information Originate"] = true;
    for (const auto& [name, value] : settings.items()) params[name] = value;
}

std::vector<Expected> externals_at_r1(const std::string& sixteen, const std::string& lan) {
    return {{"r1", "172.16.0.0/16",
             sixteen.empty() ? "none" : "172.16.0.0/16 ospf " + sixteen + " via 10.0.12.2"},
            {"r1", "192.168.0.0/16", lan.empty() ? "none" : "192.168.0.0/16 ospf " + lan + " via 10.0.12.2"}};
}

class OspfPolicy : public testing::TestWithParam<RuleCase> {};
TEST_P(OspfPolicy, Holds) { check_rule_case(GetParam()); }

const RuleCase kRedistributionCases[] = {
    {"RouteMapPermitsSomeAndSetsTheMetric",
     [](TestNet& n) {
         redistributing(n);
         policy_list(n, "r2", "Prefix Lists", "P", {entry(5, "Permit", {{"Prefix", "172.16.0.0/16"}})});
         policy_list(n, "r2", "Route Maps", "STATIC",
                     {entry(10, "Permit", {{"Match Prefix Lists", "P"}, {"Set Metric", 77}})});
     },
     externals_at_r1("77", "")},
    {"RouteMapWithoutSetsKeepsTheRowsMetric",
     [](TestNet& n) {
         redistributing(n);
         policy_list(n, "r2", "Route Maps", "STATIC",
                     {entry(10, "Deny", {{"Match Prefix Lists", "P"}}), entry(20, "Permit")});
         policy_list(n, "r2", "Prefix Lists", "P", {entry(5, "Permit", {{"Prefix", "192.168.0.0/16"}})});
     },
     externals_at_r1("20", "")},
    {"RouteMapNotDefinedRedistributesNothing", [](TestNet& n) { redistributing(n); }, externals_at_r1("", ""),
     "top.r2: \"OSPF Parameters [0].Redistribution [0].Route Map\" is \"STATIC\", a route map \"Routing Policy\" "
     "does not define; it refuses every route"},
};

INSTANTIATE_TEST_SUITE_P(Redistribution, OspfPolicy, testing::ValuesIn(kRedistributionCases), case_name);

const char* const kDefault = "0.0.0.0/0";
const char* const kRequires = "Default Information Requires Default Route";

// redistributing's network without its redistribution.
void originating(TestNet& net) {
    redistributing(net);
    net.ospf_params("r2").erase("Redistribution");
}

// r2 originates the default; "Requires" is "Default Information Requires
// Default Route".
const RuleCase kDefaultCases[] = {
    {"RequiresNothingWithoutADefaultRoute",
     [](TestNet& n) {
         originating(n);
         default_information(n, {{kRequires, true}});
     },
     {{"r1", kDefault, "none"}}},
    {"RequiresWhileTheTableHoldsADefaultRoute",
     [](TestNet& n) {
         originating(n);
         n.static_route("r2", "0.0.0.0", "0.0.0.0", "Null0");
         default_information(n, {{kRequires, true}});
     },
     {{"r1", kDefault, "0.0.0.0/0 ospf 1 via 10.0.12.2"}}},
    // r1 originates the default whatever it holds; the one r2 learns from
    // it is OSPF's own, which does not hold r2's up.
    {"RequiresNotUpheldByAnOspfDefault",
     [](TestNet& n) {
         originating(n);
         n.ospf_params("r1")["Default Information Originate"] = true;
         default_information(n, {{kRequires, true}});
     },
     {{"r1", kDefault, "none"}, {"r2", kDefault, "0.0.0.0/0 ospf 1 via 10.0.12.1"}}},
    // r2's static default points into r1's LAN, which r2 learns by OSPF:
    // the default is advertised once that route is there.
    {"RequiresFollowsAStaticThatResolvesThroughOspf",
     [](TestNet& n) {
         originating(n);
         n.interface("r1", "lan", "10.1.0.1/24");
         n.ospf("r1", "lan", "0.0.0.0", 0, true);
         n.static_route("r2", "0.0.0.0", "0.0.0.0", "10.1.0.9");
         default_information(n, {{kRequires, true}});
     },
     {{"r1", kDefault, "0.0.0.0/0 ospf 1 via 10.0.12.2"},
      {"r2", kDefault, "0.0.0.0/0 static 0 via 10.1.0.9"}}},
    {"RequiresOffAdvertisedWithoutADefaultRoute",
     [](TestNet& n) {
         originating(n);
         default_information(n, {{kRequires, false}});
     },
     {{"r1", kDefault, "0.0.0.0/0 ospf 1 via 10.0.12.2"}}},
    // Models written before "Default Information Requires Default Route"
    // say it with "Default Information Always" off.
    {"AlwaysOffRequiresADefaultRoute",
     [](TestNet& n) {
         originating(n);
         default_information(n, {{"Default Information Always", false}});
     },
     {{"r1", kDefault, "none"}}},
    {"AlwaysOnAdvertisedWithoutADefaultRoute",
     [](TestNet& n) {
         originating(n);
         default_information(n, {{"Default Information Always", true}});
     },
     {{"r1", kDefault, "0.0.0.0/0 ospf 1 via 10.0.12.2"}}},
    {"RequiresWrittenBesideAlwaysIsTheOneRead",
     [](TestNet& n) {
         originating(n);
         default_information(n, {{kRequires, false}, {"Default Information Always", false}});
     },
     {{"r1", kDefault, "0.0.0.0/0 ospf 1 via 10.0.12.2"}}},
    // Type 1 adds the cost to r2 (10) to the metric.
    {"MetricAndType",
     [](TestNet& n) {
         originating(n);
         default_information(n, {{"Default Information Metric", 30}, {"Default Information Metric Type", 1}});
     },
     {{"r1", kDefault, "0.0.0.0/0 ospf 40 via 10.0.12.2"}}},
    {"RouteMapSetsTheMetric",
     [](TestNet& n) {
         originating(n);
         policy_list(n, "r2", "Route Maps", "DEFAULT", {entry(10, "Permit", {{"Set Metric", 5}})});
         default_information(n, {{"Default Information Route Map", "DEFAULT"}});
     },
     {{"r1", kDefault, "0.0.0.0/0 ospf 5 via 10.0.12.2"}}},
    {"RouteMapRefuses",
     [](TestNet& n) {
         originating(n);
         policy_list(n, "r2", "Route Maps", "DEFAULT", {entry(10, "Deny")});
         default_information(n, {{"Default Information Route Map", "DEFAULT"}});
     },
     {{"r1", kDefault, "none"}}},
};

INSTANTIATE_TEST_SUITE_P(DefaultInformation, OspfPolicy, testing::ValuesIn(kDefaultCases), case_name);

} // namespace
} // namespace routesim::test
