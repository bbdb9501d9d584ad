// The vector that keeps its first elements inside itself: every way of
// growing, shrinking, copying and moving it, across the edge between kept
// inside and kept on the heap (the sanitizer build checks the memory).
#include "core/inline_vector.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace routesim {
namespace {

using Small = InlineVector<int, 2>;

std::vector<int> values(const Small& v) { return {v.begin(), v.end()}; }

Small counting(int n) {
    Small v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

class AcrossTheEdge : public testing::TestWithParam<int> {};

TEST_P(AcrossTheEdge, CopiesAndMovesKeepTheValuesAndLeaveNoSharing) {
    const int n = GetParam();
    Small original = counting(n);
    std::vector<int> expected(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) expected[static_cast<size_t>(i)] = i;
    ASSERT_EQ(values(original), expected);

    Small copy(original);
    if (n > 0) copy[0] = 99;
    EXPECT_EQ(values(original), expected) << "a copy shares the elements";

    Small assigned = counting(5);
    assigned = original;
    EXPECT_EQ(assigned, original);
    assigned = *&assigned;
    EXPECT_EQ(assigned, original);

    Small moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    copy.push_back(7); // a moved-from vector is usable
    EXPECT_EQ(values(copy), std::vector<int>{7});
    moved = std::move(assigned);
    EXPECT_EQ(values(moved), expected);
    moved = counting(1);
    EXPECT_EQ(values(moved), std::vector<int>{0});
}

TEST_P(AcrossTheEdge, InsertAndEraseKeepTheOrder) {
    const int n = GetParam();
    for (int at = 0; at <= n; ++at) {
        Small v = counting(n);
        v.insert(v.begin() + at, -1);
        std::vector<int> expected = values(counting(n));
        expected.insert(expected.begin() + at, -1);
        EXPECT_EQ(values(v), expected) << "insert at " << at;
        v.erase(v.begin() + at);
        EXPECT_EQ(v, counting(n)) << "erase at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AcrossTheEdge, testing::Values(0, 1, 2, 3, 5, 17));

} // namespace
} // namespace routesim
