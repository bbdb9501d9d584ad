/*
 * Tests the binary prefix tree that files routing records: a route filed through RouterTree lands
 * in the state of the node its prefix bits lead to, an exact look-up returns that very state or
 * null, and an aggregate look-up returns a new state that the caller deletes, holding each
 * router's most specific covering route. The helpers aggregate, exact and state_at wrap the two
 * look-up modes and an independent walk over the nodes, so each case compares plain router and
 * entry pairs. Further cases cover the file path and node list the tree keeps, filtering a state
 * by a model selection, and the icon a record marks its router with.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model_fixture.hpp"
#include "routers.hpp"

namespace {

using Pairs = std::vector<std::pair<const RaIpNode*, const RaIpRouteEntry*>>;

// The aggregate look-up allocates its result, so unique_ptr deletes it once the pairs are copied
// out. A null result fails the expectation and yields an empty list so the caller's comparison
// still runs, and cells_clear() must hold after every aggregate look-up.
Pairs aggregate(RouterTree& t, const char* network) {
    std::unique_ptr<RaBtState> result(t.tree.get_state_by_prefix(prefix(network), true));
    EXPECT_NE(result, nullptr);
    EXPECT_TRUE(t.cells_clear()) << network;
    return result ? pairs(result->get_data()) : Pairs{};
}

// The state hanging on the tree node that the prefix's bits lead to, found
// by walking the nodes themselves rather than through the look-up.
const void* state_at(const RaBtTree& tree, KplT_IP_Address address) {
    // The walk reads the prefix length from the mask, so only the prefix bits steer it and the
    // host bits are ignored.
    const uint32_t value = kpl_ip_address_value_get(address);
    const int length = kpl_ip_address_mask_prefix_length_compute(kpl_ip_address_mask_get(address));
    // get_root is reached through a const_cast because the tree is passed in as const.
    const NbxBtNode* node = const_cast<RaBtTree&>(tree).get_root();
    for (int i = 0; i < length && node != nullptr; ++i)
        node = (value << i) & 0x80000000u ? node->get_right() : node->get_left();
    return node == nullptr ? nullptr : node->get_state();
}

// The exact look-up returns the tree's own state, so it is not deleted here; an empty list means
// nothing is filed at exactly that prefix.
Pairs exact(RouterTree& t, const char* network) {
    RaBtState* state = t.tree.get_state_by_prefix(prefix(network), false);
    return state ? pairs(state->get_data()) : Pairs{};
}

TEST(RaBtTree, FilesRoutesByPrefixAtTheirDepth) {
    RouterTree t;
    RaIpNode* r1 = t.router("top.r1");
    // Only the default route is given a protocol; the other two are filed with whatever t.route
    // uses when none is passed.
    RaIpRouteEntry* def = t.route(r1, "0.0.0.0/0", RAC_PROTOCOL_STATIC);
    RaIpRouteEntry* host = t.route(r1, "10.1.2.3/32");
    RaIpRouteEntry* net = t.route(r1, "10.1.0.0/16");
    // Host bits beyond the prefix do not matter.
    EXPECT_EQ(exact(t, "10.1.99.0/16"), (Pairs{{r1, net}}));
    EXPECT_EQ(exact(t, "0.0.0.0/0"), (Pairs{{r1, def}}));
    EXPECT_EQ(exact(t, "10.1.2.3/32"), (Pairs{{r1, host}}));
    // The exact answer is the tree's own state at the prefix's depth, not a copy.
    EXPECT_EQ(t.tree.get_state_by_prefix(prefix("10.1.2.3/32"), false),
              state_at(t.tree, prefix("10.1.2.3/32")));
    EXPECT_EQ(t.tree.get_state_by_prefix(prefix("0.0.0.0/0"), false), state_at(t.tree, prefix("0.0.0.0/0")));
    // On the path but without a state, and off every path.
    EXPECT_EQ(t.tree.get_state_by_prefix(prefix("10.0.0.0/8"), false), nullptr);
    EXPECT_EQ(t.tree.get_state_by_prefix(prefix("10.1.2.2/32"), false), nullptr);
    EXPECT_EQ(t.tree.get_state_by_prefix(prefix("192.168.0.0/16"), false), nullptr);
    // 32 nodes for the /32, of which the /16 shares the first 16.
    EXPECT_EQ(t.tree.get_size(), 32);
}

// More distinct prefixes than the tree keeps recent states of, filed by one
// router and then, host bits set, by another: every route lands in its own
// prefix's state, in filing order, and the tree holds one node per distinct
// prefix of the destinations.
TEST(RaBtTree, ManyPrefixesEachFileUnderTheirOwnState) {
    RouterTree t;
    RaIpNode* first = t.router("top.a");
    RaIpNode* second = t.router("top.b");
    // A fixed seed makes the 10000 prefixes, and any failure, the same on every run.
    std::mt19937 random(20261213);
    std::vector<std::pair<uint32_t, int>> prefixes;
    std::set<std::pair<uint32_t, int>> distinct;
    std::set<std::pair<uint32_t, int>> nodes; // (bits, length) of every tree node below the root
    // Draws continue until 10000 distinct prefixes are collected; a repeat of a (value, length)
    // pair is skipped at the emplace check below.
    while (prefixes.size() < 10000) {
        // First 10.0.0.0 at every length from 8 on: one address, nested prefixes.
        const bool nested = prefixes.size() < 25;
        // The first 25 draws give lengths 8 through 32, one per draw; after that random() % 25
        // keeps lengths in 8..32, so the shift in the mask below is at most 24.
        const int length =
            nested ? 8 + static_cast<int>(prefixes.size()) : 8 + static_cast<int>(random() % 25);
        const uint32_t value =
            nested ? 0x0A000000u : static_cast<uint32_t>(random()) & (~0u << (32 - length));
        if (!distinct.emplace(value, length).second) continue;
        prefixes.emplace_back(value, length);
        for (int k = 1; k <= length; ++k) nodes.emplace(value >> (32 - k), k);
    }
    auto text = [](uint32_t value, int length) {
        char dotted[KPLC_IP_ADDRESS_TEXT_SIZE];
        kpl_ip_address_value_to_string(value, dotted);
        return std::string(dotted) + "/" + std::to_string(length);
    };
    std::vector<std::pair<RaIpRouteEntry*, RaIpRouteEntry*>> entries;
    for (const auto& [value, length] : prefixes)
        entries.push_back({t.route(first, text(value, length).c_str()), nullptr});
    for (size_t i = 0; i < prefixes.size(); ++i) {
        const auto [value, length] = prefixes[i];
        // ~0u >> length keeps only the bits below the prefix; length 32 is handled separately
        // because shifting a 32-bit value by 32 is undefined.
        const uint32_t host_bits = length == 32 ? 0 : static_cast<uint32_t>(random()) & (~0u >> length);
        entries[i].second = t.route(second, text(value | host_bits, length).c_str());
    }
    // The second router's destinations differ only in host bits, so they add no nodes beyond the
    // prefixes' own ancestors.
    EXPECT_EQ(t.tree.get_size(), static_cast<int32_t>(nodes.size()));
    for (size_t i = 0; i < prefixes.size(); ++i) {
        const auto [value, length] = prefixes[i];
        ASSERT_EQ(exact(t, text(value, length).c_str()),
                  (Pairs{{first, entries[i].first}, {second, entries[i].second}}))
            << text(value, length);
    }
}

TEST(RaBtTree, AggregateKeepsEachRoutersMostSpecificCoveringRoute) {
    RouterTree t;
    RaIpNode* a = t.router("top.a");
    RaIpNode* b = t.router("top.b");
    RaIpNode* c = t.router("top.c");
    // The filing order decides which router is met first at a node: b's default route goes in
    // before c's, so b precedes c at the root.
    RaIpRouteEntry* b_def = t.route(b, "0.0.0.0/0", RAC_PROTOCOL_BGP);
    RaIpRouteEntry* a8 = t.route(a, "10.0.0.0/8");
    RaIpRouteEntry* c_def = t.route(c, "0.0.0.0/0");
    RaIpRouteEntry* a16 = t.route(a, "10.1.0.0/16");
    RaIpRouteEntry* c24 = t.route(c, "10.1.2.0/24");
    RaIpRouteEntry* b25 = t.route(b, "10.1.2.128/25");

    // Routers in the order first met from the root down; a's /16 replaces
    // its /8 in place.
    EXPECT_EQ(aggregate(t, "10.1.2.0/24"), (Pairs{{b, b_def}, {c, c24}, {a, a16}}));
    EXPECT_EQ(aggregate(t, "10.1.2.200/32"), (Pairs{{b, b25}, {c, c24}, {a, a16}}));
    EXPECT_EQ(aggregate(t, "10.9.0.0/16"), (Pairs{{b, b_def}, {c, c_def}, {a, a8}}));
    // At the root only the default routes cover the look-up, and a, which has none, does not
    // appear.
    EXPECT_EQ(aggregate(t, "0.0.0.0/0"), (Pairs{{b, b_def}, {c, c_def}}));
    // A look-up shorter than the routes below it sees only what covers it.
    EXPECT_EQ(aggregate(t, "10.0.0.0/7"), (Pairs{{b, b_def}, {c, c_def}}));
}

TEST(RaBtTree, AggregateOfANetworkNobodyCoversIsEmptyNotNull) {
    RouterTree t;
    t.route(t.router("top.a"), "10.0.0.0/8");
    EXPECT_TRUE(aggregate(t, "192.168.1.0/24").empty());
    // The helper still asserts a non-null result here, so an aggregate look-up on a tree with no
    // routes at all must return an empty state, not null.
    RouterTree empty;
    EXPECT_TRUE(aggregate(empty, "10.0.0.0/8").empty());
}

TEST(RaBtTree, TwoEntriesOfOneRouterUnderOnePrefix) {
    RouterTree t;
    RaIpNode* a = t.router("top.a");
    RaIpRouteEntry* first = t.route(a, "10.1.0.0/16", RAC_PROTOCOL_OSPF);
    RaIpRouteEntry* second = t.route(a, "10.1.0.0/16", RAC_PROTOCOL_RIP);
    // The exact look-up keeps both of a's entries in filing order, while the aggregate keeps one
    // slot per router, taken by the later entry.
    EXPECT_EQ(exact(t, "10.1.0.0/16"), (Pairs{{a, first}, {a, second}}));
    EXPECT_EQ(aggregate(t, "10.1.0.0/16"), (Pairs{{a, second}}));
}

TEST(RaBtTree, TheAggregateResultOwnsItsRecordsOnly) {
    RouterTree t;
    RaIpNode* a = t.router("top.a");
    t.route(a, "10.0.0.0/8");
    // Repeating the allocate-and-delete cycle three times shows that deleting a result never
    // removes the records the tree holds.
    for (int round = 0; round < 3; ++round) {
        RaBtState* result = t.tree.get_state_by_prefix(prefix("10.1.0.0/16"), true);
        ASSERT_EQ(kpl_list_size(result->get_data()), 1);
        delete result; // the tree's records survive (ASan checks the rest)
    }
    EXPECT_EQ(exact(t, "10.0.0.0/8").size(), 1u);
}

TEST(RaBtTree, KeepsItsFilePath) {
    RaBtTree tree;
    // A newly made tree has neither a file path nor a node list.
    EXPECT_EQ(tree.get_file_path(), nullptr);
    EXPECT_EQ(tree.get_node_list(), nullptr);
    char path[] = "/models/campus.atv.xml";
    ASSERT_TRUE(tree.set_file_path(path));
    // Changing the caller's buffer after set_file_path leaves the stored path unchanged, so the
    // tree keeps its own copy of the text.
    path[1] = 'X';
    EXPECT_STREQ(tree.get_file_path(), "/models/campus.atv.xml");
    // Setting a second path replaces the first one.
    ASSERT_TRUE(tree.set_file_path("/other.atv.xml"));
    EXPECT_STREQ(tree.get_file_path(), "/other.atv.xml");
}

// Records filed before a node list is replaced keep borrowing its routers,
// and every router ever listed is deleted once, when the tree dies.
TEST(RaBtTree, ReplacingTheNodeListKeepsTheRoutersRecordsBorrow) {
    // The live count under this handle is compared before and after each case, so every router a
    // case creates must be deleted by the end of its block.
    const KplT_Pmo_Handle routers = kpl_pmo_define("RaIpNode", sizeof(RaIpNode), 16);
    const int routers_before = kpl_pmo_live_count(routers);
    // Which routers of a, b, c each later list holds (a is the first list).
    const struct {
        const char* what;
        std::vector<std::vector<int>> lists;
    } cases[] = {
        {"a disjoint list", {{3}}},
        {"a list sharing a router", {{1, 3}}},
        {"the same routers in a new list", {{0, 1, 2}}},
        {"a retired router listed again", {{3}, {0, 3}}},
        {"no list", {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            RaIpNode* node[4];
            // Each case makes four new routers: 0 to 2 form the first list, and 3 enters a list
            // only when the case names it.
            for (int i = 0; i < 4; ++i) node[i] = new RaIpNode(("top.r" + std::to_string(i)).c_str());
            auto make_list = [&](const std::vector<int>& members) {
                QovT_Ll_Desc* list = kpl_list_create();
                for (int i : members) kpl_list_insert(list, node[i], KPLC_LISTPOS_TAIL);
                return list;
            };
            RaBtTree tree;
            tree.set_node_list(make_list({0, 1, 2}));
            Pairs expected;
            for (int i = 0; i < 3; ++i) {
                RaIpRouteEntry* entry = node[i]->add_ip_route();
                auto* record = new RaBtStateData;
                record->insert_node(node[i]);
                record->insert_route(entry);
                ASSERT_TRUE(tree.insert_ip_address(prefix("10.0.0.0/8"), record));
                expected.emplace_back(node[i], entry);
            }
            // listed tracks which routers any list has held, since the tree deletes those and the
            // test must delete only the rest.
            bool listed[4] = {true, true, true, false};
            for (const auto& members : c.lists) {
                // An empty member list sets no list at all, the "no list" case.
                tree.set_node_list(members.empty() ? nullptr : make_list(members));
                for (int i : members) listed[i] = true;
            }
            // Router 3 is deleted here only when no list ever held it, which keeps it from being
            // deleted twice.
            if (!listed[3]) delete node[3];
            // After the list is replaced, the aggregate look-up must still name all three routers
            // of the first list, in filing order.
            std::unique_ptr<RaBtState> result(tree.get_state_by_prefix(prefix("10.1.0.0/16"), true));
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(pairs(result->get_data()), expected);
            // Reading node[0]'s name checks that the router is still alive while the tree lives.
            EXPECT_STREQ(node[0]->get_name(), "top.r0");
        }
        // The tree went out of scope at the closing brace, so by now every router of the case must
        // be gone.
        EXPECT_EQ(kpl_pmo_live_count(routers), routers_before);
    }
}

// The router names match those given to RaIpNode below, which is how records are matched to model
// objects.
const char* const kThreeRouters = R"({
  "format": "xeq-model", "version": 1, "name": "campus",
  "objects": [
    {"name": "top.campus", "type": "subnet"},
    {"name": "top.campus.r1", "type": "node"},
    {"name": "top.campus.r2", "type": "node"},
    {"name": "top.campus.r3", "type": "node"}
  ]})";

TEST(RaBtState, FilterKeepsTheRecordsOfTheListedRouters) {
    ModelFixture model(kThreeRouters);
    RouterTree t;
    RaIpNode* r1 = t.router("top.campus.r1");
    RaIpNode* r2 = t.router("top.campus.r2");
    RaIpNode* r3 = t.router("top.campus.r3");
    RaIpRouteEntry* e1 = t.route(r1, "10.0.0.0/8");
    RaIpRouteEntry* e2 = t.route(r2, "10.0.0.0/8");
    RaIpRouteEntry* e3 = t.route(r3, "10.0.0.0/8");
    RaBtState* state = t.tree.get_state_by_prefix(prefix("10.0.0.0/8"), false);
    ASSERT_NE(state, nullptr);

    const struct {
        std::vector<const char*> selected;
        Pairs expected;
    } cases[] = {
        {{"top.campus.r3", "top.campus.r1"}, {{r1, e1}, {r3, e3}}},
        {{"top.campus.r2", "top.campus.r2"}, {{r2, e2}}},
        {{"top.campus"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        XeqT_Obj_List selection = Xeq_Obj_List_Create();
        for (const char* name : c.selected) Xeq_Obj_List_Insert(selection, model.obj(name), -1);
        // Each round gets a new list, destroyed at the end of the round, while the state's own
        // records stay for the next case.
        QovT_Ll_Desc* filtered = state->get_data_by_filter(selection);
        ASSERT_NE(filtered, nullptr);
        EXPECT_EQ(pairs(filtered), c.expected);
        kpl_list_destroy(filtered, 0);
        Xeq_Obj_List_Destroy(selection);
    }
}

TEST(RaBtStateData, MarksTheRouterWithItsProtocolsIcon) {
    ModelFixture model(kThreeRouters);
    const XeqT_Obj_Handle r1 = model.obj("top.campus.r1");
    const struct {
        int protocol;
        const char* icon;
    } table[] = {{RAC_PROTOCOL_RIP, "R"},
                 {9, "R"}, // outside the table: the icon stays as it was
                 {RAC_PROTOCOL_IGRP, "G"},
                 {RAC_PROTOCOL_OSPF, "O"},
                 {RAC_PROTOCOL_BGP, "B"},
                 {RAC_PROTOCOL_EIGRP, "E"},
                 {RAC_PROTOCOL_ISIS, "I"},
                 {RAC_PROTOCOL_STATIC, "S"},
                 {RAC_PROTOCOL_DIRECT, "selection"},
                 {RAC_PROTOCOL_NONE, ""},
                 {RAC_PROTOCOL_OSPF, "O"}};
    // The router takes the model object's name, so the record's icon lands on top.campus.r1.
    RaIpNode router("top.campus.r1");
    RaIpRouteEntry* entry = router.add_ip_route();
    RaBtStateData record;
    record.insert_node(&router);
    record.insert_route(entry);
    for (const auto& row : table) {
        entry->set_protocol(row.protocol);
        record.display_icon();
        char icon[32] = "?";
        ASSERT_EQ(Xeq_Nt_Object_Overlay_Icon_Name_Get(r1, icon, sizeof icon), 1);
        EXPECT_STREQ(icon, row.icon) << row.protocol;
    }
    // A router the model does not have marks nothing and fails nothing.
    RaIpNode stranger("top.elsewhere");
    // The record now names a router the model lacks; the loop below checks that r1 keeps the "O"
    // from the table's last row and the other objects stay blank.
    record.insert_node(&stranger);
    entry->set_protocol(RAC_PROTOCOL_BGP);
    record.display_icon();
    for (const auto& [name, icon] : {std::pair{"top.campus.r1", "O"},
                                     {"top.campus.r2", ""},
                                     {"top.campus.r3", ""},
                                     {"top.campus", ""}}) {
        char now[32] = "?";
        ASSERT_EQ(Xeq_Nt_Object_Overlay_Icon_Name_Get(model.obj(name), now, sizeof now), 1);
        EXPECT_STREQ(now, icon) << name;
    }
}

} // namespace
