// Memory running out at every allocation of an operation in turn: the
// operation gives its documented failure result, keeps no object alive and
// leaves the trace frame stack as it found it.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "alloc_faults.hpp"
#include "describe.hpp"
#include "live_objects.hpp"
#include "ipspace/gip.hpp"
#include "model_fixture.hpp"
#include "reach/ra_bt_tree.hpp"
#include "routers.hpp"
#include "reach/ra_tree_read.hpp"
#include "xeq_host.h"

namespace {

using nbx_test::live_objects;

// Every failure point of attempt(*fresh()), with the plug-in's objects
// as what must not stay alive.
template <typename Attempt, typename Fresh>
void at_every_failure_point(Attempt attempt, Fresh fresh) {
    ::at_every_failure_point(attempt, fresh, live_objects);
}

// Variant for an operation that needs no fixture. The attempt is wrapped to take and ignore an
// int, and each fresh object is a new int, so the three-argument form can still be used. As in
// every test here, the attempt returns false after checking the failure result and true after
// checking the whole result.
template <typename Attempt>
void at_every_failure_point(Attempt attempt) {
    at_every_failure_point([&](int) { return attempt(); }, [] { return std::make_unique<int>(0); });
}

using Pairs = std::vector<std::pair<const RaIpNode*, const RaIpRouteEntry*>>;

// A reading made with full memory gives the reference description. Then every faulted reading must
// give either null or a tree with that same description and path.
TEST(OutOfMemory, ReadingTheGoldenFileGivesNullOrTheWholeFile) {
    std::string whole;
    {
        // The reference tree lives in an inner block, so it is destroyed before the sweep starts
        // and none of its objects are still alive when the sweep checks the pools.
        std::unique_ptr<RaBtTree> tree(ra_parse_xml_file(ROUTING_GOLDEN_DIR "/snapshot.atv.xml"));
        ASSERT_NE(tree, nullptr);
        whole = describe(tree->get_node_list());
    }
    // Each attempt parses the file from scratch, so every allocation in the whole read gets its
    // turn to fail.
    at_every_failure_point([&] {
        std::unique_ptr<RaBtTree> tree(ra_parse_xml_file(ROUTING_GOLDEN_DIR "/snapshot.atv.xml"));
        if (tree == nullptr) return false;
        EXPECT_EQ(describe(tree->get_node_list()), whole);
        EXPECT_STREQ(tree->get_file_path(), ROUTING_GOLDEN_DIR "/snapshot.atv.xml");
        return true;
    });
}

const char* const kNetwork = R"({
  "format": "xeq-model", "version": 1, "name": "lan",
  "objects": [
    {"name": "top.r1", "type": "node", "attributes": {
      "IP Routing Parameters": [{
        "Interface Information": [
          {"Name": "eth0", "Address": "10.0.0.1", "Subnet Mask": "255.255.255.0",
           "Secondary Address Information": [{"Address": "10.9.0.1"}, {"Address": "10.9.1.1"}]},
          {"Name": "eth1", "Address": "10.0.1.1", "Subnet Mask": "255.255.255.0"}],
        "Loopback Interfaces": [{"Name": "lo0", "Address": "1.1.1.1"}]}]}},
    {"name": "top.r2", "type": "node", "attributes": {
      "IP Routing Parameters": [{
        "Interface Information": [{"Name": "eth0", "Address": "10.0.1.2", "Subnet Mask": "255.255.255.0"}]}]}},
    {"name": "top.h1", "type": "node", "attributes": {
      "IP Host Parameters": [{"Interface Information": [{"Name": "nic", "Address": "10.0.1.1"}]}]}}
  ]})";

// A negative id means the service is not registered yet, which is why the tests call
// nbx_ed_xeq_init in that case.
int ip_space_id() { return Xeq_Client_State_By_Name_Get("(NBX) Network IP Space"); }

// Each entry is given as "hierarchical name/interface name" in list order, so comparing these
// vectors also checks the order of the entries.
std::vector<std::string> names_of(const QovT_Ll_Desc* entries) {
    std::vector<std::string> names;
    for (int i = 0; i < kpl_list_size(entries); ++i) {
        const auto* e = static_cast<const NbxGipEntry*>(kpl_list_access(entries, i));
        names.push_back(std::string(Xeq_Obj_Hname_Get(e->obj_hndl, 0)) + "/" + e->intf_name);
    }
    return names;
}

// The first look-up builds the space: without memory for all of it the
// look-up finds nothing and no space is kept, so the next one builds again.
TEST(OutOfMemory, BuildingTheIpSpaceKeepsAllOfItOrNothing) {
    Xeq_Host_Echo_Set(0);
    // Registration is shared by the whole process, so it runs only if no earlier test has done it.
    if (ip_space_id() < 0) nbx_ed_xeq_init();
    const struct {
        const char* address;
        std::vector<std::string> owners;
    } cases[] = {
        {"10.0.1.1", {"top.h1/nic", "top.r1/eth1"}}, // the host first, the router's second interface
        {"1.1.1.1", {"top.r1/lo0"}},                 // the first router's last interface
        {"10.9.1.1", {"top.r1/eth0"}},               // a secondary address
        {"10.0.1.2", {"top.r2/eth0"}},               // the last router
    };
    // Each address gets a full sweep. Every attempt takes a new ModelFixture, so no attempt finds
    // a space built by an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        at_every_failure_point(
            [&](ModelFixture& model) {
                QovT_Ll_Desc* entries = nullptr;
                // A nonzero return is the failure result. In that case the model must hold no
                // network state under the space id, so the next look-up builds the space again.
                if (nbx_gip_get_data_by_address(prefix(c.address), &entries) != 0) {
                    EXPECT_EQ(Xeq_Model_Network_State_Access(model.model(), ip_space_id()), nullptr);
                    return false;
                }
                EXPECT_EQ(names_of(entries), c.owners);
                return true;
            },
            [] { return std::make_unique<ModelFixture>(kNetwork); });
    }
}

// A network look-up on a space already built: 1 and null, or every entry.
TEST(OutOfMemory, ANetworkLookUpGivesNullOrEveryEntry) {
    Xeq_Host_Echo_Set(0);
    if (ip_space_id() < 0) nbx_ed_xeq_init();
    ModelFixture model(kNetwork);
    QovT_Ll_Desc* entries = nullptr;
    // This look-up runs with full memory and builds the space. The sweep therefore faults only the
    // network look-up itself, on a space that already exists.
    ASSERT_EQ(nbx_gip_get_data_by_network(prefix("10.0.0.0/8"), &entries), 0);
    const std::vector<std::string> all = names_of(entries);
    kpl_list_destroy(entries, 0);
    ASSERT_EQ(all.size(), 6u);
    at_every_failure_point([&] {
        QovT_Ll_Desc* found = nullptr;
        // On failure the out pointer must stay null, so the caller has nothing to destroy.
        if (nbx_gip_get_data_by_network(prefix("10.0.0.0/8"), &found) != 0) {
            EXPECT_EQ(found, nullptr);
            return false;
        }
        EXPECT_EQ(names_of(found), all);
        kpl_list_destroy(found, 0);
        return true;
    });
}

TEST(OutOfMemory, AnAggregateLookUpGivesNullOrEveryRouter) {
    RouterTree t;
    RaIpNode* a = t.router("top.a");
    RaIpNode* b = t.router("top.b");
    RaIpNode* c = t.router("top.c");
    RaIpRouteEntry* b_def = t.route(b, "0.0.0.0/0");
    RaIpRouteEntry* a8 = t.route(a, "10.0.0.0/8");
    RaIpRouteEntry* a16 = t.route(a, "10.1.0.0/16");
    RaIpRouteEntry* c24 = t.route(c, "10.1.2.0/24");
    const Pairs expected = {{b, b_def}, {a, a16}, {c, c24}};
    (void)a8;
    at_every_failure_point([&] {
        // The caller owns the aggregate result, so the unique_ptr frees it on both paths.
        std::unique_ptr<RaBtState> result(t.tree.get_state_by_prefix(prefix("10.1.2.0/24"), true));
        // The cells must be clear after every attempt, whether the look-up failed or succeeded.
        EXPECT_TRUE(t.cells_clear());
        if (result == nullptr) return false;
        EXPECT_EQ(pairs(result->get_data()), expected);
        return true;
    });
}

} // namespace
