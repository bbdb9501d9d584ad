// Every loop and black hole of a network's tables at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "lab.hpp"

namespace forwarding::test {
namespace {

struct FaultCase {
    const char* what;
    // Routes added to the triangle's tables: "router" then its routes.
    std::vector<std::pair<const char*, std::vector<std::string>>> added;
    std::vector<std::string> faults;
};

class TriangleFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(TriangleFaults, EachPrefixWithTheRoutersInvolved) {
    const FaultCase& c = GetParam();
    Lab lab = triangle();
    for (const auto& [router, routes] : c.added) lab.routes(router, routes);
    EXPECT_EQ(lab.describe(find_forwarding_faults(lab.forwarding())), c.faults);
}

// The triangle's own: a next hop a has no route to (twice), b without a
// route for what a sends it, the loop through a, b and c. Discard routes,
// delivery, exits to the external AS node or to an unknown neighbour are
// no faults.
// clang-format off
const std::vector<std::string> kTriangleFaults = {
    "10.6.0.0/16 black hole a lacks 192.0.2.99",
    "10.7.0.0/16 black hole b from a",
    "10.8.0.0/16 loop a b c",
    "10.20.0.0/16 black hole a lacks 10.20.0.1",
};

const FaultCase kFaultCases[] = {
    {"the triangle as drawn", {}, kTriangleFaults},
    {"a prefix longer ones cover whole carries no packets of its own: its loop is none",
     {{"c", {"10.8.0.0/17 direct 0 10.8.0.1", "10.8.128.0/17 direct 0 10.8.128.1"}}},
     {"10.6.0.0/16 black hole a lacks 192.0.2.99", "10.7.0.0/16 black hole b from a",
      "10.20.0.0/16 black hole a lacks 10.20.0.1"}},
    {"covered in part, the rest still loops; the longer prefix is delivered",
     {{"c", {"10.8.0.0/17 direct 0 10.8.0.1"}}}, kTriangleFaults},
    {"a longer route at one router sends its part elsewhere: a black hole of its own",
     {{"b", {"10.8.1.0/24 static 0 10.0.0.14"}}},
     {"10.6.0.0/16 black hole a lacks 192.0.2.99", "10.7.0.0/16 black hole b from a",
      "10.8.0.0/16 loop a b c", "10.8.1.0/24 black hole d from b", "10.20.0.0/16 black hole a lacks 10.20.0.1"}},
    {"a router sending to itself loops alone",
     {{"d", {"10.70.0.0/16 static 0 10.0.0.13"}}, {"b", {"10.70.0.0/16 static 0 10.0.0.13"}}},
     {"10.6.0.0/16 black hole a lacks 192.0.2.99", "10.7.0.0/16 black hole b from a",
      "10.8.0.0/16 loop a b c", "10.20.0.0/16 black hole a lacks 10.20.0.1", "10.70.0.0/16 loop b"}},
    {"two loops of one prefix, and the routers feeding a black hole, in network order",
     {{"a", {"10.80.0.0/16 static 0 10.0.0.6"}},
      {"c", {"10.80.0.0/16 static 0 10.0.0.5"}},
      {"b", {"10.80.0.0/16 static 0 10.0.0.14"}},
      {"d", {"10.80.0.0/16 static 0 10.0.0.13"}},
      {"a", {"10.90.0.0/16 static 0 10.0.0.2"}},
      {"c", {"10.90.0.0/16 static 0 10.0.0.9"}}},
     {"10.6.0.0/16 black hole a lacks 192.0.2.99", "10.7.0.0/16 black hole b from a",
      "10.8.0.0/16 loop a b c", "10.20.0.0/16 black hole a lacks 10.20.0.1", "10.80.0.0/16 loop a c",
      "10.80.0.0/16 loop b d", "10.90.0.0/16 black hole b from a c"}},
    {"what leaves for an external AS node has left, whatever that node's table says",
     {{"b", {"10.60.0.0/16 static 0 203.0.113.1"}}, {"x", {"10.60.0.0/16 static 0 203.0.113.2"}}},
     kTriangleFaults},
    {"equal-cost next hops: one branch looping is a loop",
     {{"a", {"10.40.0.0/16 ospf 20 10.0.0.2 10.0.0.6"}},
      {"b", {"10.40.0.0/16 ospf 10 10.0.0.1"}},
      {"c", {"10.40.0.0/16 direct 0 10.40.0.1"}}},
     {"10.6.0.0/16 black hole a lacks 192.0.2.99", "10.7.0.0/16 black hole b from a", "10.8.0.0/16 loop a b c",
      "10.20.0.0/16 black hole a lacks 10.20.0.1", "10.40.0.0/16 loop a b"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Faults, TriangleFaults, testing::ValuesIn(kFaultCases));

// The check agrees with a trace from every router to an address of each
// faulty prefix: a loop there is a loop branch of the trace, and each black
// hole a branch with no route where the check says.
TEST(Faults, AgreeWithTheTraces) {
    Lab lab = triangle();
    const Forwarding& forwarding = lab.forwarding();
    for (const ForwardingFault& fault : find_forwarding_faults(forwarding)) {
        const Trace trace =
            forwarding::trace(forwarding,
                              fault.kind == ForwardingFault::Kind::Loop ? fault.routers.front()
                              : fault.from.empty()                      ? fault.routers.front()
                                                                        : fault.from.front(),
                              fault.prefix.address + 1);
        ASSERT_EQ(trace.branches.size(), 1u) << routesim::to_string(fault.prefix);
        const Branch& branch = trace.branches.front();
        if (fault.kind == ForwardingFault::Kind::Loop) {
            EXPECT_EQ(branch.fate, Fate::Loop);
            std::vector<int> cycle = branch.cycle;
            std::sort(cycle.begin(), cycle.end());
            EXPECT_EQ(cycle, fault.routers);
        } else {
            EXPECT_EQ(branch.fate, Fate::NoRoute);
            EXPECT_EQ(branch.at, fault.routers.front());
        }
    }
}

} // namespace
} // namespace forwarding::test
