// Routing policy evaluated as routers evaluate it: prefix lists with ge/le,
// AS-path expressions with "_", community lists, route maps.
#include "policy.hpp"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace routepolicy {
namespace {

using ::testing::ElementsAre;

Prefix prefix(const char* text) {
    const std::optional<Prefix> parsed = parse_prefix(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Prefix{});
}

// Only the prefix is set; every other field keeps Route's default, including a local preference of
// 100.
Route route_to(const char* text) {
    Route route;
    route.prefix = prefix(text);
    return route;
}

struct PrefixCase {
    const char* entry;
    // Empty means the entry gives no ge or no le.
    std::optional<int> ge, le;
    const char* route;
    bool matches;
};

TEST(PrefixListEntry, LengthRangeAndNetwork) {
    const PrefixCase cases[] = {
        {"10.0.0.0/8", {}, {}, "10.0.0.0/8", true}, // exact only
        {"10.0.0.0/8", {}, {}, "10.1.0.0/16", false},
        {"10.0.0.0/8", {}, 24, "10.1.0.0/16", true}, // le: from the entry's length
        {"10.0.0.0/8", {}, 24, "10.0.0.0/8", true},
        {"10.0.0.0/8", {}, 24, "10.1.1.0/25", false},
        {"10.0.0.0/8", 16, {}, "10.1.1.0/25", true}, // ge: up to 32
        {"10.0.0.0/8", 16, {}, "10.0.0.0/8", false},
        {"10.0.0.0/8", 16, 24, "10.1.1.0/24", true},
        {"10.0.0.0/8", 16, 24, "10.1.1.128/25", false},
        {"10.0.0.0/8", 16, 24, "11.1.0.0/16", false}, // outside the network
        {"10.0.0.0/8", {}, 32, "9.0.0.0/7", false},   // shorter than the entry
        {"0.0.0.0/0", {}, 32, "192.0.2.1/32", true},  // "any"
        {"0.0.0.0/0", {}, {}, "0.0.0.0/0", true},     // the default route only
        {"0.0.0.0/0", {}, {}, "10.0.0.0/8", false},
    };
    for (const PrefixCase& c : cases) {
        // Sequence 5 is arbitrary, since a lone entry is matched directly.
        const PrefixListEntry entry{5, Action::Permit, prefix(c.entry), c.ge, c.le};
        EXPECT_EQ(entry.matches(prefix(c.route)), c.matches)
            << c.entry << " ge " << c.ge.value_or(-1) << " le " << c.le.value_or(-1) << " on " << c.route;
    }
}

TEST(PrefixList, FirstMatchingEntryInSequenceOrderDecidesAndNoMatchDenies) {
    Policy policy;
    // Added out of order: the sequence, not the order of adding, counts.
    policy.add("P", PrefixListEntry{20, Action::Permit, prefix("10.0.0.0/8"), {}, 32});
    policy.add("P", PrefixListEntry{10, Action::Deny, prefix("10.1.0.0/16"), {}, 32});
    EXPECT_EQ(policy.prefix_list("P", prefix("10.1.2.0/24")), Action::Deny);
    EXPECT_EQ(policy.prefix_list("P", prefix("10.2.0.0/16")), Action::Permit);
    // A prefix outside both entries matches nothing and is denied.
    EXPECT_EQ(policy.prefix_list("P", prefix("192.0.2.0/24")), Action::Deny);
    EXPECT_EQ(policy.prefix_list("undefined", prefix("10.0.0.0/8")), Action::Deny);
    // A sequence given again replaces its entry.
    policy.add("P", PrefixListEntry{10, Action::Permit, prefix("10.1.0.0/16"), {}, 32});
    EXPECT_EQ(policy.prefix_list("P", prefix("10.1.2.0/24")), Action::Permit);
    EXPECT_EQ(policy.prefix_lists().at("P").size(), 2u);
    // The highest sequence, 20, plus 5 gives 25; an unknown list starts at 5.
    EXPECT_EQ(Policy::next_sequence(policy.prefix_lists(), "P"), 25);
    EXPECT_EQ(Policy::next_sequence(policy.prefix_lists(), "new"), 5);
}

struct AsPathCase {
    const char* expression;
    std::vector<uint32_t> path;
    bool matches;
};

// "^65001_" on {650010} and "_1_" on {11, 12} fail because the digit after the number is not a
// boundary.
TEST(AsPathEntry, UnderscoreIsABoundaryAndTheSearchIsUnanchored) {
    const AsPathCase cases[] = {
        {"^$", {}, true},
        {"^$", {65001}, false},
        {".*", {}, true},
        {"^65001_", {65001, 65002}, true},
        {"^65001_", {65001}, true}, // "_" matches the end
        {"^65001_", {650010}, false},
        {"^65001_", {65002, 65001}, false},
        {"_65001$", {65002, 65001}, true},
        {"_65001_", {64512, 65001, 64513}, true}, // "_" matches the start and spaces
        {"_65001_", {650011}, false},
        {"_1_", {11, 12}, false},
        {"_1_", {11, 1, 12}, true},
        {"_65001_65002_", {1, 65001, 65002, 3}, true},
        {"^(65001|65002)_", {65002, 7}, true},
        {"^(65001|65002)_", {65003}, false},
        {"_6450[0-9]$", {65001, 64505}, true},
        {"^[0-9]+$", {65001}, true},
        {"^[0-9]+$", {65001, 65002}, false},
        {"65001", {165001}, true}, // without "_" a number matches inside another
    };
    for (const AsPathCase& c : cases) {
        // Each case builds its own entry and searches the path's space-separated text. An empty
        // path gives "", which both "^$" and ".*" match.
        const auto entry = AsPathEntry::make(10, Action::Permit, c.expression);
        // ASSERT stops the test before a failed make would be dereferenced.
        ASSERT_TRUE(entry) << c.expression;
        EXPECT_EQ(entry->matches(as_path_text(c.path)), c.matches)
            << c.expression << " on \"" << as_path_text(c.path) << "\"";
    }
}

// An unbalanced group and an unclosed bracket make std::regex throw inside make.
TEST(AsPathEntry, AMalformedExpressionIsRefused) {
    EXPECT_FALSE(AsPathEntry::make(10, Action::Permit, "^(65001"));
    EXPECT_FALSE(AsPathEntry::make(10, Action::Permit, "[0-9"));
}

TEST(AsPathList, FirstMatchDecides) {
    Policy policy;
    // Dereferencing make's result assumes these expressions compile.
    policy.add("A", *AsPathEntry::make(10, Action::Deny, "_65005_"));
    policy.add("A", *AsPathEntry::make(20, Action::Permit, ".*"));
    // The text "65001 65005" contains "_65005_", with the end as the second boundary, so sequence
    // 10 denies before the catch-all is reached.
    EXPECT_EQ(policy.as_path_list("A", {65001, 65005}), Action::Deny);
    EXPECT_EQ(policy.as_path_list("A", {65001}), Action::Permit);
    // An undefined list denies.
    EXPECT_EQ(policy.as_path_list("B", {65001}), Action::Deny);
}

TEST(Community, TextsAndWellKnownNames) {
    EXPECT_EQ(parse_community("65001:10"), (65001u << 16) | 10u);
    EXPECT_EQ(parse_community("no-export"), kNoExport);
    EXPECT_EQ(parse_community("no-advertise"), kNoAdvertise);
    EXPECT_EQ(parse_community("internet"), kInternet);
    // The decimal form of kNoExport's value goes through the no-colon path and equals the named
    // constant.
    EXPECT_EQ(parse_community("4294967041"), kNoExport);
    // Each half is capped at 65535, and an empty half fails.
    EXPECT_FALSE(parse_community("65536:1"));
    EXPECT_FALSE(parse_community("1:65536"));
    // An underscore makes this neither a name nor a number.
    EXPECT_FALSE(parse_community("no_export"));
    EXPECT_FALSE(parse_community("1:"));
    EXPECT_EQ(community_text((65001u << 16) | 10u), "65001:10");
    EXPECT_EQ(community_text(kNoExport), "no-export");
}

TEST(CommunityList, AnEntryMatchesARouteCarryingAllItsCommunities) {
    const Community a = *parse_community("65001:1"), b = *parse_community("65001:2");
    Policy policy;
    policy.add("C", CommunityListEntry{5, Action::Permit, {a, b}, {}});
    policy.add("C", CommunityListEntry{10, Action::Deny, {kNoExport}, {}});
    // Sequence 5 needs both a and b, and sequence 10 needs no-export. A route carrying all three
    // stops at 5 and is permitted.
    EXPECT_EQ(policy.community_list("C", {a, b, kNoExport}), Action::Permit);
    // Lacking b, the route skips sequence 5 and is denied by sequence 10's own action.
    EXPECT_EQ(policy.community_list("C", {a, kNoExport}), Action::Deny);
    EXPECT_EQ(policy.community_list("C", {a}), Action::Deny); // no entry matches
    EXPECT_EQ(policy.community_list("C", {}), Action::Deny);
    policy.add("I", CommunityListEntry{5, Action::Permit, {kInternet}, {}});
    // internet in an entry matches even a route with no communities.
    EXPECT_EQ(policy.community_list("I", {}), Action::Permit);
    EXPECT_EQ(policy.community_list("I", {b}), Action::Permit);
    // "any": one of an entry's communities is enough.
    EXPECT_EQ(policy.community_list("C", {b}, true), Action::Permit);
    // With any, entry 5 holds no no-export, so entry 10 matches and its deny is the answer.
    EXPECT_EQ(policy.community_list("C", {kNoExport}, true), Action::Deny);
    // With no communities on the route, any_of finds none in either entry.
    EXPECT_EQ(policy.community_list("C", {}, true), Action::Deny);
}

TEST(RouteMap, MatchCommunityAnyTakesOneOfAnEntrysCommunities) {
    Policy policy;
    policy.add("AB", CommunityListEntry{5,
                                        Action::Permit,
                                        {*parse_community("65001:1"), *parse_community("65001:2")},
                                        std::nullopt});
    RouteMapEntry deny;
    deny.sequence = 10;
    deny.action = Action::Deny;
    deny.match_communities = {"AB"};
    policy.add("M", deny);
    RouteMapEntry rest;
    rest.sequence = 20;
    policy.add("M", rest);
    Route route;
    route.communities = {*parse_community("65001:2")};
    // Without any, the route lacks 65001:1, so AB denies. Sequence 10's clause fails, and sequence
    // 20, which has no clauses, permits.
    EXPECT_EQ(policy.route_map("M", route), Action::Permit);
    deny.match_communities_any = true;
    // Adding sequence 10 again replaces the deny entry. With any, AB permits, and the route is now
    // denied.
    policy.add("M", deny);
    EXPECT_EQ(policy.route_map("M", route), Action::Deny);
}

struct ExpandedCase {
    const char* expression;
    std::vector<const char*> route;
    bool matches;
};

// An expanded list's expression is searched in the route's communities as
// routers write them: ascending, "AA:NN" or the well-known name, spaces
// between, "_" a boundary.
TEST(CommunityList, AnExpandedEntryIsFoundInTheCommunitiesText) {
    // "_65001:1_" fails on 65001:10 because "0" follows. "^65001:" fails when another community
    // sorts first.
    const ExpandedCase cases[] = {
        {"^65001:", {"65001:10"}, true},
        {"^65001:", {"65000:1", "65001:10"}, false}, // not the first
        {"_65001:10_", {"65000:1", "65001:10"}, true},
        {"_65001:1_", {"65001:10"}, false}, // a boundary, not a prefix
        {"65001:1", {"65001:10"}, true},    // unanchored
        {"no-export", {"65001:10", "no-export"}, true},
        {"^$", {}, true}, // no community at all
        {"^$", {"65001:10"}, false},
        {"^65001:1[0-9]$", {"65001:12"}, true},
    };
    for (const ExpandedCase& c : cases) {
        std::vector<Community> route;
        for (const char* text : c.route) route.push_back(*parse_community(text));
        // Sorted as a Route keeps them, since communities_text writes them in the order given.
        std::sort(route.begin(), route.end());
        // make's optional goes straight into the entry, and the next line stops a case whose
        // expression was refused.
        const CommunityListEntry entry{5, Action::Permit, {}, RouterRegex::make(c.expression)};
        ASSERT_TRUE(entry.expression) << c.expression;
        EXPECT_EQ(entry.matches(route), c.matches) << c.expression << " on " << communities_text(route);
    }
    // An unbalanced group is refused here, just as it is for AS paths.
    EXPECT_FALSE(RouterRegex::make("65001:(1"));
}

// Refused: zero in either form, a value beyond 32 bits, a half beyond 65535, an empty or extra
// part, a sign, and a letter prefix.
TEST(AsNumber, PlainAndDottedAsRoutersWriteThem) {
    EXPECT_EQ(parse_as("65001"), 65001u);
    EXPECT_EQ(parse_as("4200000000"), 4200000000u);
    EXPECT_EQ(parse_as("4294967295"), 4294967295u);
    // (1 << 16) + 10 = 65546. "0.65001" is the plain number with a zero high half.
    EXPECT_EQ(parse_as("1.10"), 65546u);
    EXPECT_EQ(parse_as("0.65001"), 65001u);
    // Both halves at their maximum fill all 32 bits.
    EXPECT_EQ(parse_as("65535.65535"), 4294967295u);
    for (const char* text :
         {"0", "0.0", "4294967296", "65536.1", "1.65536", "1.", ".1", "1.2.3", "-1", "AS1", ""})
        EXPECT_FALSE(parse_as(text)) << text;
}

// The entry has no match clauses, so it matches every route, and it has no sets.
RouteMapEntry entry(int sequence, Action action) {
    RouteMapEntry entry;
    entry.sequence = sequence;
    entry.action = action;
    return entry;
}

// Lists the route maps below use.
Policy lists() {
    Policy policy;
    policy.add("TEN", PrefixListEntry{5, Action::Permit, prefix("10.0.0.0/8"), {}, 32});
    policy.add("LOOPS", PrefixListEntry{5, Action::Permit, prefix("172.16.0.0/12"), 32, {}});
    policy.add("FROM1", *AsPathEntry::make(5, Action::Permit, "^65001_"));
    policy.add("TAGGED", CommunityListEntry{5, Action::Permit, {*parse_community("65001:1")}, {}});
    return policy;
}

TEST(RouteMap, FirstMatchingEntryDecidesDenyKeepsTheRouteAndNoMatchDenies) {
    Policy policy = lists();
    RouteMapEntry deny_ten = entry(10, Action::Deny);
    deny_ten.match_prefix_lists = {"TEN"};
    deny_ten.set_local_preference = 999; // never applied: a deny entry sets nothing
    RouteMapEntry from1 = entry(20, Action::Permit);
    from1.match_as_paths = {"FROM1"};
    from1.set_local_preference = 200;
    policy.add("IN", deny_ten);
    policy.add("IN", from1);

    Route ten = route_to("10.1.0.0/16");
    ten.as_path = {65001};
    // The route also matches FROM1, but sequence 10 decides first and denies.
    EXPECT_EQ(policy.route_map("IN", ten), Action::Deny);
    // The deny left the default of 100 untouched.
    EXPECT_EQ(ten.local_preference, 100u);

    Route other = route_to("192.0.2.0/24");
    other.as_path = {65001, 65009};
    // The route is outside TEN, and its path "65001 65009" matches FROM1 at sequence 20, which
    // sets 200.
    EXPECT_EQ(policy.route_map("IN", other), Action::Permit);
    EXPECT_EQ(other.local_preference, 200u);

    Route unmatched = route_to("192.0.2.0/24");
    unmatched.as_path = {65002};
    // Path 65002 matches neither clause, and a map that doesn't exist also denies.
    EXPECT_EQ(policy.route_map("IN", unmatched), Action::Deny);
    EXPECT_EQ(policy.route_map("UNDEFINED", unmatched), Action::Deny);
}

TEST(RouteMap, ClausesAllMatchNamesInAClauseAnyMatches) {
    Policy policy = lists();
    RouteMapEntry both = entry(10, Action::Permit);
    both.match_prefix_lists = {"LOOPS", "TEN"}; // either list
    both.match_communities = {"TAGGED"};        // and the community
    policy.add("M", both);

    Route tagged_ten = route_to("10.0.0.0/8");
    tagged_ten.communities = {*parse_community("65001:1")};
    // The route is inside TEN and carries the tag, so both clauses hold.
    EXPECT_EQ(policy.route_map("M", tagged_ten), Action::Permit);
    Route tagged_loop = route_to("172.16.0.1/32");
    tagged_loop.communities = tagged_ten.communities;
    EXPECT_EQ(policy.route_map("M", tagged_loop), Action::Permit);
    Route untagged_ten = route_to("10.0.0.0/8");
    // The prefix clause holds but the community clause fails, so no entry matches.
    EXPECT_EQ(policy.route_map("M", untagged_ten), Action::Deny);

    // A match on an undefined list matches nothing.
    RouteMapEntry ghost = entry(10, Action::Permit);
    ghost.match_prefix_lists = {"GHOST"};
    policy.add("G", ghost);
    Route any = route_to("10.0.0.0/8");
    // GHOST is undefined, so its prefix_list lookup denies, the clause fails and the map denies.
    EXPECT_EQ(policy.route_map("G", any), Action::Deny);
}

TEST(RouteMap, SetsAreAppliedByAPermittingEntry) {
    Policy policy;
    RouteMapEntry sets = entry(10, Action::Permit); // no match clause: every route
    sets.set_metric = 123;
    sets.set_weight = 100;
    sets.set_local_preference = 50;
    sets.set_as_path_prepend = {65000, 65000, 65010};
    sets.set_community = std::vector<Community>{*parse_community("65000:2"), kNoExport};
    policy.add("S", sets);

    Route route = route_to("203.0.113.0/24");
    route.as_path = {65001};
    route.communities = {*parse_community("65001:9")};
    route.med = 7;
    // ASSERT is used because a deny would leave the route unchanged and make the checks below
    // meaningless.
    ASSERT_EQ(policy.route_map("S", route), Action::Permit);
    EXPECT_EQ(route.med, 123u);
    EXPECT_EQ(route.weight, 100u);
    EXPECT_EQ(route.local_preference, 50u);
    // The prepended ASes go in front, in their written order, ahead of the original 65001.
    EXPECT_THAT(route.as_path, ElementsAre(65000u, 65000u, 65010u, 65001u));
    // Replaced, sorted.
    EXPECT_THAT(route.communities, ElementsAre(*parse_community("65000:2"), kNoExport));
}

TEST(RouteMap, CommunitiesAddedOrRemoved) {
    Policy policy;
    RouteMapEntry additive = entry(10, Action::Permit);
    additive.set_community = std::vector<Community>{*parse_community("65001:1"), *parse_community("65000:5")};
    additive.set_community_additive = true;
    policy.add("ADD", additive);
    // A map under another name may reuse sequence 10.
    RouteMapEntry none = entry(10, Action::Permit);
    none.set_community = std::vector<Community>{};
    policy.add("NONE", none);

    Route route = route_to("203.0.113.0/24");
    route.communities = {*parse_community("65001:1")};
    // The added 65001:1 duplicates the route's own and is kept once; 65000:5 sorts ahead of it.
    ASSERT_EQ(policy.route_map("ADD", route), Action::Permit);
    // Kept once, in order.
    EXPECT_THAT(route.communities, ElementsAre(*parse_community("65000:5"), *parse_community("65001:1")));
    // Replacing with an empty list removes every community.
    ASSERT_EQ(policy.route_map("NONE", route), Action::Permit);
    EXPECT_TRUE(route.communities.empty());
}

} // namespace
} // namespace routepolicy
