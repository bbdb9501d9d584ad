/*
 * Keeps an IPv4 address space as a binary prefix tree whose depth-32 nodes carry NbxIpState record
 * lists, with an NbxIpIndex in step for exact-address look-ups. An insert resumes from the path of
 * the previous insert, reserves index room before it changes anything, and files the address in
 * the index with its first record. A removal moves one object's records into the state's removed
 * list and drops the address from the index once no record is left; nodes and states stay until
 * the tree dies. A network look-up walks to the prefix node and collects the states below it,
 * dropping emptied ones. NbxGipTree wraps each record in an NbxGipEntry block holding its name.
 */
#include "ipspace/ip_tree.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

NBX_POOL_DEFINE(NbxIpState, 16)
NBX_POOL_DEFINE(NbxIpTree, 1)
NBX_POOL_DEFINE(NbxGipTree, 1)

// remove_node reads the owner handle at the start of every record.
static_assert(offsetof(NbxGipEntry, obj_hndl) == 0);

namespace {

constexpr int kAddressBits = 32;

bool bit_set(std::uint32_t value, int depth) { return (value >> (kAddressBits - 1 - depth)) & 1u; }

// The record is untyped, so its owner handle is copied out of its first bytes (the offset checked
// by the static_assert above) without relying on the record's type or alignment.
XeqT_Obj_Handle record_owner(const void* record) {
    XeqT_Obj_Handle owner;
    std::memcpy(&owner, record, sizeof owner);
    return owner;
}

} // namespace

// data stays null when list creation fails; insert_at checks for that before filing into a new
// state.
NbxIpState::NbxIpState() : data(kpl_list_create()), removed(nullptr) {
    QOV_FRAME("NbxIpState::NbxIpState()");
}

NbxIpState::~NbxIpState() {
    QOV_FRAME("NbxIpState::~NbxIpState()");
    // Flag 1 also releases the records, both those still listed and those kept in removed.
    kpl_list_destroy(data, 1);
    if (removed != nullptr) kpl_list_destroy(removed, 1);
}

bool NbxIpState::insert_data(void* data_ptr) {
    QOV_FRAME("NbxIpState::insert_data(data_ptr)");
    return kpl_list_insert(data, data_ptr, KPLC_LISTPOS_TAIL) == 1;
}

void NbxIpState::remove_node(XeqT_Obj_Handle node_hndl) {
    QOV_FRAME("NbxIpState::remove_node(node_hndl)");
    // Rotate once through the list: every record is taken from the head and
    // either released or put back at the tail, so the kept ones keep their
    // order.
    for (int n = kpl_list_size(data); n > 0; --n) {
        // n is taken before the loop, so records put back at the tail are not visited twice. A
        // record of another owner, or one that keep_removed could not file, goes back into the
        // list.
        void* record = kpl_list_remove(data, KPLC_LISTPOS_HEAD);
        if (record_owner(record) != node_hndl || !keep_removed(record))
            kpl_list_insert(data, record, KPLC_LISTPOS_TAIL);
    }
}

bool NbxIpState::keep_removed(void* record) {
    // The list of taken-out records is made on the first removal only.
    if (removed == nullptr && (removed = kpl_list_create()) == nullptr) return false;
    return kpl_list_insert(removed, record, KPLC_LISTPOS_TAIL) == 1;
}

NbxIpTree::~NbxIpTree() { QOV_FRAME("NbxIpTree::~NbxIpTree()"); }

bool NbxIpTree::insert_ip_address(KplT_IP_Address address, void* data) {
    QOV_FRAME("NbxIpTree::insert_ip_address(address,data)");
    NbxBtNode* node = get_root();
    if (node == nullptr) return false;
    const std::uint32_t value = kpl_ip_address_value_get(address);
    // The index slot is fetched while the walk runs: a new address lands at
    // a random place in a table larger than the cache.
    index.prefetch(value);
    // path[0] is refreshed on every call, so a first insert (path_depth 0) starts at the root.
    path[0] = node;
    // countl_zero of equal addresses is 32: the whole remembered path.
    int depth = std::min(std::countl_zero(value ^ path_value), path_depth);
    node = path[depth];
    path_value = value;
    // path_depth grows only as nodes are reached, so a walk that fails partway still leaves a path
    // the next insert can use.
    path_depth = depth;
    for (; depth < kAddressBits; ++depth) {
        const bool one = bit_set(value, depth);
        NbxBtNode* next = one ? node->get_right() : node->get_left();
        if (next == nullptr) {
            next = one ? node->right_insert(nullptr) : node->left_insert(nullptr);
            if (next == nullptr) return false;
            // Counts the created node in the tree's size.
            inc_size();
        }
        node = next;
        path[depth + 1] = node;
        path_depth = depth + 1;
    }
    return insert_at(*node, value, data);
}

bool NbxIpTree::insert_at(NbxBtNode& node, std::uint32_t value, void* data) {
    auto* state = static_cast<NbxIpState*>(node.get_state());
    // An address gets into the index with its first record (again, after
    // removals emptied it); the room is made first so that a record filed
    // is always an address found.
    const bool indexed = state != nullptr && kpl_list_size(state->get_data()) > 0;
    // Room is reserved before anything changes, so a failure here leaves the state and the index
    // as they were.
    if (!indexed && !index.reserve_one()) return false;
    if (state == nullptr) {
        state = new NbxIpState;
        if (state == nullptr) return false;
        // A new state that got no record is dropped again: nobody has seen it.
        if (state->get_data() == nullptr || !state->insert_data(data)) {
            delete state;
            return false;
        }
        // The state is attached to the node only once it holds a record.
        node.set_state(state);
    } else if (!state->insert_data(data)) {
        return false;
    }
    if (!indexed) index.insert(value, state);
    return true;
}

NbxBtNode* NbxIpTree::find_node(std::uint32_t value, int prefix_length) const {
    NbxBtNode* node = get_root();
    // A prefix_length of 0 gives the root; a missing child on the way gives null.
    for (int depth = 0; node != nullptr && depth < prefix_length; ++depth)
        node = bit_set(value, depth) ? node->get_right() : node->get_left();
    return node;
}

NbxIpState* NbxIpTree::get_state_by_address(KplT_IP_Address ip_address) const {
    QOV_FRAME("NbxIpTree::get_state_by_address(ip_address)");
    return index.find(kpl_ip_address_value_get(ip_address));
}

QovT_Ll_Desc* NbxIpTree::get_state_by_network(KplT_IP_Address ip_network) const {
    QOV_FRAME("NbxIpTree::get_state_by_network(ip_network)");
    bool out_of_memory = false;
    return get_state_by_network(ip_network, out_of_memory);
}

QovT_Ll_Desc* NbxIpTree::get_state_by_network(KplT_IP_Address ip_network, bool& out_of_memory) const {
    QOV_FRAME("NbxIpTree::get_state_by_network(ip_network, out_of_memory)");
    out_of_memory = false;
    const int prefix_length = kpl_ip_address_mask_prefix_length_compute(kpl_ip_address_mask_get(ip_network));
    NbxBtNode* node = find_node(kpl_ip_address_value_get(ip_network), prefix_length);
    if (node == nullptr) return nullptr;
    QovT_Ll_Desc* states = kpl_list_create();
    if (states == nullptr || !node->collect_recursive(states)) {
        out_of_memory = true;
        // Flag 0 destroys only the list; the states it held stay the tree's.
        if (states != nullptr) kpl_list_destroy(states, 0);
        return nullptr;
    }
    // States whose records were all removed hold no address any more.
    for (int n = kpl_list_size(states); n > 0; --n) {
        auto* state = static_cast<NbxIpState*>(kpl_list_remove(states, KPLC_LISTPOS_HEAD));
        if (kpl_list_size(state->get_data()) > 0) kpl_list_insert(states, state, KPLC_LISTPOS_TAIL);
    }
    // A network whose addresses all lost their records answers like one never filled.
    if (kpl_list_size(states) == 0) {
        kpl_list_destroy(states, 0);
        return nullptr;
    }
    return states;
}

void NbxIpTree::remove_state_by_address(KplT_IP_Address address, XeqT_Obj_Handle obj_hndl) {
    QOV_FRAME("NbxIpTree::remove_state_by_address(address,obj_hndl)");
    NbxBtNode* node = find_node(kpl_ip_address_value_get(address), kAddressBits);
    if (node == nullptr || node->get_state() == nullptr) return;
    auto* state = static_cast<NbxIpState*>(node->get_state());
    state->remove_node(obj_hndl);
    // The address leaves the index only once no record is left; records that remove_node could not
    // take out keep it indexed. The state stays on its node.
    if (kpl_list_size(state->get_data()) == 0) index.erase(kpl_ip_address_value_get(address));
}

NbxGipTree::~NbxGipTree() { QOV_FRAME("NbxGipTree::~NbxGipTree()"); }

bool NbxGipTree::insert_ip_address(KplT_IP_Address ip_address, void* data) {
    QOV_FRAME("NbxGipTree::insert_ip_address(KplT_IP_Address ip_address, void *data)");
    return NbxIpTree::insert_ip_address(ip_address, data);
}

bool NbxGipTree::insert_ip_address(KplT_IP_Address ip_address, XeqT_Obj_Handle obj_hndl,
                                   const char* intf_name, bool secondary) {
    QOV_FRAME("NbxGipTree::insert_ip_address(KplT_IP_Address ip_address, XeqT_Obj_Handle "
              "obj_hndl, const char *intf_name, bool secondary)");
    // A null name is filed as an empty one.
    if (intf_name == nullptr) intf_name = "";
    const std::size_t name_size = std::strlen(intf_name) + 1;
    // One block holds the entry and its name, so releasing the record with kpl_mem_free releases
    // both.
    auto* entry = static_cast<NbxGipEntry*>(kpl_mem_alloc(sizeof(NbxGipEntry) + name_size));
    if (entry == nullptr) return false;
    entry->obj_hndl = obj_hndl;
    entry->intf_name = reinterpret_cast<char*>(entry + 1);
    std::memcpy(entry->intf_name, intf_name, name_size);
    entry->ip_address = ip_address;
    entry->secondary = secondary;
    if (NbxIpTree::insert_ip_address(ip_address, static_cast<void*>(entry))) return true;
    // The tree did not take the entry, so it is freed here.
    kpl_mem_free(entry);
    return false;
}
