// The network IP space service: builds the IP space of the current model on
// first use, keeps it as the model's client state, answers look-ups.
#include <cstdio>
#include <cstring>

#include "ipspace/gip.hpp"
#include "ipspace/xeq_util.hpp"
#include "xeq_owners.hpp"

namespace {

constexpr char kClientStateLabel[] = "(NBX) Network IP Space";
constexpr char kHostAttr[] = "IP Host Parameters";
constexpr char kRouterAttr[] = "IP Routing Parameters";
// Every addressed physical and loopback interface (xeqed.h).
constexpr int kInterfaceFlags = 359;
constexpr std::uint32_t kAllOnes = 0xffffffffu;
constexpr char kHostMask[] = "255.255.255.255";

// Work buffers: names are cut to fit (they only label entries); an address
// text too long for its buffer is no dotted quad and is refused rather than
// cut into one.
constexpr int kNameSize = 80;
constexpr int kHostAddressSize = 16;
constexpr int kSecondaryAddressSize = 128;

// The progress bar shows for larger models only, advancing every 10 nodes.
constexpr int kProgressThreshold = 20;
constexpr int kProgressStep = 10;

// The insert_* steps of the build give false when memory runs out: a space
// missing some addresses would answer wrongly for as long as the model is
// open, so the build is given up instead.
bool insert_hosts(NbxGipTree& tree) {
    QOV_FRAME("insert_hosts(tree)");
    // Goes false at the first insert that runs out of memory, which also ends the loop; the caller
    // then deletes the whole tree, hosts already filed included.
    bool whole = true;
    const xeq::ObjList hosts(Xeq_Obj_List_Create());
    nbx_xeq_node_list_by_model_attr(kHostAttr, hosts.get());
    const int count = Xeq_Obj_List_Size(hosts.get());
    for (int i = 0; i < count; ++i) {
        const XeqT_Obj_Handle host = Xeq_Obj_List_Object_Get(hosts.get(), i);
        char address_text[kHostAddressSize];
        char name[kNameSize] = "";
        KplT_IP_Address address;
        if (!NbxXeqUtil::whole_text_get(host, "IP Host Parameters [0].Interface Information [0].Address",
                                        address_text) ||
            !kpl_ip_address_parse(address_text, kHostMask, &address))
            continue;
        Xeq_Obj_Attr_Get(host, "IP Host Parameters [0].Interface Information [0].Name", name);
        if (!(whole = tree.insert_ip_address(address, host, name, false))) break;
    }
    return whole;
}

bool insert_secondaries(NbxGipTree& tree, XeqT_Obj_Handle router, const RuleT_Nt_Interface* intf,
                        const char* name) {
    QOV_FRAME("insert_secondaries(tree, router, intf, name)");
    XeqT_Obj_Handle table = 0;
    // An interface without a secondary address table has nothing more to file, which counts as
    // success.
    if (!Rule_Nt_Interface_Attr_Get(intf, "IP Routing Parameters.Secondary Address Information", &table))
        return true;
    bool whole = true;
    const xeq::ObjList rows(Xeq_Obj_List_Create());
    Xeq_Topo_Child_List_Get(table, XEQC_OBJ_ATTR_ROW, rows.get());
    const int count = Xeq_Obj_List_Size(rows.get());
    for (int i = 0; i < count; ++i) {
        char text[kSecondaryAddressSize];
        KplT_IP_Address address;
        // Rows whose address cannot be read or parsed are skipped; only an insert that runs out of
        // memory stops the loop and makes the result false.
        if (Xeq_Obj_Attr_Get_As_String(Xeq_Obj_List_Object_Get(rows.get(), i), "Address", text) &&
            kpl_ip_address_parse(text, kHostMask, &address) &&
            !(whole = tree.insert_ip_address(address, router, name, true)))
            break;
    }
    return whole;
}

// Files each addressed interface of one router, its primary address and then its secondary ones,
// all under the router node and the interface's name. False when the interface list cannot be
// made, when its generation gives a negative result, or when any insert runs out of memory; the
// remaining interfaces are then left out.
bool insert_router(NbxGipTree& tree, XeqT_Obj_Handle router) {
    QOV_FRAME("insert_router(tree, router)");
    const xeq::OwnedList interfaces(kpl_list_create());
    if (interfaces == nullptr) return false;
    bool whole = Rule_Nt_Device_Interface_List_Generate(router, kInterfaceFlags, interfaces.get()) >= 0;
    const int count = kpl_list_size(interfaces.get());
    for (int i = 0; i < count && whole; ++i) {
        const auto* intf = static_cast<const RuleT_Nt_Interface*>(kpl_list_access(interfaces.get(), i));
        // The all-ones mask makes primary interface addresses carry a 32-bit mask, as host and
        // secondary records do.
        const KplT_IP_Address address =
            kpl_ip_address_mask_set(Rule_Nt_Interface_IP_Address_Get(intf), kAllOnes);
        char name[kNameSize] = "";
        Rule_Nt_Interface_Attr_Get(intf, "IP Routing Parameters.Name", name);
        // Secondaries are tried only after the primary was filed, because && stops at the first
        // false.
        whole = tree.insert_ip_address(address, router, name, false) &&
                insert_secondaries(tree, router, intf, name);
    }
    return whole;
}

bool insert_routers(NbxGipTree& tree) {
    QOV_FRAME("insert_routers(tree)");
    const xeq::ObjList routers(Xeq_Obj_List_Create());
    nbx_xeq_node_list_by_model_attr(kRouterAttr, routers.get());
    const int count = Xeq_Obj_List_Size(routers.get());
    bool whole = true;
    // The first router that cannot be filed whole ends the loop and, through the caller, the
    // build.
    for (int i = 0; i < count && whole; ++i)
        whole = insert_router(tree, Xeq_Obj_List_Object_Get(routers.get(), i));
    return whole;
}

// What ip_space found.
struct IpSpace {
    NbxGipTree* tree;   // null when there is none
    bool out_of_memory; // none because memory ran out while building it
};

// The current model's IP space; built and kept first when build is set and
// there is none. None without a current model, without the registered
// client state, or when memory runs out.
IpSpace ip_space(bool build) {
    QOV_FRAME("ip_space(build)");
    XeqT_Model_Handle model = Xeq_Model_Current_Get(0);
    const int id = Xeq_Client_State_By_Name_Get(kClientStateLabel);
    // Without a model, or when nbx_ed_xeq_init never registered the state, there is no space; this
    // is not reported as a memory failure.
    if (model == nullptr || id < 0) return {nullptr, false};
    void* kept = Xeq_Model_Network_State_Access(model, id);
    // Only here is a space built, so a call passing build false never pays for a build.
    if (kept == nullptr && build) {
        NbxGipTree* tree = nbx_gip_pstate_create();
        if (tree == nullptr) return {nullptr, true};
        // The model refused the tree and does not hold it, so it is deleted here and reported as a
        // memory failure.
        if (!Xeq_Model_Network_State_Set(model, id, tree)) {
            delete tree;
            return {nullptr, true};
        }
        // Read back from the model, so the caller gets what the model holds.
        kept = Xeq_Model_Network_State_Access(model, id);
    }
    return {static_cast<NbxGipTree*>(kept), false};
}

} // namespace

// Must run before any look-up: until the handlers are registered, ip_space finds no client state
// id and every look-up answers none.
XEQ_EXPORT void nbx_ed_xeq_init() {
    QOV_FRAME("nbx_ed_xeq_init()");
    Xeq_Client_State_Handlers_Register(kClientStateLabel, nbx_gip_copy_create, nbx_gip_destroy, nbx_gip_read,
                                       nbx_gip_write);
}

// A copy gets no IP space; ip_space builds one from the copied model on its first look-up.
XEQ_EXPORT void* nbx_gip_copy_create(void* /*orig_state_ptr*/) {
    QOV_FRAME("nbx_gip_copy_create(orig_state_ptr)");
    return nullptr;
}

// Deletes a tree kept as client state; a null state is allowed, since deleting null does nothing.
XEQ_EXPORT void nbx_gip_destroy(void* state_ptr) {
    QOV_FRAME("nbx_gip_destroy(state_ptr)");
    delete static_cast<NbxGipTree*>(state_ptr);
}

// The IP space is neither read nor written with the model: read gives no state and write stores
// nothing, so a space is built again from the model when next needed.
XEQ_EXPORT void* nbx_gip_read(void* /*block_hndl*/) {
    QOV_FRAME("nbx_gip_read(block_hndl)");
    return nullptr;
}

XEQ_EXPORT int nbx_gip_write(void* /*state_ptr*/, void* /*block_hndl*/) {
    QOV_FRAME("nbx_gip_write(state_ptr, block_hndl)");
    return 0;
}

// Returns 0 when the address holds records and 1 otherwise, a missing model or a failed build
// included. A null ret_data_lptr makes it a pure existence test. The list handed back is the
// state's own, in insertion order, so callers must neither change nor free it.
XEQ_EXPORT int nbx_gip_get_data_by_address(KplT_IP_Address address, QovT_Ll_Desc** ret_data_lptr) {
    QOV_FRAME("nbx_gip_get_data_by_address(address, ret_data_lptr)");
    const NbxGipTree* tree = ip_space(true).tree;
    const NbxIpState* state = tree == nullptr ? nullptr : tree->get_state_by_address(address);
    if (state == nullptr) return 1;
    if (ret_data_lptr != nullptr) *ret_data_lptr = state->get_data();
    return 0;
}

// Unlike the address look-up, the result is a new list that the caller takes over; its records
// stay owned by their states. No space, or no address on the network, gives an empty list and 0.
// The value 1 means a null output pointer or memory running out.
XEQ_EXPORT int nbx_gip_get_data_by_network(KplT_IP_Address network, QovT_Ll_Desc** ret_data_lptr) {
    QOV_FRAME("nbx_gip_get_data_by_network(network,ret_data_lptr)");
    if (ret_data_lptr == nullptr) return 1;
    *ret_data_lptr = nullptr;
    const IpSpace space = ip_space(true);
    // A failed build is an error here, whereas a missing model goes on to an empty answer.
    if (space.out_of_memory) return 1;
    xeq::PtrList entries(kpl_list_create());
    if (entries == nullptr) return 1;
    bool whole = true;
    if (space.tree != nullptr) {
        bool out_of_memory = false;
        const xeq::PtrList states(space.tree->get_state_by_network(network, out_of_memory));
        whole = !out_of_memory;
        const int state_count = states == nullptr ? 0 : kpl_list_size(states.get());
        // Records are appended state by state, each state's in insertion order; the first failed
        // append stops both loops.
        for (int s = 0; s < state_count && whole; ++s) {
            const QovT_Ll_Desc* data = static_cast<NbxIpState*>(kpl_list_access(states.get(), s))->get_data();
            const int entry_count = kpl_list_size(data);
            for (int e = 0; e < entry_count && whole; ++e)
                whole = kpl_list_insert(entries.get(), kpl_list_access(data, e), KPLC_LISTPOS_TAIL) == 1;
        }
    }
    if (!whole) return 1;
    *ret_data_lptr = entries.release();
    return 0;
}

XEQ_EXPORT void nbx_gip_insert_address(KplT_IP_Address address, XeqT_Obj_Handle obj_hndl,
                                       const char* intf_name, bool secondary, bool existing_only) {
    QOV_FRAME("nbx_gip_insert_address(address)");
    // With existing_only set, the address is added only to a space already built; otherwise the
    // space is first built from the current model.
    NbxGipTree* tree = ip_space(!existing_only).tree;
    if (tree != nullptr) tree->insert_ip_address(address, obj_hndl, intf_name, secondary);
}

XEQ_EXPORT void nbx_gip_remove_address(KplT_IP_Address address, XeqT_Obj_Handle obj_hndl) {
    QOV_FRAME("nbx_gip_remove_address(address)");
    // Never builds: a space built later reads the model as it is then.
    NbxGipTree* tree = ip_space(false).tree;
    if (tree != nullptr) tree->remove_state_by_address(address, obj_hndl);
}

// Builds the whole space of the current model, hosts first and then routers, so at an address
// claimed by both the host's record comes first. The caller owns the result. Null when allocation
// fails, when the tree has no root or when any insert runs out of memory; the partial tree is then
// deleted.
NbxGipTree* nbx_gip_pstate_create() {
    QOV_FRAME("nbx_gip_pstate_create()");
    auto* tree = new NbxGipTree;
    if (tree == nullptr) return nullptr;
    if (tree->get_root() == nullptr) {
        delete tree;
        return nullptr;
    }
    if (!insert_hosts(*tree) || !insert_routers(*tree)) {
        delete tree;
        return nullptr;
    }
    return tree;
}

// Appends every node of the current model that has the attribute to node_obj_lptr, keeping what
// the list already holds, and returns whether any node matched. With 25 nodes the bar starts at 25
// and advances by 10 at i = 0, 10 and 20, each time before that group is checked; with 20 or fewer
// nodes no bar shows.
bool nbx_xeq_node_list_by_model_attr(const char* model_attr_name, XeqT_Obj_List node_obj_lptr) {
    QOV_FRAME("nbx_xeq_node_list_by_model_attr (model_attr_name, node_obj_lptr)");
    const XeqT_Model_Handle model = Xeq_Model_Current_Get(0);
    const int count = Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_NODE);
    const bool progress = count > kProgressThreshold;
    if (progress) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Checking for existence of nodes with the attribute \"%s\" in this network...",
                      model_attr_name);
        Xeq_Progress_Bar_Start(text, count);
    }
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJ_NODE, i);
        if (progress && i % kProgressStep == 0) Xeq_Progress_Bar_Advance(kProgressStep);
        if (Xeq_Obj_Attr_Exists(node, model_attr_name) == 1) {
            Xeq_Obj_List_Insert(node_obj_lptr, node, KPLC_LISTPOS_TAIL);
            found = true;
        }
    }
    if (progress) Xeq_Progress_Bar_End();
    return found;
}
