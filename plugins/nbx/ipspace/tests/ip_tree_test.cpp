// The IP space tree: walks by address and by network, record ownership.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ip_test_util.hpp"
#include "ipspace/ip_tree.hpp"

namespace {

using Strings = std::vector<std::string>;

// A record as the IP tree expects it: the owner's handle first.
struct Record {
    XeqT_Obj_Handle owner;
    char label[24];
};

// The record goes to the tree; the tests never free it themselves.
void* record(XeqT_Obj_Handle owner, const char* label) {
    auto* r = static_cast<Record*>(kpl_mem_alloc(sizeof(Record)));
    r->owner = owner;
    // snprintf cuts a label longer than 23 characters and always terminates it.
    std::snprintf(r->label, sizeof r->label, "%s", label);
    return r;
}

// Labels come in the state's list order; a null state gives an empty vector, so a comparison fails
// instead of dereferencing null.
Strings labels(const NbxIpState* state) {
    Strings out;
    if (state == nullptr) return out;
    for (int i = 0; i < kpl_list_size(state->get_data()); ++i)
        out.emplace_back(static_cast<Record*>(kpl_list_access(state->get_data(), i))->label);
    return out;
}

// The first record's label of every state a network look-up gives; null
// reads as {"null"}.
Strings network(const NbxIpTree& tree, const char* address, const char* mask) {
    // The mask matters here, unlike the address look-up; the returned list is the caller's,
    // destroyed below while the states it names stay with the tree.
    QovT_Ll_Desc* states = tree.get_state_by_network(ip(address, mask));
    if (states == nullptr) return {"null"};
    Strings out;
    for (int i = 0; i < kpl_list_size(states); ++i)
        out.push_back(labels(static_cast<NbxIpState*>(kpl_list_access(states, i))).at(0));
    kpl_list_destroy(states, 0);
    return out;
}

class IpTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* a : {"10.5.1.1", "10.5.99.7", "10.6.0.1", "0.0.0.0", "255.255.255.255"})
            ASSERT_TRUE(tree.insert_ip_address(ip(a), record(1, a)));
    }
    NbxIpTree tree;
};

TEST_F(IpTreeTest, AddressLookUpIgnoresTheMask) {
    EXPECT_EQ(labels(tree.get_state_by_address(ip("10.5.99.7"))), Strings{"10.5.99.7"});
    // A /16 mask on the same value gives the very same state pointer, so only the value steers the
    // walk.
    EXPECT_EQ(tree.get_state_by_address(ip("10.5.99.7", "255.255.0.0")),
              tree.get_state_by_address(ip("10.5.99.7")));
    EXPECT_EQ(labels(tree.get_state_by_address(ip("0.0.0.0", "0.0.0.0"))), Strings{"0.0.0.0"});
    EXPECT_EQ(tree.get_state_by_address(ip("10.5.99.6")), nullptr);
    EXPECT_EQ(tree.get_state_by_address(ip("11.0.0.0")), nullptr);
}

TEST_F(IpTreeTest, SameAddressKeepsInsertionOrder) {
    // The differing mask still lands in the existing state, after the record already there.
    ASSERT_TRUE(tree.insert_ip_address(ip("10.5.1.1", "255.255.0.0"), record(2, "second")));
    EXPECT_EQ(labels(tree.get_state_by_address(ip("10.5.1.1"))), (Strings{"10.5.1.1", "second"}));
}

TEST_F(IpTreeTest, NetworkLookUp) {
    struct Case {
        const char* address;
        const char* mask;
        Strings expected;
    };
    const Case cases[] = {
        {"10.5.0.0", "255.255.0.0", {"10.5.99.7", "10.5.1.1"}},
        {"10.5.200.200", "255.255.0.0", {"10.5.99.7", "10.5.1.1"}}, // host bits ignored
        {"10.0.0.0", "255.0.0.0", {"10.6.0.1", "10.5.99.7", "10.5.1.1"}},
        {"0.0.0.0", "0.0.0.0", {"255.255.255.255", "10.6.0.1", "10.5.99.7", "10.5.1.1", "0.0.0.0"}},
        {"10.6.0.1", "255.255.255.255", {"10.6.0.1"}},
        {"10.6.0.2", "255.255.255.255", {"null"}},
        {"10.7.0.0", "255.255.0.0", {"null"}}, // path never created
        {"10.5.1.0", "255.255.255.254", {"10.5.1.1"}},
        {"255.255.255.255", "255.255.255.255", {"255.255.255.255"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(network(tree, c.address, c.mask), c.expected) << c.address << "/" << c.mask;
}

TEST_F(IpTreeTest, RemovalDropsOnlyTheOwnersRecords) {
    tree.insert_ip_address(ip("10.5.1.1"), record(2, "b"));
    tree.insert_ip_address(ip("10.5.1.1"), record(1, "c"));
    tree.insert_ip_address(ip("10.5.1.1"), record(3, "d"));

    // Both records of owner 1 go, the initial one and "c", and the others keep their order.
    tree.remove_state_by_address(ip("10.5.1.1"), 1);
    EXPECT_EQ(labels(tree.get_state_by_address(ip("10.5.1.1"))), (Strings{"b", "d"}));
    tree.remove_state_by_address(ip("10.5.1.1"), 99);
    tree.remove_state_by_address(ip("10.9.9.9"), 2); // never inserted: nothing happens
    EXPECT_EQ(labels(tree.get_state_by_address(ip("10.5.1.1"))), (Strings{"b", "d"}));

    // Once the last records leave, the address look-up gives null and the /24 network finds
    // nothing, while the /16 still lists 10.5.99.7.
    tree.remove_state_by_address(ip("10.5.1.1"), 2);
    tree.remove_state_by_address(ip("10.5.1.1"), 3);
    EXPECT_EQ(tree.get_state_by_address(ip("10.5.1.1")), nullptr);
    EXPECT_EQ(network(tree, "10.5.1.0", "255.255.255.0"), Strings{"null"});
    EXPECT_EQ(network(tree, "10.5.0.0", "255.255.0.0"), Strings{"10.5.99.7"});

    // The emptied path takes the address again.
    tree.insert_ip_address(ip("10.5.1.1"), record(4, "again"));
    EXPECT_EQ(labels(tree.get_state_by_address(ip("10.5.1.1"))), Strings{"again"});
}

TEST(IpTree, CountsNodesAndReleasesEverything) {
    // Only the change in live counts is checked, so pool objects made by other tests do not
    // matter.
    const KplT_Pmo_Handle states = kpl_pmo_define("NbxIpState", sizeof(NbxIpState), 16);
    const KplT_Pmo_Handle nodes = kpl_pmo_define("NbxBtNode", sizeof(NbxBtNode), 32);
    const int states_before = kpl_pmo_live_count(states);
    const int nodes_before = kpl_pmo_live_count(nodes);
    {
        NbxIpTree tree;
        tree.insert_ip_address(ip("128.0.0.0"), record(1, "a"));
        // One node per bit below the root: 32 for a host address.
        EXPECT_EQ(tree.get_size(), 32);
        tree.insert_ip_address(ip("128.0.0.1"), record(1, "b")); // shares 31 steps
        EXPECT_EQ(tree.get_size(), 33);
        tree.insert_ip_address(ip("128.0.0.1"), record(2, "c"));
        // A second record for a known address adds no node; it joins the existing state.
        EXPECT_EQ(tree.get_size(), 33);
        EXPECT_EQ(kpl_pmo_live_count(states), states_before + 2);
        // 34 live nodes against a size of 33: the root is live but not counted by get_size.
        EXPECT_EQ(kpl_pmo_live_count(nodes), nodes_before + 34);
    }
    // Leaving scope returns both counts to their start, so destroying the tree releases every
    // state and node it made.
    EXPECT_EQ(kpl_pmo_live_count(states), states_before);
    EXPECT_EQ(kpl_pmo_live_count(nodes), nodes_before);
}

// Runs of neighbouring addresses, jumps between them, repeats and strays,
// in any order, build the same tree: one node per distinct prefix of the
// addresses, each address found by the tree's own walk with every record
// filed for it.
TEST(IpTree, InsertsInAnyOrderBuildOneNodePerPrefix) {
    // A fixed seed makes any failure repeat.
    std::mt19937 random(20261213);
    std::vector<std::uint32_t> addresses;
    for (int run = 0; run < 300; ++run) {
        // Each of 300 runs shares its top 24 bits and draws six low bytes, which may repeat within
        // the run.
        const std::uint32_t base = static_cast<std::uint32_t>(random()) & 0xFFFFFF00u;
        for (int i = 0; i < 6; ++i) addresses.push_back(base | static_cast<std::uint32_t>(random() % 256));
    }
    // Repeats draw from the 1800 run addresses.
    for (int i = 0; i < 200; ++i) addresses.push_back(addresses[random() % addresses.size()]); // repeats
    for (int i = 0; i < 200; ++i) addresses.push_back(static_cast<std::uint32_t>(random()));
    // The first 200 runs keep their order; the last 100 runs, the repeats and the random strays
    // are mixed together.
    std::shuffle(addresses.begin() + 1200, addresses.end(), random);

    NbxIpTree tree;
    std::map<std::uint32_t, int> filed;
    std::set<std::pair<std::uint32_t, int>> nodes; // (bits, depth) of every node below the root
    for (const std::uint32_t a : addresses) {
        ASSERT_TRUE(tree.insert_ip_address(KplT_IP_Address{a, ~0u}, record(1, "r")));
        ++filed[a];
        // A node at depth d is named by the address's top d bits with d, so each shared prefix
        // counts once.
        for (int depth = 1; depth <= 32; ++depth) nodes.emplace(depth == 32 ? a : a >> (32 - depth), depth);
    }
    // The tree's size must equal the number of distinct prefixes, which holds only if no insert
    // order makes duplicate nodes.
    EXPECT_EQ(tree.get_size(), static_cast<std::int32_t>(nodes.size()));
    for (const auto& [a, count] : filed) {
        // A host-mask network look-up gives exactly one state, holding every record filed for that
        // address, repeats included.
        QovT_Ll_Desc* states = tree.get_state_by_network(KplT_IP_Address{a, ~0u});
        ASSERT_NE(states, nullptr) << a;
        ASSERT_EQ(kpl_list_size(states), 1);
        EXPECT_EQ(labels(static_cast<NbxIpState*>(kpl_list_access(states, 0))).size(),
                  static_cast<size_t>(count));
        kpl_list_destroy(states, 0);
    }
}

TEST(GipTree, EntriesCarryTheirArguments) {
    NbxGipTree tree;
    ASSERT_TRUE(tree.insert_ip_address(ip("192.168.0.1", "255.255.255.0"), 7, "eth0", false));
    ASSERT_TRUE(tree.insert_ip_address(ip("192.168.0.1"), 8, nullptr, true));
    const QovT_Ll_Desc* data = tree.get_state_by_address(ip("192.168.0.1"))->get_data();
    ASSERT_EQ(kpl_list_size(data), 2);
    const auto* first = static_cast<NbxGipEntry*>(kpl_list_access(data, 0));
    const auto* second = static_cast<NbxGipEntry*>(kpl_list_access(data, 1));
    EXPECT_EQ(first->obj_hndl, 7u);
    EXPECT_STREQ(first->intf_name, "eth0");
    // The entry keeps the /24 mask it was inserted with, though the address look-up that found it
    // ignores masks.
    EXPECT_EQ(kpl_ip_address_mask_get(first->ip_address), 0xffffff00u) << "kept as inserted";
    EXPECT_FALSE(first->secondary);
    EXPECT_EQ(second->obj_hndl, 8u);
    // A null interface name reads back as an empty string.
    EXPECT_STREQ(second->intf_name, "");
    EXPECT_TRUE(second->secondary);
}

} // namespace
