// Links through interface ports, drawn paths, object classes and the
// destruction of model objects.
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.hpp"
#include "xeqed.h"

namespace {

// Fixture model: subnet top.a holds router r1 with two interfaces, router r2 with one, and switch
// sw with no interface table. Link r1-r2 joins r1-ge0 to r2-ge0, and link r1-sw joins r1-ge1 to
// port p1 of sw. The tests below rely on r1's interfaces keeping this order and on r2 and sw
// sharing no link.
const char* const kTwoSites = R"({
  "format": "xeq-model", "version": 1, "name": "links",
  "objects": [
    {"name": "top.a", "type": "subnet", "position": [10, 10]},
    {"name": "top.a.r1", "type": "node", "position": [100, 50], "attributes": {
      "IP Routing Parameters": [{"Interface Information": [
        {"Name": "r1-ge0", "Address": "10.0.0.1", "Subnet Mask": "255.255.255.252"},
        {"Name": "r1-ge1", "Address": "10.1.0.1", "Subnet Mask": "255.255.255.0"}]}]}},
    {"name": "top.a.r2", "type": "node", "attributes": {
      "IP Routing Parameters": [{"Interface Information": [
        {"Name": "r2-ge0", "Address": "10.0.0.2", "Subnet Mask": "255.255.255.252"}]}]}},
    {"name": "top.a.sw", "type": "node", "attributes": {"model": "ethernet_switch"}},
    {"name": "top.a.r1-r2", "type": "link",
     "ends": [{"node": "top.a.r1", "interface": "r1-ge0"}, {"node": "top.a.r2", "interface": "r2-ge0"}]},
    {"name": "top.a.r1-sw", "type": "link",
     "ends": [{"node": "top.a.r1", "interface": "r1-ge1"}, {"node": "top.a.sw", "interface": "p1"}]}
  ]})";

// The interface entries of a node, released at the end of the scope.
struct Interfaces {
    // Initialises the list before generating into it, so the destructor can always drain and free
    // it, even when generation adds no entries for the given flags.
    Interfaces(XeqT_Obj_Handle node, int flags) {
        kpl_list_init(&list);
        Rule_Nt_Device_Interface_List_Generate(node, flags, &list);
    }
    // Every entry belongs to the list: each one is removed from the head and freed before the list
    // itself is released.
    ~Interfaces() {
        while (kpl_list_size(&list) > 0) kpl_mem_free(kpl_list_remove(&list, KPLC_LISTPOS_HEAD));
        kpl_list_free(&list);
    }
    // Returns entry i without removing it; the pointer is only usable while this object lives,
    // because the destructor frees every entry.
    const RuleT_Nt_Interface* at(int i) const {
        return static_cast<const RuleT_Nt_Interface*>(kpl_list_access(&list, i));
    }
    // Public, so tests can read its size straight through kpl_list_size.
    QovT_Ll_Desc list;
};

// Inserts each handle with position -1, in the order given; the caller gets a new list and
// destroys it with Xeq_Obj_List_Destroy, as each test here does.
XeqT_Obj_List list_of(std::initializer_list<XeqT_Obj_Handle> objects) {
    XeqT_Obj_List list = Xeq_Obj_List_Create();
    for (XeqT_Obj_Handle o : objects) Xeq_Obj_List_Insert(list, o, -1);
    return list;
}

TEST(Links, PortsLeadToTheLinkTheyCarry) {
    ModelFixture m(kTwoSites);
    const XeqT_Obj_Handle r1 = m.obj("top.a.r1"), r2 = m.obj("top.a.r2"), sw = m.obj("top.a.sw");
    // With the links flag, the one link between r1 and r2 counts from either end. r2 and sw share
    // no link, and flags 0 count nothing even between linked nodes.
    EXPECT_EQ(Xeq_Topo_Connect_Count_Get(r1, r2, XEQC_TOPO_CONNECT_LINKS), 1);
    EXPECT_EQ(Xeq_Topo_Connect_Count_Get(r2, r1, XEQC_TOPO_CONNECT_LINKS), 1);
    EXPECT_EQ(Xeq_Topo_Connect_Count_Get(r2, sw, XEQC_TOPO_CONNECT_LINKS), 0);
    EXPECT_EQ(Xeq_Topo_Connect_Count_Get(r1, r2, 0), 0);

    // Physical interfaces come in fixture order: entry 0 is r1-ge0 on link r1-r2, and entry 1 is
    // r1-ge1 on link r1-sw.
    const Interfaces r1_intfs(r1, RULEC_NT_INTF_PHYSICAL);
    ASSERT_EQ(kpl_list_size(&r1_intfs.list), 2);
    // The link lookup is run on a copy of the port, which is then freed, as well as on the entry's
    // own port just below.
    RuleT_Nt_Port* port = Rule_Nt_Port_Copy(Rule_Nt_Interface_Port_Get(r1_intfs.at(1)));
    EXPECT_EQ(Rule_Nt_Port_Receive_Link_Get(port), m.obj("top.a.r1-sw"));
    kpl_mem_free(port);
    EXPECT_EQ(Rule_Nt_Port_Receive_Link_Get(Rule_Nt_Interface_Port_Get(r1_intfs.at(0))),
              m.obj("top.a.r1-r2"));
    // A null port gives the null handle rather than an error.
    EXPECT_EQ(Rule_Nt_Port_Receive_Link_Get(nullptr), 0u);

    // Eight bytes hold seven characters and the terminator, so "top.a.r1" comes back as "top.a.r"
    // while the call still returns 1.
    char name[8];
    EXPECT_EQ(Rule_Nt_Obj_Hierarchical_Name_Get(r1, name), 1);
    EXPECT_STREQ(name, "top.a.r"); // cut to the buffer
    EXPECT_TRUE(Xeq_Obj_Equal(r1, r1));
    EXPECT_FALSE(Xeq_Obj_Equal(r1, r2));
}

TEST(Links, HostAddressFlagGivesTheInterfaceAsOneAddress) {
    ModelFixture m(kTwoSites);
    const Interfaces subnet(m.obj("top.a.r1"), RULEC_NT_INTF_PHYSICAL);
    const Interfaces host(m.obj("top.a.r1"), RULEC_NT_INTF_PHYSICAL | RULEC_NT_INTF_HOST_ADDRESS);
    EXPECT_EQ(kpl_ip_address_mask_get(Rule_Nt_Interface_IP_Address_Get(subnet.at(0))), 0xFFFFFFFCu);
    const KplT_IP_Address one = Rule_Nt_Interface_IP_Address_Get(host.at(0));
    KplT_IP_Address next_hop{};
    ASSERT_EQ(kpl_ip_address_parse("10.0.0.1", "255.255.255.255", &next_hop), 1);
    EXPECT_TRUE(kpl_ip_address_equal(one, next_hop));
}

TEST(Paths, ConnectOnlyThroughARouteOfNodesAndTheirLinks) {
    ModelFixture m(kTwoSites);
    const XeqT_Obj_Handle r1 = m.obj("top.a.r1"), r2 = m.obj("top.a.r2"), sw = m.obj("top.a.sw");
    const XeqT_Obj_Handle r1_r2 = m.obj("top.a.r1-r2"), r1_sw = m.obj("top.a.r1-sw");
    // Each case pairs a route handed to a fresh path with 1 if installing it must succeed, 0 if
    // not.
    struct Case {
        std::initializer_list<XeqT_Obj_Handle> route;
        int connected;
    };
    // Accepted routes go node, link, node in either direction, or name two nodes alone. Refused
    // ones use a link that does not reach the next node, stop at one node, end on a link, start
    // with a link, or repeat a link.
    const Case cases[] = {
        {{r1, r1_r2, r2}, 1}, {{r2, r1_r2, r1}, 1}, {{r2, sw}, 1},
        {{r1, r1_sw, sw}, 1}, {{r1, r1_sw, r2}, 0}, {{r1}, 0},
        {{r1, r1_r2}, 0},     {{r1_r2, r1, r2}, 0}, {{r1, r1_r2, r1_r2, r2}, 0},
    };
    for (const Case& c : cases) {
        // A new path for every case, so a refused route is checked on a path that never held a
        // route.
        const XeqT_Obj_Handle path = Xeq_Obj_Create(XEQC_OBJ_PATH);
        XeqT_Obj_List route = list_of(c.route);
        // Streaming the route size labels which case failed.
        EXPECT_EQ(Xeq_Obj_Path_Install_Connect(path, route), c.connected) << c.route.size();
        XeqT_Obj_List back = Xeq_Obj_List_Create();
        // On success the route reads back with as many objects as were given; on refusal it reads
        // back empty, as 0.
        EXPECT_EQ(Xeq_Obj_Path_Route_Get(path, back), c.connected ? static_cast<int>(c.route.size()) : 0);
        // Both lists belong to the test and are destroyed on every pass.
        Xeq_Obj_List_Destroy(back);
        Xeq_Obj_List_Destroy(route);
    }
    // A node is not a path, and a null route is refused.
    EXPECT_EQ(Xeq_Obj_Path_Install_Connect(r1, nullptr), 0);
}

TEST(Paths, SavedWithTheirRouteColourAndNames) {
    ModelFixture m(kTwoSites);
    const XeqT_Obj_Handle path = Xeq_Obj_Create(XEQC_OBJ_PATH);
    XeqT_Obj_List route = list_of({m.obj("top.a.r1"), m.obj("top.a.r1-r2"), m.obj("top.a.r2")});
    ASSERT_EQ(Xeq_Obj_Path_Install_Connect(path, route), 1);
    Xeq_Obj_List_Destroy(route);
    // RGB(1, 0, 0) is stored as the colour; after reparsing it reads back as 0xFF0000.
    ASSERT_EQ(Xeq_Obj_Attr_Set(path, "color", Xeq_Gui_Color_From_RGB(1, 0, 0)), 1);
    // Two paths may carry one name; their hierarchical names stay apart.
    const XeqT_Obj_Handle twin = Xeq_Obj_Create(XEQC_OBJ_PATH);
    ASSERT_EQ(Xeq_Obj_Attr_Set(path, "name", "ospf: r1 -> r2"), 1);
    ASSERT_EQ(Xeq_Obj_Attr_Set(twin, "name", "ospf: r1 -> r2"), 1);
    // Both paths carry the same name attribute, yet their hierarchical names differ, and looking
    // up the twin's name finds the twin itself.
    EXPECT_STRNE(Xeq_Obj_Hname_Get(path, 0), Xeq_Obj_Hname_Get(twin, 0));
    EXPECT_EQ(Xeq_Obj_From_Hname_Get(m.model(), Xeq_Obj_Hname_Get(twin, 0)), twin);

    char error[256] = "";
    // The text is reparsed as a second model, which must print the identical text, so saving is
    // stable over a full round trip.
    const std::string text = Xeq_Host_Model_Text_Get(m.model());
    XeqT_Model_Handle again = Xeq_Host_Model_Parse(text.c_str(), "again", error, sizeof error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(Xeq_Host_Model_Text_Get(again), text);
    // The path is found under "top." plus its name, and element 1 of its route is still the link,
    // so both name and route survived the save.
    const XeqT_Obj_Handle read_path = Xeq_Obj_From_Hname_Get(again, "top.ospf: r1 -> r2");
    XeqT_Obj_List read_route = Xeq_Obj_List_Create();
    EXPECT_EQ(Xeq_Obj_Path_Route_Get(read_path, read_route), 3);
    EXPECT_STREQ(Xeq_Obj_Hname_Get(Xeq_Obj_List_Object_Get(read_route, 1), 0), "top.a.r1-r2");
    int color = 0;
    EXPECT_EQ(Xeq_Obj_Attr_Get(read_path, "color", &color), 1);
    EXPECT_EQ(color, 0xFF0000);
    Xeq_Obj_List_Destroy(read_route);
    Xeq_Host_Model_Close(again);
}

TEST(Objects, DestroyingANodeTakesItsLinksAlong) {
    ModelFixture m(kTwoSites);
    const XeqT_Obj_Handle r1 = m.obj("top.a.r1"), link = m.obj("top.a.r1-r2");
    // Zooming first lets the test check that destroying the zoom target also clears it.
    ASSERT_EQ(Xeq_Obj_Zoom_To(r1), 1);
    // Destroying r1 invalidates it and its links. Both fixture links touch r1, so the link count
    // falls from two to zero, while r2 and sw stay as the two nodes.
    Xeq_Obj_Destroy(r1);
    EXPECT_TRUE(Xeq_Obj_Invalid(r1));
    EXPECT_TRUE(Xeq_Obj_Invalid(link));
    EXPECT_EQ(Xeq_Obj_From_Hname_Get(m.model(), "top.a.r1"), 0u);
    EXPECT_EQ(Xeq_Topo_Object_Count_Get(m.model(), XEQC_OBJ_LINK), 0);
    EXPECT_EQ(Xeq_Topo_Object_Count_Get(m.model(), XEQC_OBJ_NODE), 2);
    EXPECT_EQ(Xeq_Model_Zoom_Target_Get(m.model()), 0u);
    Xeq_Obj_Destroy(r1); // a second time: nothing
    // Destroying the top object is ignored: its handle stays valid afterwards.
    Xeq_Obj_Destroy(Xeq_Topo_Top_Get(m.model()));
    EXPECT_FALSE(Xeq_Obj_Invalid(Xeq_Topo_Top_Get(m.model())));
}

// A face brings the zoom target into view each time a plug-in zooms to it,
// the same object twice too: the count tells the zooms apart.
TEST(Objects, EveryZoomIsCountedTheSameTargetAgainToo) {
    ModelFixture m(kTwoSites);
    // A freshly loaded model has no zooms.
    EXPECT_EQ(Xeq_Host_Model_Zoom_Count_Get(m.model()), 0);
    const XeqT_Obj_Handle r1 = m.obj("top.a.r1");
    ASSERT_EQ(Xeq_Obj_Zoom_To(r1), 1);
    ASSERT_EQ(Xeq_Obj_Zoom_To(r1), 1);
    // A null handle is refused and not counted, so the two zooms to the same r1 give a count of 2.
    EXPECT_EQ(Xeq_Obj_Zoom_To(0), 0);
    EXPECT_EQ(Xeq_Host_Model_Zoom_Count_Get(m.model()), 2);
    // A null model reads as zero zooms.
    EXPECT_EQ(Xeq_Host_Model_Zoom_Count_Get(nullptr), 0);
}

TEST(Objects, ClassCodesGatherNodesAndSubnets) {
    ModelFixture m(kTwoSites);
    // The node class counts r1, r2 and sw, with r1 first as the first node in the file; the subnet
    // class counts only top.a.
    EXPECT_EQ(Xeq_Topo_Object_Count_Get(m.model(), XEQC_OBJC_NODES), 3);
    EXPECT_EQ(Xeq_Topo_Object_Get(m.model(), XEQC_OBJC_NODES, 0), m.obj("top.a.r1"));
    EXPECT_EQ(Xeq_Topo_Object_Count_Get(m.model(), XEQC_OBJC_SUBNETS), 1);
}

TEST(Objects, InstalledUnderTheTopWithTheirName) {
    ModelFixture m(kTwoSites);
    const XeqT_Obj_Handle top = Xeq_Topo_Top_Get(m.model());
    EXPECT_STREQ(Xeq_Obj_Hname_Get(top, 0), "top");
    const XeqT_Obj_Handle made = Xeq_Obj_Create(XEQC_OBJ_NODE);
    ASSERT_EQ(Xeq_Obj_Attr_Set(made, "name", "Config"), 1);
    // Installing builds the hierarchical name from the parent and the name attribute. Installing
    // again moves the object, and the name follows to top.a.Config.
    EXPECT_EQ(Xeq_Obj_Install(made, top), 1);
    EXPECT_STREQ(Xeq_Obj_Hname_Get(made, 0), "top.Config");
    EXPECT_EQ(Xeq_Obj_Install(made, m.obj("top.a")), 1);
    EXPECT_STREQ(Xeq_Obj_Hname_Get(made, 0), "top.a.Config");
    const XeqT_Obj_Handle clash = Xeq_Obj_Create(XEQC_OBJ_NODE);
    ASSERT_EQ(Xeq_Obj_Attr_Set(clash, "name", "r1"), 1);
    EXPECT_EQ(Xeq_Obj_Install(clash, m.obj("top.a")), 0);   // top.a.r1 is taken
    EXPECT_EQ(Xeq_Obj_Install(made, m.obj("top.a.r1")), 0); // not into a node
    // Not saved: the top object is the host's.
    EXPECT_EQ(std::string(Xeq_Host_Model_Text_Get(m.model())).find("\"name\": \"top\""), std::string::npos);
}

TEST(ModelFile, LinksAndPositionsThatCannotBeAreRefused) {
    // One message serves every refused position: the wrong count, a fraction, a value outside 64
    // bits, or a value outside ±1000000.
    static constexpr const char* kPositionRefused =
        "object 'top.n': \"position\" must be [x, y], whole numbers from -1000000 to 1000000";
    struct Case {
        const char* objects;
        const char* message;
    };
    // Each case is spliced into a model's objects array, so order matters: a link must come after
    // the nodes it names. Numeric types are echoed as given when they fit and as a double below
    // the 64-bit minimum.
    const Case cases[] = {
        {R"({"name": "top.l", "type": "link", "ends": [{"node": "top.x", "interface": "i"}, {"node": "top.y", "interface": "j"}]})",
         "object 'top.l': no node 'top.x' before the link"},
        {R"({"name": "top.n", "type": "node"}, {"name": "top.l", "type": "link"})",
         "object 'top.l': a link needs its \"ends\""},
        {R"({"name": "top.n", "type": "node", "ends": []})",
         "object 'top.n': only links and demands take \"ends\""},
        {R"({"name": "top.n", "type": "node"}, {"name": "top.l", "type": "link", "ends": [{"node": "top.n", "interface": "i"}, {"node": "top.n", "interface": "j"}]})",
         "object 'top.l': a link joins two different nodes"},
        {R"({"name": "top.n", "type": "node"}, {"name": "top.m", "type": "node"}, {"name": "top.l", "type": "link", "ends": [{"node": "top.n", "interface": "i"}, {"node": "top.m", "interface": "j"}]}, {"name": "top.k", "type": "link", "ends": [{"node": "top.n", "interface": "i"}, {"node": "top.m", "interface": "k"}]})",
         "object 'top.k': interface 'i' of 'top.n' already carries 'top.l'"},
        {R"({"name": "top.n", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [{"Name": "IF0"}]}]}}, {"name": "top.m", "type": "node"}, {"name": "top.l", "type": "link", "ends": [{"node": "top.n", "interface": "IF1"}, {"node": "top.m", "interface": "p"}]})",
         "object 'top.l': 'top.n' has no interface 'IF1'"},
        {R"({"name": "top.n", "type": "node", "position": [1]})", kPositionRefused},
        {R"({"name": "top.n", "type": "node", "position": [1.5, 2]})", kPositionRefused},
        // Out of range, never read as another number.
        {R"({"name": "top.n", "type": "node", "position": [18446744073709551615, 0]})", kPositionRefused},
        {R"({"name": "top.n", "type": "node", "position": [0, -9223372036854775808]})", kPositionRefused},
        {R"({"name": "top.n", "type": "node", "position": [1000001, 0]})", kPositionRefused},
        {R"({"name": "top.n", "type": 99999999999})", "object 'top.n': unknown object type 99999999999"},
        {R"({"name": "top.n", "type": -9223372036854775809})",
         "object 'top.n': unknown object type -9.223372036854776e+18"},
        {R"({"name": "top.p", "type": "path", "route": ["top.none"]})",
         "object 'top.p': the route names no object before the path: \"top.none\""},
        {R"({"name": "top.n", "type": 4})",
         "object 'top.n': type codes 2 and 4 name classes of objects, not a type"},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string(R"({"format": "xeq-model", "version": 1, "name": "m", "objects": [)") + c.objects +
            "]}";
        char error[512] = "";
        // Parsing must fail, and the error must be exactly the file name passed, a colon and a
        // space, then the message.
        EXPECT_EQ(Xeq_Host_Model_Parse(text.c_str(), "m.json", error, sizeof error), nullptr) << c.message;
        EXPECT_EQ(std::string(error), std::string("m.json: ") + c.message);
    }
}

} // namespace
