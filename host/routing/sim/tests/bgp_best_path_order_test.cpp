// The best-path order on its own, one step per row: the winner is better
// at that step and worse at every later one, the loser the other way
// round, earlier steps equal. A step skipped, or taken after a later one,
// names another step or the other winner.
#include <gtest/gtest.h>

#include <vector>

#include "bgp/best_path.hpp"

namespace routesim {
namespace {

using Set = void (*)(BestPathCandidate&);

struct Step {
    const char* name;
    BestPathStep step;
    Set better;
    Set worse;
};

const Step kSteps[] = {
    {"HighestWeight", BestPathStep::Weight, [](auto& c) { c.weight = 32768; },
     [](auto& c) { c.weight = 100; }},
    {"HighestLocalPreference", BestPathStep::LocalPreference, [](auto& c) { c.local_preference = 200; },
     [](auto& c) { c.local_preference = 100; }},
    {"LocallyOriginatedOverLearned", BestPathStep::LocallyOriginated,
     [](auto& c) { c.locally_originated = true; }, [](auto& c) { c.locally_originated = false; }},
    {"ShortestAsPath", BestPathStep::AsPathLength, [](auto& c) { c.as_path_length = 1; },
     [](auto& c) { c.as_path_length = 2; }},
    {"LowestOrigin", BestPathStep::Origin, [](auto& c) { c.origin = Origin::Egp; },
     [](auto& c) { c.origin = Origin::Incomplete; }},
    {"LowestMed", BestPathStep::Med, [](auto& c) { c.med = 10; }, [](auto& c) { c.med = 50; }},
    {"ExternalOverInternal", BestPathStep::ExternalOverInternal, [](auto& c) { c.external = true; },
     [](auto& c) { c.external = false; }},
    {"LowestIgpCost", BestPathStep::IgpCost, [](auto& c) { c.igp_cost = 10; },
     [](auto& c) { c.igp_cost = 20; }},
    {"LowestRouterId", BestPathStep::RouterId, [](auto& c) { c.router_id = 1; },
     [](auto& c) { c.router_id = 2; }},
    {"ShortestClusterList", BestPathStep::ClusterListLength, [](auto& c) { c.cluster_list_length = 0; },
     [](auto& c) { c.cluster_list_length = 1; }},
    {"LowestNeighbourAddress", BestPathStep::NeighborAddress, [](auto& c) { c.neighbor_address = 1; },
     [](auto& c) { c.neighbor_address = 2; }},
    {"NetworksBeforeRedistributionThenEndOrder", BestPathStep::From, [](auto& c) { c.from = -2; },
     [](auto& c) { c.from = -1; }},
};

class BestPathOrder : public testing::TestWithParam<Step> {};

TEST_P(BestPathOrder, DecidesAtItsStep) {
    BestPathCandidate winner;
    BestPathCandidate loser;
    bool later = false;
    for (const Step& step : kSteps) {
        if (step.step == GetParam().step) {
            step.better(winner);
            step.worse(loser);
            later = true;
        } else if (later) {
            step.worse(winner);
            step.better(loser);
        } else {
            step.better(winner);
            step.better(loser);
        }
    }
    const PathComparison forward = compare_paths(winner, loser, true);
    EXPECT_EQ(forward.step, GetParam().step);
    EXPECT_TRUE(forward.first_better);
    const PathComparison backward = compare_paths(loser, winner, true);
    EXPECT_EQ(backward.step, GetParam().step);
    EXPECT_FALSE(backward.first_better);
}

INSTANTIATE_TEST_SUITE_P(Steps, BestPathOrder, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<Step>& info) { return info.param.name; });

TEST(BestPathComparison, MedPassedOverBetweenNeighbouringAsesEqualPathsTie) {
    BestPathCandidate a;
    BestPathCandidate b;
    a.med = 50;
    b.med = 10;
    a.router_id = 1;
    b.router_id = 2;
    EXPECT_EQ(compare_paths(a, b, true).step, BestPathStep::Med);
    EXPECT_FALSE(compare_paths(a, b, true).first_better);
    const PathComparison without_med = compare_paths(a, b, false);
    EXPECT_EQ(without_med.step, BestPathStep::RouterId);
    EXPECT_TRUE(without_med.first_better);
    const PathComparison tie = compare_paths(a, a, true);
    EXPECT_EQ(tie.step, BestPathStep::Tie);
    EXPECT_FALSE(tie.first_better);
}

BestPathCandidate from_as(uint32_t as, uint32_t med, Address router_id) {
    BestPathCandidate c;
    c.neighbor_as = as;
    c.med = med;
    c.router_id = router_id;
    c.external = true;
    return c;
}

// Pairwise the three form a cycle (x1 beats x2 by router ID, x2 beats x3
// by router ID, x3 beats x1 by MED); grouped by neighbouring AS, AS 300's
// best is x3, which loses to x2 without MED, in whatever order they come.
TEST(BestPathSelector, MedsWithinEachNeighbouringAsThenTheGroupsWithout) {
    const BestPathCandidate x1 = from_as(300, 20, 1);
    const BestPathCandidate x2 = from_as(400, 0, 2);
    const BestPathCandidate x3 = from_as(300, 10, 3);
    BestPathSelector selector;
    for (const std::vector<BestPathCandidate>& order :
         {std::vector{x1, x2, x3}, std::vector{x3, x2, x1}, std::vector{x2, x1, x3}}) {
        const BestPathCandidate* best = selector.select(order);
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best->router_id, 2u);
    }
    EXPECT_EQ(selector.select({}), nullptr);
}

} // namespace
} // namespace routesim
