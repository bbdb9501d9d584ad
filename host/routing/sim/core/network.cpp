/*
 * Reads a model's routers for the simulation and answers lookups on them. read_network first
 * groups every link into layer-2 segments with Segments, a union-find over links joined at nodes
 * that bridge. It then turns each node with routing parameters into a Router, reading its
 * interfaces, router ID, policy and each protocol's configuration through a NodeReader, which
 * fetches attributes by path and files warnings under the router's name. Once all routers are
 * read, index_addresses builds the address-to-router map that owner_of answers from, and routers
 * sharing a router ID are reported.
 */
#include "network.hpp"

#include <algorithm>
#include <numeric>

#include "kpl_list.hpp"
#include "node_reader.hpp"
#include "policy_reader.hpp"
#include "protocol.hpp"
#include "xeq_host.h"

namespace routesim {

std::vector<InterfaceAddress> Interface::addresses() const {
    std::vector<InterfaceAddress> all;
    // Secondaries count only with a primary: an interface that is shut or has no primary address
    // has no addresses at all.
    if (!active || !primary) return all;
    all.push_back(*primary);
    all.insert(all.end(), secondaries.begin(), secondaries.end());
    return all;
}

int Router::interface_index(const std::string& wanted) const {
    for (size_t i = 0; i < interfaces.size(); ++i)
        if (interfaces[i].name == wanted) return static_cast<int>(i);
    return -1;
}

// Scans every interface on each call and counts only active addresses; owner_of answers the same
// question across all routers from an index.
bool Router::owns(Address address) const {
    for (const Interface& interface : interfaces)
        for (const InterfaceAddress& own : interface.addresses())
            if (own.address == address) return true;
    return false;
}

int Network::owner_of(Address address) const {
    auto at = owners_.find(address);
    return at == owners_.end() ? -1 : at->second;
}

void Network::index_addresses(Warnings& warnings) {
    owners_.clear();
    for (size_t r = 0; r < routers.size(); ++r)
        for (const Interface& interface : routers[r].interfaces)
            for (const InterfaceAddress& address : interface.addresses()) {
                // try_emplace keeps the first router. A repeat by the same router, on another of
                // its interfaces, gives no warning.
                auto [at, added] = owners_.try_emplace(address.address, static_cast<int>(r));
                if (!added && static_cast<size_t>(at->second) != r)
                    warnings.push_back({routers[r].name, "address " + dotted(address.address) +
                                                             " of interface " + interface.name +
                                                             " is also an address of " +
                                                             routers[static_cast<size_t>(at->second)].name +
                                                             "; next hops and sessions to it go to " +
                                                             routers[static_cast<size_t>(at->second)].name});
            }
}

std::string row_path(const std::string& table, int row) { return table + " [" + std::to_string(row) + "]"; }

bool NodeReader::exists(const std::string& path) const {
    return Xeq_Obj_Attr_Exists(router_.node, path.c_str()) == 1;
}

int NodeReader::count(const std::string& compound) const {
    int rows = 0;
    // A failed read and a negative count both give 0 rows.
    return Xeq_Obj_Attr_Get(router_.node, (compound + ".count").c_str(), &rows) == 1 ? std::max(rows, 0) : 0;
}

std::optional<std::string> NodeReader::text(const std::string& path) const {
    char buffer[XEQC_ATTR_TEXT_SIZE];
    if (Xeq_Obj_Attr_Get(router_.node, path.c_str(), buffer) != 1) return std::nullopt;
    return std::string(buffer);
}

std::optional<int> NodeReader::integer(const std::string& path) const {
    // A missing attribute gives no value and no warning. Only a present attribute that cannot be
    // read as an integer is reported.
    if (!exists(path)) return std::nullopt;
    int value = 0;
    if (Xeq_Obj_Attr_Get(router_.node, path.c_str(), &value) != 1) {
        warn("\"" + path + "\" is not an integer; its default is used");
        return std::nullopt;
    }
    // The host reads a text of digits as its number; other readers of the
    // model may not, and a number written as text is a slip.
    if (Xeq_Obj_Attr_Type_Get(router_.node, path.c_str()) == XEQC_ATTR_TYPE_TEXT)
        warn("\"" + path + "\" is the text \"" + text(path).value_or("") +
             "\", not a number; it is read as " + std::to_string(value));
    return value;
}

int NodeReader::integer_in(const std::string& path, int low, int high, int fallback) const {
    const std::optional<int> value = integer(path);
    if (!value) return fallback;
    // With low 1, high 255 and fallback 10, a value of 300 is reported and 10 is returned; a
    // missing attribute returns 10 with no warning.
    if (*value < low || *value > high) {
        warn("\"" + path + "\" is " + std::to_string(*value) + ", outside " + std::to_string(low) + ".." +
             std::to_string(high) + "; " + std::to_string(fallback) + " is used");
        return fallback;
    }
    return *value;
}

namespace {

// Each row holds a top-level attribute path and the protocol name that the warning gives.
constexpr const char* kNotSimulated[][2] = {
    {"RIP Parameters", "RIP"},
    {"IGRP Parameters", "IGRP"},
    {"EIGRP Parameters", "EIGRP"},
    {"IS-IS Parameters", "IS-IS"},
};

// Texts a model uses for an interface without an address.
bool unaddressed(const std::string& text) {
    return text.empty() || text == "Unassigned" || text == "Auto Assigned";
}

// "Address" with "Subnet Mask" of the row at path, or "a.b.c.d/len".
std::optional<InterfaceAddress> read_address(const NodeReader& reader, const std::string& row) {
    const std::string text = reader.text(row + ".Address").value_or("");
    if (unaddressed(text)) return std::nullopt;
    const std::optional<AddressWithLength> parsed = parse_address_with_length(text);
    std::optional<int> length = parsed ? parsed->length : std::nullopt;
    const bool with_length = text.find('/') != std::string::npos;
    // Without a '/', the length comes from "Subnet Mask": a missing mask means /32, while an
    // unparsable one leaves the length empty and the address is dropped below.
    if (parsed && !with_length) {
        const std::optional<std::string> mask = reader.text(row + ".Subnet Mask");
        length = mask ? parse_mask(*mask) : std::optional<int>(32);
    }
    if (!parsed || !length) {
        reader.warn(
            "\"" + row + "\" has no usable address (\"" + text + "\"" +
            (with_length ? "" : " with mask \"" + reader.text(row + ".Subnet Mask").value_or("") + "\"") +
            "); the address is left out");
        return std::nullopt;
    }
    return InterfaceAddress{parsed->address, *length};
}

bool shut(const NodeReader& reader, const std::string& row) {
    const std::optional<std::string> status = reader.text(row + ".Status");
    if (!status || *status == "Active") return false;
    if (*status != "Shutdown") {
        reader.warn("\"" + row + ".Status\" is \"" + *status +
                    "\", neither \"Active\" nor \"Shutdown\"; the interface is taken as active");
        return false;
    }
    return true;
}

void read_interfaces(const NodeReader& reader, Router& router, Segments& segments) {
    const std::vector<XeqT_Obj_Handle> links = interface_links(router.node);
    const std::string physical = kIpRouting + ".Interface Information";
    for (int i = 0, n = reader.count(physical); i < n; ++i) {
        const std::string row = row_path(physical, i);
        Interface interface;
        interface.name = reader.text(row + ".Name").value_or("");
        interface.active = !shut(reader, row);
        interface.primary = read_address(reader, row);
        const std::string secondary = row + ".Secondary Address Information";
        for (int j = 0, m = reader.count(secondary); j < m; ++j)
            if (auto address = read_address(reader, row_path(secondary, j)))
                interface.secondaries.push_back(*address);
        // Physical rows pair with links by position: row i takes the i-th link from
        // interface_links, and a row past that list or with link 0 keeps segment -1.
        if (static_cast<size_t>(i) < links.size() && links[static_cast<size_t>(i)] != 0)
            interface.segment = segments.of(links[static_cast<size_t>(i)]);
        router.interfaces.push_back(std::move(interface));
    }
    // Loopbacks are read after every physical row, with no secondaries and no segment, so each
    // physical interface keeps the index of its row.
    const std::string loopbacks = kIpRouting + ".Loopback Interfaces";
    for (int i = 0, n = reader.count(loopbacks); i < n; ++i) {
        const std::string row = row_path(loopbacks, i);
        Interface interface;
        interface.name = reader.text(row + ".Name").value_or("");
        interface.loopback = true;
        interface.active = !shut(reader, row);
        interface.primary = read_address(reader, row);
        router.interfaces.push_back(std::move(interface));
    }
}

// The highest address of an active loopback, else of an active interface.
Address default_router_id(const Router& router) {
    Address best_loopback = 0;
    Address best = 0;
    for (const Interface& interface : router.interfaces)
        for (const InterfaceAddress& address : interface.addresses()) {
            // Addresses come from addresses(), so shut interfaces are skipped; a router with no
            // address gets router ID 0.
            best = std::max(best, address.address);
            if (interface.loopback) best_loopback = std::max(best_loopback, address.address);
        }
    return best_loopback != 0 ? best_loopback : best;
}

void read_router_id(const NodeReader& reader, Router& router) {
    // The default is set first, so it stands when the attribute is missing, empty, "Auto Assigned"
    // or not a dotted address.
    router.router_id = default_router_id(router);
    const std::optional<std::string> text = reader.text(kIpRouting + ".Router ID");
    if (!text || text->empty() || *text == "Auto Assigned") return;
    if (const std::optional<Address> id = parse_address(*text))
        router.router_id = *id;
    else
        reader.warn("\"" + kIpRouting + ".Router ID\" is \"" + *text + "\", not a dotted address; " +
                    dotted(router.router_id) + " is used");
}

// Two routers with one router ID: OSPF and BGP take them for one router.
void report_shared_router_ids(const Network& network, Warnings& warnings) {
    std::unordered_map<Address, const Router*> first;
    for (const Router& router : network.routers) {
        // Router ID 0 means no address was found and is not compared. Each later router sharing an
        // ID is reported against the first router that holds it.
        if (router.router_id == 0) continue;
        const auto [at, added] = first.try_emplace(router.router_id, &router);
        if (!added)
            warnings.push_back({router.name, "router ID " + dotted(router.router_id) +
                                                 " is also the router ID of " + at->second->name +
                                                 "; OSPF and BGP take the two for one router"});
    }
}

void report_unsimulated(const NodeReader& reader) {
    for (const auto& [attribute, protocol] : kNotSimulated)
        if (reader.exists(attribute))
            reader.warn(std::string("\"") + attribute + "\": " + protocol +
                        " is not simulated; its configuration is ignored");
}

} // namespace

std::vector<XeqT_Obj_Handle> interface_links(XeqT_Obj_Handle node) {
    const KplList list = make_kpl_list();
    std::vector<XeqT_Obj_Handle> links;
    // Without a list, or when generation fails, no links are returned and every physical interface
    // is left without a segment.
    if (!list || Rule_Nt_Device_Interface_List_Generate(node, RULEC_NT_INTF_PHYSICAL, list.get()) < 0)
        return links;
    for (int i = 0; i < kpl_list_size(list.get()); ++i) {
        const auto* entry = static_cast<const RuleT_Nt_Interface*>(kpl_list_access(list.get(), i));
        links.push_back(Rule_Nt_Port_Receive_Link_Get(Rule_Nt_Interface_Port_Get(entry)));
    }
    return links;
}

bool bridges(XeqT_Obj_Handle node) {
    // A 0 handle never bridges. Nodes with routing or host parameters end a segment instead of
    // extending it.
    return node != 0 && Xeq_Obj_Attr_Exists(node, "IP Routing Parameters") != 1 &&
           Xeq_Obj_Attr_Exists(node, "IP Host Parameters") != 1;
}

Segments::Segments(XeqT_Model_Handle model) {
    const int links = Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_LINK);
    parent_.resize(static_cast<size_t>(std::max(links, 0)));
    // Union-find over link indexes: each link starts as a set of its own.
    std::iota(parent_.begin(), parent_.end(), 0);
    std::unordered_map<XeqT_Obj_Handle, int> first_link_of_bridge;
    for (int i = 0; i < links; ++i) {
        const XeqT_Obj_Handle link = Xeq_Topo_Object_Get(model, XEQC_OBJ_LINK, i);
        index_[link] = i;
        for (int end = 0; end < 2; ++end) {
            const XeqT_Obj_Handle node = Xeq_Host_Link_End_Get(link, end);
            if (!bridges(node)) continue;
            // The first link seen at a bridging node is remembered, and each later link at that
            // node is united with it, so links joined through chains of switches end in one set.
            auto [at, first] = first_link_of_bridge.try_emplace(node, i);
            if (!first) unite(at->second, i);
        }
    }
    for (int i = 0; i < links; ++i) {
        const int root = find(i);
        // Sets are numbered densely in order of their lowest link: with links 0 and 1 on one
        // switch and link 2 apart, link 0's set is 0 and link 2's set is 1.
        if (!number_.contains(root)) number_[root] = static_cast<int>(number_.size());
    }
}

int Segments::of(XeqT_Obj_Handle link) {
    auto at = index_.find(link);
    // A link not indexed from the model has no segment. find shortens paths as it goes, so this
    // lookup is not const.
    return at == index_.end() ? -1 : number_[find(at->second)];
}

int Segments::find(int i) {
    while (parent_[static_cast<size_t>(i)] != i)
        i = parent_[static_cast<size_t>(i)] = parent_[static_cast<size_t>(parent_[static_cast<size_t>(i)])];
    return i;
}

// Puts a's root under b's root, with no ranking by set size.
void Segments::unite(int a, int b) { parent_[static_cast<size_t>(find(a))] = find(b); }

Network read_network(XeqT_Model_Handle model, std::span<RoutingProtocol* const> protocols,
                     Warnings& warnings) {
    Network network;
    Segments segments(model);
    network.segment_count = segments.count();
    for (int i = 0, n = Xeq_Topo_Object_Count_Get(model, XEQC_OBJC_NODES); i < n; ++i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJC_NODES, i);
        // Only nodes with routing parameters become routers; hosts and bridging nodes are skipped
        // here.
        if (Xeq_Obj_Attr_Exists(node, "IP Routing Parameters") != 1) continue;
        Router& router = network.routers.emplace_back();
        router.node = node;
        router.name = Xeq_Obj_Hname_Get(node, 0);
        // The reader refers to the router just added, and its warnings carry that router's name.
        const NodeReader reader(router, warnings);
        router.external_as = reader.toggle("External AS Node");
        read_interfaces(reader, router, segments);
        // The router ID is read after the interfaces because its default is chosen from their
        // addresses.
        read_router_id(reader, router);
        // The policy is read before the protocols, since route_map_named and prefix_list_named
        // look names up in router().policy.
        router.policy = read_policy(reader);
        for (RoutingProtocol* protocol : protocols) protocol->read_router(reader);
        report_unsimulated(reader);
    }
    // Addresses are indexed only after all routers are read, so an address claimed twice goes to
    // the router that comes first in model order.
    network.index_addresses(warnings);
    report_shared_router_ids(network, warnings);
    return network;
}

} // namespace routesim
