/*
 * Draws the IGP route from a source router toward a destination address. A right-click on a
 * shortcut path object opens a one-item menu, and choosing "Show IGP Route" reads the path's
 * src_node and next_hop attributes and calls ra_igp_path_draw. That function asks the model's
 * routing tree for the destination's answer and hands its state to ra_get_paths. ra_get_paths
 * colours each matching router's next-hop path red and recurses into the router owning each next
 * hop. When a router's next hop is itself, ra_synthesize_igp_path builds a one-route state and
 * traces it. One RaIgpBudget, shared by the whole recursion, caps the number of calls and records
 * the routers already traced.
 */
#include "reach/ra_path.hpp"

#include <cstdio>
#include <cstring>

#include "ipspace/gip.hpp"
#include "ipspace/gip_entry.hpp"
#include "ipspace/xeq_util.hpp"
#include "reach/ra_bt_tree.hpp"
#include "reach/ra_reach.hpp"
#include "routing/ra_net_data.hpp"
#include "xeq_owners.hpp"

namespace {

// This is the room for the source node's hierarchical name as read from the path object.
constexpr int kNameSize = 256;
// This caps the recursive calls of one drawing at 100, so even a loop spread over many routers
// ends.
constexpr int kIgpBudget = 100;
constexpr char kShowIgpRoute[] = "Show IGP Route";
// The click type of the right button, which asks for an object's popup
// menu (host/DIALOG_FORMAT.md).
constexpr int kClickMenu = 1;
// This is the index of the menu's only entry.
constexpr int kShowIgpRouteItem = 0;

// The hierarchical name of the first node owning address, or null.
const char* first_owner_name(KplT_IP_Address address) {
    QOV_FRAME("first_owner_name(address)");
    QovT_Ll_Desc* owners = nullptr;
    // Both a failed lookup and an empty owner list give null.
    if (nbx_gip_get_data_by_address(address, &owners) != 0 || kpl_list_size(owners) == 0) return nullptr;
    return Xeq_Obj_Hname_Get(static_cast<const NbxGipEntry*>(kpl_list_access(owners, 0))->obj_hndl, 0);
}

} // namespace

// ---- the IGP trace ------------------------------------------------------------------

RaIgpBudget::RaIgpBudget(int calls) : calls_left(calls) {
    QOV_FRAME("RaIgpBudget::RaIgpBudget(calls)");
    kpl_list_init(&traced);
}

RaIgpBudget::~RaIgpBudget() {
    QOV_FRAME("RaIgpBudget::~RaIgpBudget()");
    kpl_list_free(&traced);
}

// A router already traced gives false, so each router's hops are drawn once per drawing. Otherwise
// the router is recorded, and the result reports whether the insert succeeded; a failed insert
// also stops that branch.
bool RaIgpBudget::trace(const RaIpNode* router) {
    QOV_FRAME("RaIgpBudget::trace(router)");
    const int count = kpl_list_size(&traced);
    for (int i = 0; i < count; ++i)
        if (kpl_list_access(&traced, i) == router) return false;
    return kpl_list_insert(&traced, const_cast<RaIpNode*>(router), KPLC_LISTPOS_TAIL) == 1;
}

// Every occurrence is removed. The walk runs backwards so that a removal does not shift the
// indices still to visit.
void RaIgpBudget::forget(const RaIpNode* router) {
    QOV_FRAME("RaIgpBudget::forget(router)");
    const int count = kpl_list_size(&traced);
    for (int i = count - 1; i >= 0; --i)
        if (kpl_list_access(&traced, i) == router) kpl_list_remove(&traced, i);
}

XEQ_EXPORT int ra_shortcut_path_click_handler(XeqT_Obj_Handle path_handle, int click_type) {
    QOV_FRAME("ra_shortcut_path_click_handler(path_handle, click_type)");
    // The copy is made only for a menu that opens: the menu's answer is
    // what releases it.
    if (click_type != kClickMenu) return 0;
    // The handle is copied to host memory because the menu callback runs after this function
    // returns. HostBlock frees the copy on every early return.
    xeq::HostBlock<XeqT_Obj_Handle> copy(
        static_cast<XeqT_Obj_Handle*>(kpl_mem_alloc(sizeof(XeqT_Obj_Handle))));
    if (copy == nullptr) return 0;
    *copy = path_handle;
    QovT_Ll_Desc items;
    kpl_list_init(&items);
    kpl_list_insert(&items, const_cast<char*>(kShowIgpRoute), KPLC_LISTPOS_TAIL);
    const int opened = Xeq_Nt_Popup_Menu_Open(&items, ra_shortcut_popup_menu_proc, copy.get());
    kpl_list_free(&items);
    // A menu that did not open never calls back, so the copy is freed here. release below hands
    // ownership to the callback.
    if (opened != 1) return 0;
    copy.release();
    return 1;
}

XEQ_EXPORT void ra_shortcut_popup_menu_proc(void* state_ptr, int selected_item,
                                            const char* /*selected_item_text*/) {
    QOV_FRAME("ra_shortcut_popup_menu_proc(state_ptr, selected_item, selected_item_text)");
    // The copy is taken back into a HostBlock, so it is freed whatever item was chosen.
    const xeq::HostBlock<XeqT_Obj_Handle> path(static_cast<XeqT_Obj_Handle*>(state_ptr));
    if (selected_item != kShowIgpRouteItem || path == nullptr) return;
    char src_node[kNameSize];
    char next_hop[KPLC_IP_ADDRESS_TEXT_SIZE];
    // A missing attribute, an unknown node, an unparsable address, a missing tree or an empty
    // answer all print the same message.
    if (!NbxXeqUtil::whole_text_get(*path, "src_node", src_node) ||
        !NbxXeqUtil::whole_text_get(*path, "next_hop", next_hop) || ra_igp_path_draw(src_node, next_hop) == 0)
        std::printf("Path drawing failed\n");
}

int ra_igp_path_draw(const char* src_node, const char* destination) {
    QOV_FRAME("ra_igp_path_draw(src_node, destination)");
    // The source must name an object of the current model, although routers are then matched by
    // name.
    if (Xeq_Obj_Invalid(Xeq_Obj_From_Hname_Get(Xeq_Model_Current_Get(0), src_node))) return 0;
    KplT_IP_Address dest_ip;
    if (!ra_host_address_parse(destination, &dest_ip)) return 0;
    RaBtTree* tree = ra_model_tree();
    if (tree == nullptr) return 0;
    const RaReachAnswer answer(*tree, dest_ip, true);
    // Nothing is drawn when the answer has no state. Otherwise the result is 1, even if no router
    // matches src_node.
    if (answer.state() == nullptr) return 0;
    // A single budget serves the whole recursion, so every branch draws from the same 100 calls
    // and the same traced set.
    RaIgpBudget call_count(kIgpBudget);
    ra_get_paths(answer.state(), src_node, dest_ip, call_count);
    return 1;
}

void ra_get_paths(RaBtState* state, const char* obj_name, KplT_IP_Address dest_ip, RaIgpBudget& call_count) {
    QOV_FRAME("ra_get_paths(state, obj_name, dest_ip, call_count)");
    // This is checked on each entry, so once a deep branch spends the budget, the siblings after
    // it stop too.
    if (call_count.spent() || state == nullptr || obj_name == nullptr) return;
    const XeqT_Color red = Xeq_Gui_Color_From_RGB(1, 0, 0);
    const QovT_Ll_Desc* records = state->get_data();
    for (int r = 0; r < kpl_list_size(records); ++r) {
        const auto* record = static_cast<const RaBtStateData*>(kpl_list_access(records, r));
        const RaIpNode* router = record->get_node();
        // Records of other routers, and routers already traced by this drawing, are skipped.
        if (router == nullptr || router->get_name() == nullptr ||
            std::strcmp(router->get_name(), obj_name) != 0 || !call_count.trace(router))
            continue;
        const QovT_Ll_Desc* hops = record->display_next_hop_path(red, false);
        for (int h = 0; h < kpl_list_size(hops); ++h) {
            const auto* hop = static_cast<const RaIpRouteNextHop*>(kpl_list_access(hops, h));
            const char* next_router = first_owner_name(hop->get_next_hop_addr());
            if (next_router == nullptr) continue;
            // Each hop owned by another router spends one call and continues from that router. For
            // example, router A with hops to B and C spends 2 and recurses into B, then C.
            if (std::strcmp(next_router, obj_name) != 0) {
                call_count.spend();
                ra_get_paths(state, next_router, dest_ip, call_count);
                continue;
            }
            // The next hop is the router itself: it reaches the network
            // directly, and only the hop to the destination's owner is left.
            const char* dest_owner = first_owner_name(dest_ip);
            // The last hop is synthesized only when the destination belongs to another router. If
            // the router owns the destination itself, the path ends here.
            if (dest_owner != nullptr && std::strcmp(dest_owner, obj_name) != 0)
                ra_synthesize_igp_path(dest_ip, obj_name, call_count);
        }
    }
}

// Builds a throwaway state holding one direct route to dest_ip whose next hop is dest_ip itself,
// then traces it from obj_name so that the drawing reaches the destination's owner.
void ra_synthesize_igp_path(KplT_IP_Address dest_ip, const char* obj_name, RaIgpBudget& call_count) {
    QOV_FRAME("ra_synthesize_igp_path(dest_ip, obj_name, call_count)");
    char address[KPLC_IP_ADDRESS_TEXT_SIZE];
    char mask[KPLC_IP_ADDRESS_TEXT_SIZE];
    // The destination is split into the address and mask texts the route takes, and the address
    // also serves as the next hop.
    kpl_ip_address_format(dest_ip, address, mask);
    // Declared before the state, so that the record goes before its router.
    RaIpNode router(obj_name);
    RaIpRouteEntry* route = router.add_ip_route();
    RaIpRouteNextHop* hop = route == nullptr ? nullptr : route->add_next_hop();
    // With no route or hop, nothing is drawn and the budget is left untouched.
    if (hop == nullptr) return;
    route->set_protocol(RAC_PROTOCOL_DIRECT);
    route->set_destination(address, mask);
    hop->set_metric(0);
    hop->set_insert_time(0);
    hop->set_next_hop_addr(address);
    RaBtState state;
    auto* record = new RaBtStateData;
    if (record == nullptr) return;
    record->insert_node(&router);
    record->insert_route(route);
    // The state takes the record only on a successful insert. On failure the record is deleted
    // here.
    if (!state.insert_data(record)) {
        delete record;
        return;
    }
    call_count.spend();
    ra_get_paths(&state, obj_name, dest_ip, call_count);
    // The local router is about to be destroyed, so it is dropped from the traced list. A later
    // synthesized router at the same address is then not taken for it.
    call_count.forget(&router);
}
