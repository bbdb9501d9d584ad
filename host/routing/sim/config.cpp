/*
 * Builds the simulated network from the model: every node carrying "IP Routing Parameters" becomes
 * a router, read in node order, whose interfaces, router ID, static routes, OSPF and BGP settings
 * come through a NodeReader that turns each unusable value into a warning under the router's name
 * and a default. Segments first joins links that meet at any node with neither IP routing nor IP
 * host parameters, so interfaces on those links share a segment number. Interfaces are read before
 * the router ID and OSPF, which both depend on them. After all routers are read, index_addresses
 * maps each address to its owning router.
 */
#include "config.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "kpllib.h"
#include "route_file.hpp"
#include "xeq_host.h"

namespace routesim {

std::vector<InterfaceAddress> Interface::addresses() const {
    std::vector<InterfaceAddress> all;
    // A shut interface, or one without a primary address, contributes no address at all, even when
    // it has secondaries; the primary always comes first.
    if (!active || !primary) return all;
    all.push_back(*primary);
    all.insert(all.end(), secondaries.begin(), secondaries.end());
    return all;
}

// The first interface with that exact name, or -1; OSPF rows use it to resolve their "Name",
// physical interfaces coming before loopbacks.
int Router::interface_index(const std::string& wanted) const {
    for (size_t i = 0; i < interfaces.size(); ++i)
        if (interfaces[i].name == wanted) return static_cast<int>(i);
    return -1;
}

bool Router::owns(Address address) const {
    // Goes through addresses(), so addresses of shut interfaces are not owned.
    for (const Interface& interface : interfaces)
        for (const InterfaceAddress& own : interface.addresses())
            if (own.address == address) return true;
    return false;
}

// -1 when no router has the address; the map is filled by index_addresses.
int Network::owner_of(Address address) const {
    auto at = owners_.find(address);
    return at == owners_.end() ? -1 : at->second;
}

// Clears the map first, so calling it again rebuilds from the current routers instead of adding to
// stale entries.
void Network::index_addresses(Warnings& warnings) {
    owners_.clear();
    for (size_t r = 0; r < routers.size(); ++r)
        for (const Interface& interface : routers[r].interfaces)
            for (const InterfaceAddress& address : interface.addresses()) {
                // try_emplace keeps the router read first, so it wins every later lookup; a repeat
                // within the same router is not warned about.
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

namespace {

// Pairs of a node attribute and the protocol it configures; report_unsimulated warns once for each
// one present on a node.
constexpr const char* kNotSimulated[][2] = {
    {"RIP Parameters", "RIP"},
    {"IGRP Parameters", "IGRP"},
    {"EIGRP Parameters", "EIGRP"},
    {"IS-IS Parameters", "IS-IS"},
};

// For example row_path("X", 3) is "X [3]", the form every attribute path below is built from.
std::string row_path(const std::string& table, int row) { return table + " [" + std::to_string(row) + "]"; }

// Reads one node's attributes by path, reporting what it cannot use.
class NodeReader {
public:
    NodeReader(const Router& router, Warnings& warnings) : router_(router), warnings_(warnings) {}

    // The attribute calls report success as 1; anything else counts as absent.
    bool exists(const std::string& path) const {
        return Xeq_Obj_Attr_Exists(router_.node, path.c_str()) == 1;
    }
    // Reads the compound's ".count"; a failed read gives 0 rows and a negative count is clamped to
    // 0, so loops over rows simply do not run.
    int count(const std::string& compound) const {
        int rows = 0;
        return Xeq_Obj_Attr_Get(router_.node, (compound + ".count").c_str(), &rows) == 1 ? std::max(rows, 0)
                                                                                         : 0;
    }
    std::optional<std::string> text(const std::string& path) const {
        // The text is copied out of a fixed buffer of the attribute library's text size.
        char buffer[XEQC_ATTR_TEXT_SIZE];
        if (Xeq_Obj_Attr_Get(router_.node, path.c_str(), buffer) != 1) return std::nullopt;
        return std::string(buffer);
    }
    // An integer attribute; a present value that is no integer is reported
    // and reads as missing.
    std::optional<int> integer(const std::string& path) const {
        // A missing attribute is not warned about; only one that exists but does not read as an
        // integer is.
        if (!exists(path)) return std::nullopt;
        int value = 0;
        if (Xeq_Obj_Attr_Get(router_.node, path.c_str(), &value) == 1) return value;
        warn("\"" + path + "\" is not an integer; its default is used");
        return std::nullopt;
    }
    // An integer within [low, high], else its default (reported).
    int integer_in(const std::string& path, int low, int high, int fallback) const {
        const std::optional<int> value = integer(path);
        if (!value) return fallback;
        if (*value < low || *value > high) {
            warn("\"" + path + "\" is " + std::to_string(*value) + ", outside " + std::to_string(low) + ".." +
                 std::to_string(high) + "; " + std::to_string(fallback) + " is used");
            return fallback;
        }
        return *value;
    }
    // Missing or non-integer reads as off; any non-zero integer is on.
    bool toggle(const std::string& path) const { return integer(path).value_or(0) != 0; }
    void warn(std::string text) const { warnings_.push_back({router_.name, std::move(text)}); }

private:
    const Router& router_;
    Warnings& warnings_;
};

bool all_digits(const std::string& text) {
    // An empty text is not all digits, so callers never pass "" to std::stoi or std::stoull.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Texts a model uses for an interface without an address.
bool unaddressed(const std::string& text) {
    return text.empty() || text == "Unassigned" || text == "Auto Assigned";
}

// "Address" with "Subnet Mask" of the row at path, or "a.b.c.d/len".
std::optional<InterfaceAddress> read_address(const NodeReader& reader, const std::string& row) {
    const std::string text = reader.text(row + ".Address").value_or("");
    if (unaddressed(text)) return std::nullopt;
    const size_t slash = text.find('/');
    // When there is no slash, substr(0, npos) takes the whole text.
    const std::optional<Address> address = parse_address(std::string_view(text).substr(0, slash));
    std::optional<int> length;
    if (slash != std::string::npos) {
        int parsed = -1;
        const std::string digits = text.substr(slash + 1);
        // At most two digits, so std::stoi cannot overflow and 0..99 is checked against 32 below.
        if (digits.size() <= 2 && all_digits(digits)) parsed = std::stoi(digits);
        if (parsed >= 0 && parsed <= 32) length = parsed;
    } else {
        const std::optional<std::string> mask = reader.text(row + ".Subnet Mask");
        // Without a slash, a missing "Subnet Mask" means a host address of length 32; a mask
        // parse_mask rejects leaves the length unset.
        length = mask ? parse_mask(*mask) : std::optional<int>(32);
    }
    if (!address || !length) {
        reader.warn("\"" + row + "\" has no usable address (\"" + text + "\"" +
                    (slash == std::string::npos
                         ? " with mask \"" + reader.text(row + ".Subnet Mask").value_or("") + "\""
                         : "") +
                    "); the address is left out");
        return std::nullopt;
    }
    return InterfaceAddress{*address, *length};
}

bool shut(const NodeReader& reader, const std::string& row) {
    const std::optional<std::string> status = reader.text(row + ".Status");
    // A missing status counts as active, as does "Active".
    if (!status || *status == "Active") return false;
    // Only "Shutdown" shuts an interface; any other text is warned about and taken as active.
    if (*status != "Shutdown") {
        reader.warn("\"" + row + ".Status\" is \"" + *status +
                    "\", neither \"Active\" nor \"Shutdown\"; the interface is taken as active");
        return false;
    }
    return true;
}

// Lets unique_ptr destroy the list on every return path of its users.
struct ListDeleter {
    void operator()(QovT_Ll_Desc* list) const { kpl_list_destroy(list, 1); }
};

// The links on the node's physical interfaces, in row order (0 for none).
std::vector<XeqT_Obj_Handle> interface_links(XeqT_Obj_Handle node) {
    std::unique_ptr<QovT_Ll_Desc, ListDeleter> list(kpl_list_create());
    std::vector<XeqT_Obj_Handle> links;
    // A list that cannot be created, or a failed generation, gives no links, and read_interfaces
    // then leaves every interface without a segment.
    if (!list || Rule_Nt_Device_Interface_List_Generate(node, RULEC_NT_INTF_PHYSICAL, list.get()) < 0)
        return links;
    for (int i = 0; i < kpl_list_size(list.get()); ++i) {
        const auto* entry = static_cast<const RuleT_Nt_Interface*>(kpl_list_access(list.get(), i));
        // The link a row's port receives on; 0 when it has none.
        links.push_back(Rule_Nt_Port_Receive_Link_Get(Rule_Nt_Interface_Port_Get(entry)));
    }
    return links;
}

const std::string kIp = "IP Routing Parameters [0]";

// Physical rows are matched to links by position, row i to the node's i-th physical interface, so
// rows past the end of the link list or with link 0 keep their default segment.
void read_interfaces(const NodeReader& reader, Router& router, Segments& segments) {
    const std::vector<XeqT_Obj_Handle> links = interface_links(router.node);
    const std::string physical = kIp + ".Interface Information";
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
        if (static_cast<size_t>(i) < links.size() && links[static_cast<size_t>(i)] != 0)
            interface.segment = segments.of(links[static_cast<size_t>(i)]);
        // Physical interfaces are appended before loopbacks, so their indices match their rows in
        // "Interface Information".
        router.interfaces.push_back(std::move(interface));
    }
    const std::string loopbacks = kIp + ".Loopback Interfaces";
    for (int i = 0, n = reader.count(loopbacks); i < n; ++i) {
        const std::string row = row_path(loopbacks, i);
        Interface interface;
        interface.name = reader.text(row + ".Name").value_or("");
        // Loopbacks are read without secondary addresses or a segment.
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
            best = std::max(best, address.address);
            if (interface.loopback) best_loopback = std::max(best_loopback, address.address);
        }
    return best_loopback != 0 ? best_loopback : best;
}

void read_router_id(const NodeReader& reader, Router& router) {
    // The derived ID is set first so it stays when the attribute is missing, empty or "Auto
    // Assigned", and so the warning can name it.
    router.router_id = default_router_id(router);
    const std::optional<std::string> text = reader.text(kIp + ".Router ID");
    if (!text || text->empty() || *text == "Auto Assigned") return;
    if (const std::optional<Address> id = parse_address(*text))
        router.router_id = *id;
    else
        reader.warn("\"" + kIp + ".Router ID\" is \"" + *text + "\", not a dotted address; " +
                    dotted(router.router_id) + " is used");
}

void read_static_routes(const NodeReader& reader, Router& router) {
    const std::string table = kIp + ".Static Routing Table";
    for (int i = 0, n = reader.count(table); i < n; ++i) {
        // route.row is the model row even when earlier rows were left out, so warnings and rows
        // elsewhere can point back at the right row.
        const std::string row = row_path(table, i);
        const std::string destination = reader.text(row + ".Destination").value_or("");
        const std::string mask = reader.text(row + ".Subnet Mask").value_or("");
        const std::string next_hop = reader.text(row + ".Next Hop").value_or("");
        const std::optional<Address> address = parse_address(destination);
        const std::optional<int> length = parse_mask(mask);
        StaticRoute route;
        route.row = i;
        // A "Null0" next hop makes a discard route, whose next hop is stored as 0 and is not
        // parsed as an address.
        route.discard = next_hop == "Null0";
        const std::optional<Address> hop =
            route.discard ? std::optional<Address>(0) : parse_address(next_hop);
        if (!address || !length || !hop) {
            reader.warn("\"" + row + "\" (" + destination + " " + mask + " via " + next_hop +
                        ") is not a destination, mask and next hop; the route is left out");
            continue;
        }
        route.prefix = Prefix::of(*address, *length);
        route.next_hop = *hop;
        // A missing or out-of-range distance gives 1.
        route.distance = reader.integer_in(row + ".Administrative Distance", 1, 255, 1);
        router.static_routes.push_back(route);
    }
}

std::optional<uint32_t> parse_area(const std::string& text) {
    if (const std::optional<Address> dotted_area = parse_address(text)) return *dotted_area;
    // At most 10 digits, so std::stoull cannot overflow before the 32-bit check below.
    if (text.size() > 10 || !all_digits(text)) return std::nullopt;
    const unsigned long long value = std::stoull(text);
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<RedistributedProtocol> ospf_source(const std::string& text) {
    if (text == "Directly Connected") return RedistributedProtocol::Connected;
    if (text == "Static") return RedistributedProtocol::Static;
    if (text == "BGP") return RedistributedProtocol::Bgp;
    return std::nullopt;
}

void read_ospf(const NodeReader& reader, Router& router) {
    const std::string ospf = "OSPF Parameters [0]";
    // OSPF runs exactly when "OSPF Parameters [0]" exists, with process tag 1 by default.
    if (!reader.exists(ospf)) return;
    OspfConfig& config = router.ospf;
    config.enabled = true;
    config.process = reader.integer_in(ospf + ".Process Tag", 1, 65535, 1);
    const std::string interfaces = ospf + ".Interface Information";
    for (int i = 0, n = reader.count(interfaces); i < n; ++i) {
        const std::string row = row_path(interfaces, i);
        OspfInterface interface;
        interface.name = reader.text(row + ".Name").value_or("");
        interface.interface = router.interface_index(interface.name);
        // A row naming no interface of the router is warned about and skipped, so the OSPF
        // interface list can be shorter than its rows.
        if (interface.interface < 0) {
            reader.warn("\"" + row + ".Name\" is \"" + interface.name +
                        "\", which names no interface of the router; it does not run OSPF");
            continue;
        }
        // A missing area reads as the backbone, area 0.
        const std::string area = reader.text(row + ".Area").value_or("0.0.0.0");
        const std::optional<uint32_t> parsed = parse_area(area);
        if (!parsed) {
            reader.warn("\"" + row + ".Area\" is \"" + area + "\", not an area ID; interface " +
                        interface.name + " does not run OSPF");
            continue;
        }
        interface.area = *parsed;
        interface.cost = reader.integer_in(row + ".Cost", 1, 65535, 10);
        interface.passive = reader.toggle(row + ".Passive");
        config.interfaces.push_back(interface);
    }
    const std::string redistribution = ospf + ".Redistribution";
    for (int i = 0, n = reader.count(redistribution); i < n; ++i) {
        const std::string row = row_path(redistribution, i);
        const std::string protocol = reader.text(row + ".Protocol").value_or("");
        const std::optional<RedistributedProtocol> source = ospf_source(protocol);
        if (!source) {
            reader.warn(
                "\"" + row + ".Protocol\" is \"" + protocol +
                "\"; only \"Directly Connected\", \"Static\" and \"BGP\" are redistributed into OSPF");
            continue;
        }
        OspfRedistribution entry;
        entry.protocol = *source;
        entry.metric = reader.integer_in(row + ".Metric", 0, 16777214, 20);
        entry.metric_type = reader.integer_in(row + ".Metric Type", 1, 2, 2);
        // A later row for the same protocol replaces the earlier one, so each protocol appears at
        // most once with the settings of its last row.
        std::erase_if(config.redistribution,
                      [&](const OspfRedistribution& e) { return e.protocol == entry.protocol; });
        config.redistribution.push_back(entry);
    }
    // Sorting by protocol makes the order independent of the row order in the model.
    std::sort(
        config.redistribution.begin(), config.redistribution.end(),
        [](const OspfRedistribution& a, const OspfRedistribution& b) { return a.protocol < b.protocol; });
    config.default_originate = reader.toggle(ospf + ".Default Information Originate");
}

void read_bgp(const NodeReader& reader, Router& router, const RouteFileSearch& search, Warnings& warnings) {
    BgpConfig& config = router.bgp;
    // A missing AS number reads as 0, which means the router runs no BGP.
    config.as = reader.integer(kIp + ".Autonomous System Number").value_or(0);
    const std::string bgp = "BGP Parameters [0]";
    // A negative AS is warned about and then treated as 0, so it falls into the no-BGP case below.
    if (config.as < 0) {
        reader.warn("\"" + kIp + ".Autonomous System Number\" is " + std::to_string(config.as) +
                    "; the router runs no BGP");
        config.as = 0;
    }
    if (config.as == 0) {
        // Neighbour rows on a router without an AS are warned about once and none are read.
        if (reader.count(bgp + ".Neighbor Information") > 0)
            reader.warn("\"" + bgp + ".Neighbor Information\" is set but the router has no \"" + kIp +
                        ".Autonomous System Number\"; it runs no BGP");
        return;
    }
    const std::string neighbors = bgp + ".Neighbor Information";
    for (int k = 0, n = reader.count(neighbors); k < n; ++k) {
        const std::string row = row_path(neighbors, k);
        BgpNeighbor neighbor;
        neighbor.row = k;
        const std::string address = reader.text(row + ".IP Address").value_or("");
        const std::optional<Address> parsed = parse_address(address);
        const std::optional<int> remote_as = reader.integer(row + ".Remote AS");
        // A row needs both a parsed address and a positive remote AS; otherwise it is left out,
        // and the rows kept still carry their model row in neighbor.row.
        if (!parsed || !remote_as || *remote_as <= 0) {
            reader.warn("\"" + row + "\" has no usable \"IP Address\" (\"" + address +
                        "\") and \"Remote AS\"; the neighbour is left out");
            continue;
        }
        neighbor.address = *parsed;
        neighbor.remote_as = *remote_as;
        neighbor.next_hop_self = reader.toggle(row + ".Next Hop Self");
        neighbor.route_reflector_client = reader.toggle(row + ".Route Reflector Client");
        neighbor.local_preference = reader.integer(row + ".Local Preference");
        neighbor.route_file = reader.text(row + ".Route File").value_or("");
        if (!neighbor.route_file.empty()) {
            // Route files are read only on external AS nodes, with the router's own AS and name,
            // and their warnings go straight to the shared list.
            if (router.external_as)
                neighbor.announced =
                    read_route_file(neighbor.route_file, search, router.bgp.as, router.name, warnings);
            else
                reader.warn("\"" + row +
                            ".Route File\" is set on a router that is no external AS node; it is not read");
        }
        config.neighbors.push_back(std::move(neighbor));
    }
    const std::string networks = bgp + ".Networks";
    for (int i = 0, n = reader.count(networks); i < n; ++i) {
        const std::string row = row_path(networks, i);
        const std::string address = reader.text(row + ".Address").value_or("");
        const std::string mask = reader.text(row + ".Subnet Mask").value_or("");
        const std::optional<Address> parsed = parse_address(address);
        const std::optional<int> length = parse_mask(mask);
        if (!parsed || !length) {
            reader.warn("\"" + row + "\" (" + address + " " + mask +
                        ") is not a network; it is not announced");
            continue;
        }
        // Only parsable address and mask pairs are announced; the rest are warned about and
        // skipped.
        config.networks.push_back(Prefix::of(*parsed, *length));
    }
    const std::string protocols = bgp + ".Redistribution [0].Routing Protocols [0]";
    // Unlike toggle, these need the value to be exactly 1; any other value or a missing one leaves
    // redistribution off.
    config.redistribution.connected =
        reader.integer(protocols + ".Directly Connected [0].Redistribution").value_or(0) == 1;
    config.redistribution.static_routes =
        reader.integer(protocols + ".Static [0].Redistribution").value_or(0) == 1;
    config.redistribution.ospf = reader.integer(protocols + ".OSPF [0].Redistribution").value_or(0) == 1;
    // Left unset when the attribute is missing.
    config.redistribution.ospf_process = reader.integer(protocols + ".OSPF [0].Process Tag");
}

void report_unsimulated(const NodeReader& reader) {
    // Only a warning is emitted; nothing of those protocols is read.
    for (const auto& [attribute, protocol] : kNotSimulated)
        if (reader.exists(attribute))
            reader.warn(std::string("\"") + attribute + "\": " + protocol +
                        " is not simulated; its configuration is ignored");
}

} // namespace

RouteFileSearch default_route_file_search(XeqT_Model_Handle model) {
    RouteFileSearch search;
    std::unique_ptr<QovT_Ll_Desc, ListDeleter> dirs(kpl_list_create());
    // Directories from the environment's "mod_dirs" list come first, then the model's own
    // directory.
    if (dirs && kpl_env_attr_value_get(1, "mod_dirs", dirs.get()) == 1)
        for (int i = 0; i < kpl_list_size(dirs.get()); ++i)
            search.directories.emplace_back(static_cast<const char*>(kpl_list_access(dirs.get(), i)));
    const std::string path = Xeq_Host_Model_Path_Get(model);
    if (!path.empty()) {
        const std::string beside = std::filesystem::path(path).parent_path().string();
        // A model path with no directory part gives ".".
        search.directories.push_back(beside.empty() ? "." : beside);
    }
    return search;
}

// Joins links into segments with union-find: a node that has neither IP routing nor IP host
// parameters joins every link ending at it into one set, and each set then gets a number.
Segments::Segments(XeqT_Model_Handle model) {
    const int links = Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_LINK);
    // A negative link count is treated as none.
    parent_.resize(static_cast<size_t>(std::max(links, 0)));
    std::iota(parent_.begin(), parent_.end(), 0);
    std::unordered_map<XeqT_Obj_Handle, int> first_link_of_bridge;
    for (int i = 0; i < links; ++i) {
        const XeqT_Obj_Handle link = Xeq_Topo_Object_Get(model, XEQC_OBJ_LINK, i);
        index_[link] = i;
        for (int end = 0; end < 2; ++end) {
            const XeqT_Obj_Handle node = Xeq_Host_Link_End_Get(link, end);
            if (node == 0 || Xeq_Obj_Attr_Exists(node, "IP Routing Parameters") == 1 ||
                Xeq_Obj_Attr_Exists(node, "IP Host Parameters") == 1)
                continue;
            // The first link seen at such a node is remembered; each later link at the same node
            // is united with it.
            auto [at, first] = first_link_of_bridge.try_emplace(node, i);
            if (!first) unite(at->second, i);
        }
    }
    // Roots are numbered densely in link order: if links 0 and 2 meet at such a node and link 1
    // joins two routers, link 0's set gets 0, link 1 gets 1, and link 2 shares 0, giving two
    // segments.
    for (int i = 0; i < links; ++i) {
        const int root = find(i);
        if (!number_.contains(root)) number_[root] = static_cast<int>(number_.size());
    }
}

// -1 for a link not among the model's links.
int Segments::of(XeqT_Obj_Handle link) {
    auto at = index_.find(link);
    return at == index_.end() ? -1 : number_[find(at->second)];
}

int Segments::find(int i) {
    // Path halving: each step points i at its grandparent, flattening the tree, which is why
    // lookups are not const.
    while (parent_[static_cast<size_t>(i)] != i)
        i = parent_[static_cast<size_t>(i)] = parent_[static_cast<size_t>(parent_[static_cast<size_t>(i)])];
    return i;
}

// Hangs a's root under b's root; uniting two links already in one set leaves it unchanged.
void Segments::unite(int a, int b) { parent_[static_cast<size_t>(find(a))] = find(b); }

Network read_network(XeqT_Model_Handle model, const RouteFileSearch& search, Warnings& warnings) {
    Network network;
    // Segments are built before any router, since read_interfaces asks them for each interface's
    // segment.
    Segments segments(model);
    network.segment_count = segments.count();
    for (int i = 0, n = Xeq_Topo_Object_Count_Get(model, XEQC_OBJC_NODES); i < n; ++i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJC_NODES, i);
        // Nodes without "IP Routing Parameters" are not routers; a router's index is its position
        // among routers, not among nodes.
        if (Xeq_Obj_Attr_Exists(node, "IP Routing Parameters") != 1) continue;
        Router router;
        router.node = node;
        router.name = Xeq_Obj_Hname_Get(node, 0);
        router.external_as = Xeq_Obj_Attr_Exists(node, "External AS Node") == 1;
        const NodeReader reader(router, warnings);
        read_interfaces(reader, router, segments);
        read_router_id(reader, router);
        read_static_routes(reader, router);
        read_ospf(reader, router);
        read_bgp(reader, router, search, warnings);
        report_unsimulated(reader);
        network.routers.push_back(std::move(router));
    }
    // Addresses are indexed only after every router is read, so ownership and duplicate warnings
    // cover the whole network.
    network.index_addresses(warnings);
    return network;
}

} // namespace routesim
