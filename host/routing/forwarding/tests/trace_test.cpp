// The trace of one destination: every fate, equal-cost branches, next hops
// resolved through the router's own table, and the limits.
#include <gtest/gtest.h>

#include "lab.hpp"

namespace forwarding::test {
namespace {

// One parameterised trace: the router named from, the address in to as dotted text, and the lines
// describe should give, one per branch in the order the walk finishes them.
struct TraceCase {
    const char* what;
    const char* from;
    const char* to;
    std::vector<std::string> branches;
};

class TriangleTrace : public testing::TestWithParam<TraceCase> {};

// Each case starts from a fresh triangle, so no other case's routes leak in; to is dereferenced
// unchecked, so every case must hold a valid address.
TEST_P(TriangleTrace, EachBranchWithItsFate) {
    const TraceCase& c = GetParam();
    Lab lab = triangle();
    const Trace trace =
        forwarding::trace(lab.forwarding(), lab.index(c.from), *routesim::parse_address(c.to));
    EXPECT_EQ(lab.describe(trace), c.branches);
}

// clang-format off
const TraceCase kTraceCases[] = {
    {"equal-cost next hops are two branches, in next-hop order, each onto d's LAN", "a", "10.4.0.77",
     {"a[10.4.0.0/24 > 10.0.0.2 a-b] b[10.4.0.0/24 > 10.0.0.14 b-d] d[10.4.0.0/24 > 10.4.0.77 d-lan] "
      "=> delivered at d",
      "a[10.4.0.0/24 > 10.0.0.6 a-c] c[10.4.0.0/24 > 10.0.0.18 c-d] d[10.4.0.0/24 > 10.4.0.77 d-lan] "
      "=> delivered at d"}},
    {"the router holding the address takes it, whatever its table says", "d", "10.0.0.14", {"=> delivered at d"}},
    {"a shut interface's address is nobody's", "c", "10.3.0.1", {"=> no route at c"}},
    {"an address of the router itself, a loopback's too", "a", "10.255.0.1", {"=> delivered at a"}},
    {"onto a connected subnet, to a router there holding the address", "a", "10.0.0.2",
     {"a[10.0.0.0/30 > 10.0.0.2 a-b] => delivered at b"}},
    {"a BGP next hop resolved through the IGP route to it; handed to the external AS node", "a",
     "198.51.100.7",
     {"a[198.51.100.0/24 > 10.0.0.2 a-b] b[198.51.100.0/24 > 203.0.113.1 b-x] => exits network at x"}},
    {"an address of the external AS node itself is delivered there", "b", "203.0.113.1",
     {"b[203.0.113.0/30 > 203.0.113.1 b-x] => delivered at x"}},
    {"a trace from an external AS node starts there", "x", "10.4.0.1",
     {"x[0.0.0.0/0 > 203.0.113.2 x-b] b[10.4.0.0/24 > 10.0.0.14 b-d] => delivered at d"}},
    {"handed to a neighbour no router of the model holds", "a", "10.5.1.1",
     {"a[10.5.0.0/16 > 10.1.0.9 a-lan] => exits network at a"}},
    {"no route at the first router", "a", "172.16.0.1", {"=> no route at a"}},
    {"no route further on", "a", "10.7.0.1", {"a[10.7.0.0/16 > 10.0.0.2 a-b] => no route at b"}},
    {"a next hop the router has no route to", "a", "10.6.0.1",
     {"a[10.6.0.0/16 > 192.0.2.99 unresolved] => no route at a"}},
    {"a next hop only the route itself would reach is not reached", "a", "10.20.0.9",
     {"a[10.20.0.0/16 > 10.20.0.1 unresolved] => no route at a"}},
    {"a discard route further on", "a", "10.9.0.1",
     {"a[10.9.0.0/16 > 10.0.0.2 a-b] b[10.9.0.0/16 > null] => null routed at b"}},
    {"a next hop resolved through a discard route", "a", "10.30.0.1", {"a[10.30.0.0/16 > null] => null routed at a"}},
    {"a loop through three routers, with the routers of the cycle", "a", "10.8.0.1",
     {"a[10.8.0.0/16 > 10.0.0.2 a-b] b[10.8.0.0/16 > 10.0.0.10 b-c] c[10.8.0.0/16 > 10.0.0.5 c-a] "
      "=> loop at c cycle a b c"}},
    {"a loop met after the first router", "b", "10.8.0.1",
     {"b[10.8.0.0/16 > 10.0.0.10 b-c] c[10.8.0.0/16 > 10.0.0.5 c-a] a[10.8.0.0/16 > 10.0.0.2 a-b] "
      "=> loop at a cycle b c a"}},
    {"a router without a table has no route", "e", "10.1.0.1", {"=> no route at e"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fates, TriangleTrace, testing::ValuesIn(kTraceCases));

TEST(TraceLimits, AChainLongerThanTheHopLimitEndsAtIt) {
    Lab lab;
    // There are kHopLimit + 2 routers, r0 to r65. Every router but the last has a default route to
    // its successor, so the chain runs past the 64th hop and only the limit can end it.
    const int routers = static_cast<int>(kHopLimit) + 2;
    for (int i = 0; i < routers; ++i) {
        std::vector<std::string> interfaces;
        if (i > 0) interfaces.push_back("up 10.0." + std::to_string(i - 1) + ".2/30");
        if (i + 1 < routers) interfaces.push_back("down-link 10.0." + std::to_string(i) + ".1/30");
        lab.router("r" + std::to_string(i), interfaces);
    }
    for (int i = 0; i + 1 < routers; ++i)
        lab.routes("r" + std::to_string(i), {"0.0.0.0/0 static 0 10.0." + std::to_string(i) + ".2"});
    const Trace trace = forwarding::trace(lab.forwarding(), 0, *routesim::parse_address("192.0.2.1"));
    ASSERT_EQ(trace.branches.size(), 1u);
    // visit checks the hop limit before looking up a route. After r0 to r63 have pushed 64 hops,
    // r64 ends the branch with HopLimit, so at is 64 and the hops number kHopLimit.
    EXPECT_EQ(trace.branches[0].fate, Fate::HopLimit);
    EXPECT_EQ(trace.branches[0].hops.size(), kHopLimit);
    EXPECT_EQ(trace.branches[0].at, static_cast<int>(kHopLimit));
}

// Eleven stages of two equal-cost paths each: 2,048 branches, of which the
// first kBranchLimit are followed.
TEST(TraceLimits, BranchesBeyondTheLimitAreNotFollowedAndSaidSo) {
    Lab lab;
    // Each stage s links join s to join s+1 through up s and down s, so join0 to join11 gives 2^11
    // = 2,048 equal-cost paths, twice kBranchLimit.
    constexpr int kStages = 11;
    for (int s = 0; s <= kStages; ++s) {
        const std::string n = std::to_string(s);
        std::vector<std::string> join;
        if (s > 0) join = {"in-up 10." + n + ".1.2/30", "in-down 10." + n + ".2.2/30"};
        if (s < kStages) {
            const std::string next = std::to_string(s + 1);
            // join s sends to up s on 10.s.3.0/30 and to down s on 10.s.4.0/30, and up s and down
            // s reach join s+1 on 10.(s+1).1.0/30 and 10.(s+1).2.0/30; each /30 has .1 at the
            // sending end and .2 at the receiving end.
            join.push_back("out-up 10." + n + ".3.1/30");
            join.push_back("out-down 10." + n + ".4.1/30");
            lab.router("up" + n, {"l 10." + n + ".3.2/30", "r 10." + next + ".1.1/30"});
            lab.router("down" + n, {"l 10." + n + ".4.2/30", "r 10." + next + ".2.1/30"});
            lab.routes("up" + n, {"192.0.2.0/24 static 0 10." + next + ".1.2"});
            lab.routes("down" + n, {"192.0.2.0/24 static 0 10." + next + ".2.2"});
        }
        lab.router("join" + n, join);
        if (s < kStages)
            lab.routes("join" + n, {"192.0.2.0/24 static 0 10." + n + ".3.2 10." + n + ".4.2"});
        else
            lab.routes("join" + n, {"192.0.2.0/24 direct 0 192.0.2.1"});
    }
    const Trace trace =
        forwarding::trace(lab.forwarding(), lab.index("join0"), *routesim::parse_address("192.0.2.9"));
    // truncated is set by the first branch to end after 1,024 have been kept, so the list holds
    // exactly kBranchLimit.
    EXPECT_TRUE(trace.truncated);
    ASSERT_EQ(trace.branches.size(), kBranchLimit);
    for (const Branch& branch : trace.branches) EXPECT_EQ(branch.fate, Fate::Delivered);
    // The first branch takes the first next hop everywhere, the last one
    // followed the second at the first stages.
    EXPECT_EQ(trace.branches.front().hops[1].router, lab.index("up0"));
    // Branch 1023 in depth-first order is the eleven choices 0 then ten 1s, stage 0 first: up at
    // stage 0 and down at every later stage, so its hops run join0, up0, join1, down1, and so on.
    EXPECT_EQ(trace.branches.back().hops[1].router, lab.index("up0"));
    EXPECT_EQ(trace.branches.back().hops[3].router, lab.index("down1"));
}

TEST(TraceFromHost, OnItsOwnSubnetNoRouterIsCrossed) {
    Lab lab = triangle();
    const routesim::InterfaceAddress host{*routesim::parse_address("10.1.0.20"), 24};
    const Trace near =
        trace_from_host(lab.forwarding(), host, lab.index("a"), *routesim::parse_address("10.1.0.1"));
    EXPECT_EQ(lab.describe(near), std::vector<std::string>{"=> delivered at a"});
    const Trace neighbour =
        trace_from_host(lab.forwarding(), host, lab.index("a"), *routesim::parse_address("10.1.0.30"));
    EXPECT_EQ(lab.describe(neighbour), std::vector<std::string>{"=> delivered at -"});
    const Trace far =
        trace_from_host(lab.forwarding(), host, lab.index("a"), *routesim::parse_address("10.9.0.1"));
    // Outside the subnet, the trace is the one that starts at a.
    EXPECT_EQ(lab.describe(far).back(),
              "a[10.9.0.0/16 > 10.0.0.2 a-b] b[10.9.0.0/16 > null] => null routed at b");
}

} // namespace
} // namespace forwarding::test
