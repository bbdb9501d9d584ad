#include "reach/ra_bt_tree.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ipspace/gip.hpp"
#include "ipspace/gip_entry.hpp"
#include "routing/ra_net_data.hpp"
#include "xeq_owners.hpp"

NBX_POOL_DEFINE(RaBtState, 8)
NBX_POOL_DEFINE(RaBtStateData, 1)

namespace {

struct Prefix {
    uint32_t value;
    int length; // 0..32

    // The value's bits within the length, the others clear.
    uint32_t bits() const { return length == 0 ? 0 : value & ~uint32_t{0} << (32 - length); }
};

Prefix prefix_of(KplT_IP_Address address) {
    return {kpl_ip_address_value_get(address),
            kpl_ip_address_mask_prefix_length_compute(kpl_ip_address_mask_get(address))};
}

bool bit_set(uint32_t value, int i) { return ((value << i) & 0x80000000u) != 0; }

RaBtState* state_of(const NbxBtNode* node) { return static_cast<RaBtState*>(node->get_state()); }

} // namespace

// ---- records ------------------------------------------------------------------

RaBtStateData::RaBtStateData() : node(nullptr), route(nullptr) {
    QOV_FRAME("RaBtStateData::RaBtStateData()");
}

RaBtStateData::~RaBtStateData() { QOV_FRAME("RaBtStateData::~RaBtStateData()"); }

const char* ra_protocol_icon_name(int protocol) {
    switch (protocol) {
    case RAC_PROTOCOL_NONE:
        return "";
    case RAC_PROTOCOL_RIP:
        return "R";
    case RAC_PROTOCOL_IGRP:
        return "G";
    case RAC_PROTOCOL_OSPF:
        return "O";
    case RAC_PROTOCOL_BGP:
        return "B";
    case RAC_PROTOCOL_EIGRP:
        return "E";
    case RAC_PROTOCOL_ISIS:
        return "I";
    case RAC_PROTOCOL_STATIC:
        return "S";
    case RAC_PROTOCOL_DIRECT:
        return "selection";
    default:
        return nullptr;
    }
}

void RaBtStateData::display_icon() const {
    QOV_FRAME("RaBtStateData::display_icon()");
    if (node == nullptr || route == nullptr || node->get_name() == nullptr) return;
    // A code outside the table cannot come from a file; it marks nothing
    // rather than naming an icon the editor does not have.
    const char* icon = ra_protocol_icon_name(route->get_protocol());
    if (icon == nullptr) return;
    const XeqT_Obj_Handle obj = Xeq_Obj_From_Hname_Get(Xeq_Model_Current_Get(0), node->get_name());
    Xeq_Nt_Object_Overlay_Icon_Name_Set(obj, icon);
}

// ---- next-hop paths ---------------------------------------------------------------

namespace {

constexpr int kNameSize = 256;
// Interface lists (xeqed.h): physical interfaces with their subnet masks,
// to find the one facing a next hop; and with host masks, to find the one
// that holds it.
constexpr int kPhysical = RULEC_NT_INTF_PHYSICAL;
constexpr int kPhysicalHostAddress = RULEC_NT_INTF_PHYSICAL | RULEC_NT_INTF_HOST_ADDRESS;
constexpr int kThickness = 5;
constexpr int kUiStatusHighlighted = 6;

// The interface of node found for a next hop: its "IP Routing
// Parameters.Name" ("" when none qualifies) and a copy of its port.
struct FoundInterface {
    char name[kNameSize] = "";
    xeq::HostBlock<RuleT_Nt_Port> port;
};

// The first interface of node (listed with flags) for which matches holds.
template <typename Match>
FoundInterface find_interface(XeqT_Obj_Handle node, int flags, Match matches) {
    QOV_FRAME("find_interface(node, flags, matches)");
    FoundInterface found;
    // Interface entries are host blocks: the list goes with its entries.
    xeq::OwnedList interfaces(kpl_list_create());
    if (interfaces == nullptr) return found;
    Rule_Nt_Device_Interface_List_Generate(node, flags, interfaces.get());
    const int count = kpl_list_size(interfaces.get());
    for (int i = 0; i < count; ++i) {
        const auto* intf = static_cast<const RuleT_Nt_Interface*>(kpl_list_access(interfaces.get(), i));
        if (!matches(Rule_Nt_Interface_IP_Address_Get(intf))) continue;
        Rule_Nt_Interface_Attr_Get_As_String(intf, "IP Routing Parameters.Name", found.name);
        found.port.reset(Rule_Nt_Port_Copy(Rule_Nt_Interface_Port_Get(intf)));
        break;
    }
    return found;
}

bool is_unaddressed(KplT_IP_Address address) {
    QOV_FRAME("is_unaddressed(address)");
    return kpl_ip_address_value_get(address) == 0 && kpl_ip_address_mask_get(address) == 0;
}

// The link joining source and next_hop_node on which port receives, as
// the current model names it; 0 when the two are not linked or the port
// carries no link.
XeqT_Obj_Handle link_between(XeqT_Obj_Handle source, XeqT_Obj_Handle next_hop_node,
                             const RuleT_Nt_Port* port) {
    QOV_FRAME("link_between(source, next_hop_node, port)");
    if (port == nullptr || Xeq_Topo_Connect_Count_Get(source, next_hop_node, XEQC_TOPO_CONNECT_LINKS) == 0)
        return 0;
    const XeqT_Obj_Handle link = Rule_Nt_Port_Receive_Link_Get(port);
    if (Xeq_Obj_Invalid(link)) return 0;
    char hname[kNameSize];
    // A name that fills the buffer may have been cut, and a cut name may
    // be another object's.
    if (!Rule_Nt_Obj_Hierarchical_Name_Get(link, hname) || std::strlen(hname) + 1 >= sizeof hname) return 0;
    const XeqT_Obj_Handle found = Xeq_Obj_From_Hname_Get(Xeq_Model_Current_Get(0), hname);
    return Xeq_Obj_Invalid(found) ? 0 : found;
}

void dotted(KplT_IP_Address address, char (&text)[KPLC_IP_ADDRESS_TEXT_SIZE]) {
    QOV_FRAME("dotted(address, text)");
    kpl_ip_address_value_to_string(kpl_ip_address_value_get(address), text);
}

// The route's details as the path's tooltip shows them.
void format_tooltip(const RaIpRouteEntry& route, const RaIpRouteNextHop& hop, char (&tooltip)[1024]) {
    QOV_FRAME("format_tooltip(route, hop, tooltip)");
    char destination[KPLC_IP_ADDRESS_TEXT_SIZE];
    kpl_ip_address_format(route.get_destination(), destination, nullptr);
    char next_hop[KPLC_IP_ADDRESS_TEXT_SIZE];
    dotted(hop.get_next_hop_addr(), next_hop);
    // Room for any double printed with three decimals.
    char insert_time[400];
    if (hop.get_insert_time() == -1)
        std::snprintf(insert_time, sizeof insert_time, "Insert Time: N/A\n");
    else
        std::snprintf(insert_time, sizeof insert_time, "Insert Time: %.3fs \n", hop.get_insert_time());
    std::snprintf(tooltip, sizeof tooltip,
                  "Destination: %s\nProtocol: %s (%d)\nNext Hop: %s \n%sMetric: %d\n", destination,
                  route.get_protocol_as_string(), route.get_process(), next_hop, insert_time,
                  hop.get_metric());
}

struct PathEnds {
    XeqT_Obj_Handle source;
    const char* source_intf;
    XeqT_Obj_Handle next_hop_node;
    const char* next_hop_intf;
};

// The path joins the two directly. A next hop across a switch from a
// router that is also linked to it directly gets the link of the switch,
// which does not join the two: no route the host can connect, and an
// empty path, but for this.
bool connect_directly(XeqT_Obj_Handle path, const PathEnds& ends) {
    QOV_FRAME("connect_directly(path, ends)");
    xeq::ObjList direct(Xeq_Obj_List_Create());
    Xeq_Obj_List_Insert(direct.get(), ends.source, KPLC_LISTPOS_TAIL);
    Xeq_Obj_List_Insert(direct.get(), ends.next_hop_node, KPLC_LISTPOS_TAIL);
    return Xeq_Obj_Path_Install_Connect(path, direct.get()) == 1;
}

// Creates and connects the path of one next hop through route_objects.
void draw_path(const RaIpRouteEntry& route, const RaIpRouteNextHop& hop, const PathEnds& ends,
               XeqT_Obj_List route_objects, XeqT_Color colour) {
    QOV_FRAME("draw_path(route, hop, ends, route_objects, colour)");
    const XeqT_Obj_Handle path = Xeq_Obj_Create(XEQC_OBJ_PATH);
    if (Xeq_Obj_Invalid(path)) return;
    char next_hop[KPLC_IP_ADDRESS_TEXT_SIZE];
    dotted(hop.get_next_hop_addr(), next_hop);
    if (Xeq_Obj_List_Size(route_objects) == 2 && route.get_protocol() == RAC_PROTOCOL_BGP) {
        Xeq_Obj_Attr_Set(path, "model", RAC_SHORTCUT_PATH_MODEL);
        Xeq_Obj_Attr_Set(path, "src_node", Xeq_Obj_Hname_Get(ends.source, 0));
        Xeq_Obj_Attr_Set(path, "next_hop", next_hop);
    } else {
        Xeq_Obj_Attr_Set(path, "model", RAC_NEXT_HOP_PATH_MODEL);
        Xeq_Obj_Attr_Set(path, "color", colour);
    }
    Xeq_Obj_Attr_Set(path, "thickness", kThickness);

    char source_name[kNameSize] = "";
    char next_hop_name[kNameSize] = "";
    Xeq_Obj_Attr_Get(ends.source, "name", source_name);
    Xeq_Obj_Attr_Get(ends.next_hop_node, "name", next_hop_name);
    char name[5 * kNameSize];
    std::snprintf(name, sizeof name, "%s: %s (%s) -> %s (%s)", route.get_protocol_as_string(), source_name,
                  ends.source_intf, next_hop_name, ends.next_hop_intf);
    Xeq_Obj_Attr_Set(path, "name", name);
    char tooltip[1024];
    format_tooltip(route, hop, tooltip);
    Xeq_Obj_Attr_Set(path, "tooltip", tooltip);

    if (Xeq_Obj_Path_Install_Connect(path, route_objects) == 1 ||
        (Xeq_Obj_List_Size(route_objects) == 3 && connect_directly(path, ends)))
        Xeq_Obj_UI_Status_Set(path, kUiStatusHighlighted);
}

// The path from source to the owner of hop's address.
void draw_next_hop(const RaIpRouteEntry& route, const RaIpRouteNextHop& hop, XeqT_Obj_Handle source,
                   const NbxGipEntry& owner, XeqT_Color colour) {
    QOV_FRAME("draw_next_hop(route, hop, source, owner, colour)");
    const XeqT_Obj_Handle next_hop_node = owner.obj_hndl;
    if (Xeq_Obj_Equal(next_hop_node, source)) return;
    const KplT_IP_Address address = hop.get_next_hop_addr();
    xeq::ObjList route_objects(Xeq_Obj_List_Create());
    Xeq_Obj_List_Insert(route_objects.get(), source, KPLC_LISTPOS_TAIL);
    const FoundInterface source_intf = find_interface(source, kPhysical, [&](KplT_IP_Address a) {
        // An interface without an address reads as 0.0.0.0/0, which
        // overlaps every next hop: it never faces one.
        return !is_unaddressed(a) && kpl_ip_address_subnets_overlap(a, address) != 0;
    });
    const FoundInterface next_hop_intf =
        find_interface(next_hop_node, kPhysicalHostAddress,
                       [&](KplT_IP_Address a) { return kpl_ip_address_equal(a, address) != 0; });
    const XeqT_Obj_Handle link = link_between(source, next_hop_node, next_hop_intf.port.get());
    if (link != 0) Xeq_Obj_List_Insert(route_objects.get(), link, KPLC_LISTPOS_TAIL);
    Xeq_Obj_List_Insert(route_objects.get(), next_hop_node, KPLC_LISTPOS_TAIL);
    draw_path(route, hop, {source, source_intf.name, next_hop_node, next_hop_intf.name}, route_objects.get(),
              colour);
}

// The IP space's records of the nodes owning address; null when none does.
const QovT_Ll_Desc* owners_of(KplT_IP_Address address) {
    QOV_FRAME("owners_of(address)");
    QovT_Ll_Desc* owners = nullptr;
    if (nbx_gip_get_data_by_address(address, &owners) != 0 || kpl_list_size(owners) == 0) return nullptr;
    return owners;
}

} // namespace

QovT_Ll_Desc* RaBtStateData::display_next_hop_path(XeqT_Color colour, bool /*flag*/) const {
    QOV_FRAME("RaBtStateData::display_next_hop_path(colour, flag)");
    if (node == nullptr || route == nullptr) return nullptr;
    QovT_Ll_Desc* hops = route->get_next_hops();
    const XeqT_Obj_Handle source =
        node->get_name() == nullptr ? 0 : Xeq_Obj_From_Hname_Get(Xeq_Model_Current_Get(0), node->get_name());
    // A router the model does not hold has nowhere to draw from.
    if (Xeq_Obj_Invalid(source)) return hops;
    const int hop_count = kpl_list_size(hops);
    for (int h = 0; h < hop_count; ++h) {
        const auto* hop = static_cast<const RaIpRouteNextHop*>(kpl_list_access(hops, h));
        const QovT_Ll_Desc* owners = owners_of(hop->get_next_hop_addr());
        const int owner_count = kpl_list_size(owners);
        for (int o = 0; o < owner_count; ++o)
            draw_next_hop(*route, *hop, source, *static_cast<const NbxGipEntry*>(kpl_list_access(owners, o)),
                          colour);
    }
    return hops;
}

// ---- states -----------------------------------------------------------------------

RaBtState::RaBtState() {
    QOV_FRAME("RaBtState::RaBtState()");
    kpl_list_init(&data_list);
}

RaBtState::~RaBtState() {
    QOV_FRAME("RaBtState::~RaBtState()");
    xeq::delete_objects<RaBtStateData>(&data_list);
}

bool RaBtState::insert_data(RaBtStateData* data) {
    QOV_FRAME("RaBtState::insert_data(data)");
    return kpl_list_insert(&data_list, data, KPLC_LISTPOS_TAIL) == 1;
}

bool RaBtState::accumulate(RaBtState* state) {
    QOV_FRAME("RaBtState::accumulate(state)");
    if (state == nullptr) return true;
    // The records of one prefix were made router after router while the
    // file was read, so each sits far from the next in memory; asking for
    // them a few records ahead overlaps their cache misses instead of
    // waiting for each in turn.
    constexpr int kAhead = 8;
    const QovT_Ll_Desc* list = state->get_data();
    const int size = kpl_list_size(list);
    for (int i = 0; i < size; ++i) {
        if (i + kAhead < size) __builtin_prefetch(kpl_list_access(list, i + kAhead));
        if (!insert_data_unique_node(static_cast<const RaBtStateData*>(kpl_list_access(list, i))))
            return false;
    }
    return true;
}

// The router's cell pointer names this state's record for it, so a
// replacement is one store and keeps the record's place in the list. The
// state makes its own records rather than listing the tree's: whoever
// deletes an aggregate result then deletes exactly what it owns.
bool RaBtState::insert_data_unique_node(const RaBtStateData* data) {
    QOV_FRAME("RaBtState::insert_data_unique_node(data)");
    RaIpNode* router = data->get_node();
    if (router == nullptr) return true;
    if (auto* mine = static_cast<RaBtStateData*>(router->get_cell_ptr())) {
        mine->insert_route(data->get_route());
        return true;
    }
    RaBtStateData* record = new RaBtStateData;
    if (record == nullptr) return false;
    record->insert_node(router);
    record->insert_route(data->get_route());
    if (!insert_data(record)) {
        delete record;
        return false;
    }
    router->set_cell_ptr(record);
    return true;
}

QovT_Ll_Desc* RaBtState::get_data_by_filter(XeqT_Obj_List filter_lptr) const {
    QOV_FRAME("RaBtState::get_data_by_filter(filter_lptr)");
    QovT_Ll_Desc* result = kpl_list_create();
    if (result == nullptr) return nullptr;
    const int objects = Xeq_Obj_List_Size(filter_lptr);
    for (int i = 0; i < kpl_list_size(&data_list); ++i) {
        auto* record = static_cast<RaBtStateData*>(kpl_list_access(&data_list, i));
        const char* name = record->get_node() == nullptr ? nullptr : record->get_node()->get_name();
        if (name == nullptr) continue;
        for (int j = 0; j < objects; ++j) {
            // The host keeps the name with its object: nothing to release.
            if (std::strcmp(name, Xeq_Obj_Hname_Get(Xeq_Obj_List_Object_Get(filter_lptr, j), 0)) == 0) {
                if (!kpl_list_insert(result, record, KPLC_LISTPOS_TAIL)) {
                    kpl_list_destroy(result, 0);
                    return nullptr;
                }
                break;
            }
        }
    }
    return result;
}

void RaBtState::clear_cell_cache() {
    QOV_FRAME("RaBtState::clear_cell_cache()");
    for (int i = 0; i < kpl_list_size(&data_list); ++i) {
        RaIpNode* router = static_cast<RaBtStateData*>(kpl_list_access(&data_list, i))->get_node();
        if (router != nullptr) router->clear_cell_ptr();
    }
}

// ---- tree -----------------------------------------------------------------------------

RaBtTree::RaBtTree() : file_path(nullptr) {
    QOV_FRAME("RaBtTree::RaBtTree()");
    kpl_list_init(&retired_routers);
}

namespace {

int position_in(const QovT_Ll_Desc* list, const void* item) {
    const int size = list == nullptr ? 0 : kpl_list_size(list);
    for (int i = 0; i < size; ++i)
        if (kpl_list_access(list, i) == item) return i;
    return -1;
}

} // namespace

RaBtTree::~RaBtTree() {
    QOV_FRAME("RaBtTree::~RaBtTree()");
    xeq::delete_objects<RaIpNode>(&retired_routers);
    kpl_mem_free(file_path);
}

void RaBtTree::prefetch_slot(KplT_IP_Address address) const {
    const Prefix prefix = prefix_of(address);
    recent_states.prefetch(prefix.bits(), prefix.length);
}

void RaBtTree::prefetch_state(KplT_IP_Address address) const {
    const Prefix prefix = prefix_of(address);
    if (const RaBtState* state = recent_states.find(prefix.bits(), prefix.length))
        __builtin_prefetch(state->get_data());
}

bool RaBtTree::insert_ip_address(KplT_IP_Address address, RaBtStateData* node_ptr) {
    QOV_FRAME("RaBtTree::insert_ip_address(address, node_ptr)");
    NbxBtNode* node = get_root();
    if (node == nullptr) return false;
    const Prefix prefix = prefix_of(address);
    const uint32_t bits = prefix.bits();
    if (RaBtState* known = recent_states.find(bits, prefix.length)) return known->insert_data(node_ptr);
    for (int i = 0; i < prefix.length; ++i) {
        NbxBtNode* child;
        if (bit_set(prefix.value, i)) {
            child = node->get_right();
            if (child == nullptr && (child = node->right_insert(nullptr)) != nullptr) inc_size();
        } else {
            child = node->get_left();
            if (child == nullptr && (child = node->left_insert(nullptr)) != nullptr) inc_size();
        }
        if (child == nullptr) return false;
        node = child;
    }
    RaBtState* state = state_of(node);
    if (state == nullptr) {
        state = new RaBtState;
        if (state == nullptr) return false;
        node->set_state(state);
    }
    recent_states.remember(bits, prefix.length, state);
    return state->insert_data(node_ptr);
}

RaBtState* RaBtTree::get_state_by_prefix(KplT_IP_Address ip_network, bool aggregate) {
    QOV_FRAME("RaBtTree::get_state_by_prefix(ip_network, aggregate)");
    const Prefix prefix = prefix_of(ip_network);
    RaBtState* result = nullptr;
    if (aggregate && (result = new RaBtState) == nullptr) return nullptr;
    const NbxBtNode* node = get_root();
    bool whole = true;
    for (int i = 0; node != nullptr && whole; ++i) {
        if (aggregate) whole = result->accumulate(state_of(node));
        if (i == prefix.length) break;
        node = bit_set(prefix.value, i) ? node->get_right() : node->get_left();
    }
    if (!aggregate) return node == nullptr ? nullptr : state_of(node);
    result->clear_cell_cache();
    // An answer missing a router would read as that router having no route.
    if (!whole) {
        delete result;
        return nullptr;
    }
    return result;
}

bool RaBtTree::set_file_path(const char* path) {
    QOV_FRAME("RaBtTree::set_file_path(path)");
    if (path == nullptr) return false;
    const size_t size = std::strlen(path) + 1;
    auto* copy = static_cast<char*>(kpl_mem_alloc(size));
    if (copy == nullptr) return false;
    std::memcpy(copy, path, size);
    kpl_mem_free(file_path);
    file_path = copy;
    return true;
}

// Every router ever listed is deleted exactly once, by the tree's
// destructor: the tree owns the union of its lists, and retired_routers holds
// the part the current list does not. Replacing a list is rare (the reader
// gives one), so linear searches are cheap enough.
void RaBtTree::set_node_list(QovT_Ll_Desc* node_lptr) {
    QOV_FRAME("RaBtTree::set_node_list(node_lptr)");
    if (node_list.get() == node_lptr) return;
    if (node_list != nullptr) {
        for (int i = 0; i < kpl_list_size(node_list.get()); ++i) {
            void* router = kpl_list_access(node_list.get(), i);
            // Out of memory the router is kept alive unowned: a leak, where
            // releasing it would leave the records dangling.
            if (position_in(node_lptr, router) < 0 && position_in(&retired_routers, router) < 0)
                kpl_list_insert(&retired_routers, router, KPLC_LISTPOS_TAIL);
        }
        kpl_list_destroy(node_list.release(), 0);
    }
    for (int i = kpl_list_size(&retired_routers); i-- > 0;)
        if (position_in(node_lptr, kpl_list_access(&retired_routers, i)) >= 0)
            kpl_list_remove(&retired_routers, i);
    node_list.reset(node_lptr);
}
