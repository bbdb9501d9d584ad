// A rule of the simulation as a table of small networks: each case builds
// a network, and names routes it must (or must not) hold and a warning it
// must give.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_fixture.hpp"

namespace routesim::test {

struct Expected {
    std::string router;
    std::string prefix;
    std::string line; // route_line's text, or "none"
};

struct RuleCase {
    const char* name;
    std::function<void(TestNet&)> build;
    std::vector<Expected> routes;
    std::string warning = ""; // part of the warnings' text; "" for no warning at all
};

inline void check_rule_case(const RuleCase& c) {
    TestNet net;
    c.build(net);
    const Result result = net.run();
    for (const Expected& e : c.routes)
        EXPECT_EQ(route_line(result, e.router, e.prefix), e.line) << "at " << e.router;
    const std::string warnings = warnings_text(result);
    if (c.warning.empty())
        EXPECT_EQ(warnings, "");
    else
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
}

inline std::string case_name(const testing::TestParamInfo<RuleCase>& info) { return info.param.name; }
// A failing case is named, not dumped.
inline void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

} // namespace routesim::test
