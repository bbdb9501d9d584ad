// The exact-address index against the tree it stands beside. A seeded
// generated model is built through the service, then changed through the
// service's inserts and removals; after every step each probe address
// (owned ones, their neighbours, never-owned ones, 0.0.0.0 and
// 255.255.255.255) must give, through the address look-up, the state the
// tree's own walk reaches (a network look-up with a 32-bit mask) and the
// records a plain list of everything filed says, in filing order. The
// table itself is checked against a map at the small sizes where its probe
// runs wrap round its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ip_test_util.hpp"
#include "ipspace/gip.hpp"
#include "model_fixture.hpp"

namespace {

constexpr std::uint32_t kLowest = 0x00000000u;
constexpr std::uint32_t kHighest = 0xffffffffu;

struct Filed {
    std::string node;
    std::string intf;
    std::uint32_t address;
    bool secondary;
    bool operator==(const Filed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Filed& f) {
    return os << f.node << "/" << f.intf << "/" << dotted(f.address) << (f.secondary ? " (s)" : "");
}

std::vector<Filed> filed_in(const QovT_Ll_Desc* list) {
    std::vector<Filed> out;
    for (int i = 0; i < kpl_list_size(list); ++i) {
        const auto* e = static_cast<const NbxGipEntry*>(kpl_list_access(list, i));
        out.push_back({Xeq_Obj_Hname_Get(e->obj_hndl, 0), e->intf_name,
                       kpl_ip_address_value_get(e->ip_address), e->secondary});
    }
    return out;
}

// A model of routers (with secondaries) and hosts whose addresses come from
// a small crowded range (shared addresses, long probe runs in the index),
// from anywhere, and now and then from the two ends of the space.
class GeneratedSpace {
public:
    GeneratedSpace(unsigned seed, int nodes) : rng(seed) {
        std::vector<Filed> hosts, routers;
        json = R"({"format": "xeq-model", "version": 1, "name": "generated", "objects": [)";
        for (int n = 0; n < nodes; ++n) {
            const std::string name = "top.n" + std::to_string(n);
            json += n ? "," : "";
            json += R"({"name": ")" + name + R"(", "type": "node", "attributes": {)";
            if (pick(0, 3) == 0) {
                const std::uint32_t a = address();
                json += R"("IP Host Parameters": [{"Interface Information": [{"Name": "nic", "Address": ")" +
                        dotted(a) + R"("}]}])";
                hosts.push_back({name, "nic", a, false});
            } else {
                json += R"("IP Routing Parameters": [{"Interface Information": [)";
                const int interfaces = pick(1, 6);
                for (int i = 0; i < interfaces; ++i) {
                    const std::string intf = "if" + std::to_string(i);
                    const std::uint32_t a = address();
                    json += i ? "," : "";
                    json += R"({"Name": ")" + intf + R"(", "Address": ")" + dotted(a) +
                            R"(", "Secondary Address Information": [)";
                    routers.push_back({name, intf, a, false});
                    const int secondaries = pick(0, 2) == 0 ? pick(1, 3) : 0;
                    for (int s = 0; s < secondaries; ++s) {
                        const std::uint32_t b = address();
                        json += s ? "," : "";
                        json += R"({"Address": ")" + dotted(b) + R"("})";
                        routers.push_back({name, intf, b, true});
                    }
                    json += "]}";
                }
                json += "]}]";
            }
            json += "}}";
        }
        json += "]}";
        filed = hosts; // hosts are filed before routers
        filed.insert(filed.end(), routers.begin(), routers.end());
    }

    std::uint32_t address() {
        switch (pick(0, 19)) {
        case 0:
            return kLowest;
        case 1:
            return kHighest;
        case 2:
        case 3:
        case 4:
            return static_cast<std::uint32_t>(rng());
        default:
            return 0x0a000000u | static_cast<std::uint32_t>(pick(0, 1023)); // 10.0.0.0/22
        }
    }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    std::mt19937 rng;
    std::string json;
    std::vector<Filed> filed; // what the space holds, in filing order
};

const NbxGipTree* space_of(XeqT_Model_Handle model) {
    return static_cast<const NbxGipTree*>(
        Xeq_Model_Network_State_Access(model, Xeq_Client_State_By_Name_Get("(NBX) Network IP Space")));
}

// Every probe answered alike by the index, the tree walk and the list.
void expect_index_agrees(const GeneratedSpace& g, const NbxGipTree& tree,
                         const std::set<std::uint32_t>& probes) {
    // What each address holds, in filing order: one pass, not one per probe.
    std::map<std::uint32_t, std::vector<Filed>> filed_at;
    for (const Filed& f : g.filed) filed_at[f.address].push_back(f);
    const std::vector<Filed> nothing;
    for (const std::uint32_t a : probes) {
        SCOPED_TRACE(dotted(a));
        const auto at = filed_at.find(a);
        const std::vector<Filed>& want = at == filed_at.end() ? nothing : at->second;

        QovT_Ll_Desc* walked = tree.get_state_by_network(KplT_IP_Address{a, kHighest});
        const NbxIpState* walked_state =
            walked == nullptr ? nullptr : static_cast<NbxIpState*>(kpl_list_access(walked, 0));
        if (walked != nullptr) {
            ASSERT_EQ(kpl_list_size(walked), 1);
            kpl_list_destroy(walked, 0);
        }
        ASSERT_EQ(tree.get_state_by_address(KplT_IP_Address{a, 0}), walked_state)
            << "mask not part of the key";

        QovT_Ll_Desc sentinel;
        QovT_Ll_Desc* entries = &sentinel;
        const int rc = nbx_gip_get_data_by_address(KplT_IP_Address{a, kHighest}, &entries);
        if (want.empty()) {
            ASSERT_EQ(rc, 1);
            ASSERT_EQ(entries, &sentinel);
            ASSERT_EQ(walked_state, nullptr);
        } else {
            ASSERT_EQ(rc, 0);
            ASSERT_NE(walked_state, nullptr);
            ASSERT_EQ(entries, walked_state->get_data());
            ASSERT_EQ(filed_in(entries), want);
        }
    }
    EXPECT_EQ(tree.get_index().size(), filed_at.size()) << "the index lists exactly the owned addresses";
}

TEST(IpIndex, AnswersAsTheTreeDoesThroughBuildInsertsAndRemovals) {
    Xeq_Host_Echo_Set(0);
    if (Xeq_Client_State_By_Name_Get("(NBX) Network IP Space") < 0) nbx_ed_xeq_init();
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GeneratedSpace g(seed, 400);
        ModelFixture m(g.json);
        std::set<std::uint32_t> probes = {kLowest, kHighest, 0x0a000400u, 0x09ffffffu};
        const auto add_probes = [&](std::uint32_t a) { probes.insert({a - 1, a, a + 1}); };
        for (const Filed& f : g.filed) add_probes(f.address);
        for (int i = 0; i < 300; ++i) probes.insert(static_cast<std::uint32_t>(g.rng()));

        QovT_Ll_Desc* ignored = nullptr;
        nbx_gip_get_data_by_address(KplT_IP_Address{kLowest, kHighest}, &ignored); // builds the space
        const NbxGipTree* tree = space_of(m.model());
        ASSERT_NE(tree, nullptr);
        expect_index_agrees(g, *tree, probes);
        if (::testing::Test::HasFatalFailure()) return;

        // The changes the service allows after the build, in random order:
        // filing an address (new, shared, or one emptied before) and taking
        // a node's records away (owners, non-owners, unknown addresses).
        for (int step = 0; step < 40; ++step) {
            for (int change = 0; change < 50; ++change) {
                const bool insert = g.filed.empty() || g.pick(0, 1) == 0;
                const std::uint32_t a =
                    g.pick(0, 2) == 0 || g.filed.empty()
                        ? g.address()
                        : g.filed[g.pick(0, static_cast<int>(g.filed.size()) - 1)].address;
                const std::string node = "top.n" + std::to_string(g.pick(0, 399));
                if (insert) {
                    const bool secondary = g.pick(0, 1) == 1;
                    nbx_gip_insert_address(KplT_IP_Address{a, kHighest}, m.obj(node.c_str()), "added",
                                           secondary, g.pick(0, 1) == 1);
                    g.filed.push_back({node, "added", a, secondary});
                } else {
                    nbx_gip_remove_address(KplT_IP_Address{a, 0xffffff00u}, m.obj(node.c_str()));
                    std::erase_if(g.filed, [&](const Filed& f) { return f.address == a && f.node == node; });
                }
                add_probes(a);
            }
            expect_index_agrees(g, *tree, probes);
            if (::testing::Test::HasFatalFailure()) return;
        }

        // Emptying the space address by address leaves nothing to find.
        while (!g.filed.empty()) {
            const Filed f = g.filed.back();
            nbx_gip_remove_address(KplT_IP_Address{f.address, kHighest}, m.obj(f.node.c_str()));
            std::erase_if(g.filed,
                          [&](const Filed& e) { return e.address == f.address && e.node == f.node; });
        }
        expect_index_agrees(g, *tree, probes);
        EXPECT_EQ(tree->get_index().size(), 0u);
    }
}

// The table alone against a map, at the sizes where probe runs wrap round
// the end of the table and removals shift entries across it: a few dozen
// keys (the two ends of the space among them) filed and forgotten at
// random while the table grows from its first size.
TEST(IpIndex, TableAgreesWithAMapThroughGrowthAndRemovals) {
    std::vector<std::unique_ptr<NbxIpState>> states;
    for (int i = 0; i < 8; ++i) states.push_back(std::make_unique<NbxIpState>());
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::vector<std::uint32_t> keys = {kLowest, kHighest};
        while (keys.size() < 48) keys.push_back(static_cast<std::uint32_t>(rng()));
        NbxIpIndex index;
        std::map<std::uint32_t, NbxIpState*> want;
        for (int op = 0; op < 4000; ++op) {
            const std::uint32_t key = keys[rng() % keys.size()];
            // Fill to half the first table (8 of 16 slots) and drain to 4 in
            // turn, then the same at 64 slots: the most the table holds.
            const std::size_t most = op < 2000 ? 8 : 32;
            const std::size_t aim = op / 250 % 2 == 0 ? most : most / 2;
            if (want.size() < aim ? want.count(key) == 0 : want.count(key) != 0) {
                if (want.count(key) == 0) {
                    ASSERT_TRUE(index.reserve_one());
                    NbxIpState* state = states[rng() % states.size()].get();
                    index.insert(key, state);
                    want[key] = state;
                } else {
                    index.erase(key);
                    want.erase(key);
                }
            } else if (want.count(key) == 0) {
                index.erase(key); // not filed: nothing happens
            }
            ASSERT_EQ(index.size(), want.size());
            for (const std::uint32_t k : keys) {
                const auto it = want.find(k);
                ASSERT_EQ(index.find(k), it == want.end() ? nullptr : it->second)
                    << dotted(k) << " op " << op;
            }
        }
    }
}

} // namespace
