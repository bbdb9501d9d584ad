/*
 * Turns a model's host nodes into Host records and picks the router each host sends through.
 * read_hosts takes every node that has "IP Host Parameters" but no "IP Routing Parameters". For
 * each, it reads the first interface's address and mask, the optional default gateway, and the
 * layer-2 segment of the node's first link. A problem is recorded in Host::fault instead of
 * stopping the read. gateway_of later turns any fault into a GatewayError. Without a fault, it
 * checks the given gateway, or else searches the network's routers for the single one with an
 * address in the host's subnet.
 */
#include "hosts.hpp"

#include <map>

#include "xeq_host.h"

namespace forwarding {
namespace {

using routesim::Address;
using routesim::InterfaceAddress;

constexpr char kHostGroup[] = "IP Host Parameters";
constexpr char kInterface[] = "IP Host Parameters [0].Interface Information [0]";
constexpr char kDefaultGateway[] = "IP Host Parameters [0].Default Gateway";

std::optional<std::string> text_of(XeqT_Obj_Handle node, const std::string& path) {
    char buffer[XEQC_ATTR_TEXT_SIZE];
    // Only a return of 1 counts as success; any other result reads as an absent attribute. The
    // text is copied out of the fixed-size buffer.
    if (Xeq_Obj_Attr_Get(node, path.c_str(), buffer) != 1) return std::nullopt;
    return std::string(buffer);
}

// Texts a model uses for an interface without an address.
bool unaddressed(const std::string& text) {
    return text.empty() || text == "Unassigned" || text == "Auto Assigned";
}

void read_address(XeqT_Obj_Handle node, Host& host) {
    // A missing attribute becomes the empty string, which unaddressed() treats like "Unassigned".
    const std::string text = text_of(node, std::string(kInterface) + ".Address").value_or("");
    if (unaddressed(text)) {
        host.fault = "it has no address (\"" + std::string(kInterface) + ".Address\")";
        return;
    }
    const std::optional<routesim::AddressWithLength> parsed = routesim::parse_address_with_length(text);
    // The length comes from the address text when it has a "/n" suffix. Otherwise the separate
    // Subnet Mask is read. If that attribute is absent, the host gets 32. If the mask is present
    // but parse_mask gives no length, the fault below is set.
    std::optional<int> length = parsed ? parsed->length : std::nullopt;
    if (parsed && !length) {
        const std::optional<std::string> mask = text_of(node, std::string(kInterface) + ".Subnet Mask");
        length = mask ? routesim::parse_mask(*mask) : std::optional<int>(32);
    }
    if (!parsed || !length) {
        host.fault = "its address \"" + text + "\" with its mask is not usable";
        return;
    }
    // The address is set only when both the address and the length parsed, so a host with an
    // address never carries an address fault.
    host.address = InterfaceAddress{parsed->address, *length};
}

void read_default_gateway(XeqT_Obj_Handle node, Host& host) {
    const std::optional<std::string> text = text_of(node, kDefaultGateway);
    // An absent or empty gateway means none was given, which is not a fault.
    if (!text || text->empty()) return;
    // If parsing fails, default_gateway stays empty and the fault keeps the raw text; the
    // fixture's "10.2.0" shows this.
    host.default_gateway = routesim::parse_address(*text);
    if (!host.default_gateway)
        host.fault = "its \"" + std::string(kDefaultGateway) + "\" \"" + *text + "\" is not a dotted address";
}

// Each node's first link, in link order.
std::map<XeqT_Obj_Handle, XeqT_Obj_Handle> first_links(XeqT_Model_Handle model) {
    std::map<XeqT_Obj_Handle, XeqT_Obj_Handle> links;
    for (int i = 0, n = Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_LINK); i < n; ++i) {
        const XeqT_Obj_Handle link = Xeq_Topo_Object_Get(model, XEQC_OBJ_LINK, i);
        // try_emplace keeps the first link seen for each end node, so a node on several links is
        // tied to its lowest-indexed link.
        for (int end = 0; end < 2; ++end) links.try_emplace(Xeq_Host_Link_End_Get(link, end), link);
    }
    return links;
}

std::string address_text(const InterfaceAddress& address) {
    return routesim::dotted(address.address) + "/" + std::to_string(address.length);
}

std::string gateway_attribute() { return "give its \"" + std::string(kDefaultGateway) + "\""; }

} // namespace

std::vector<Host> read_hosts(XeqT_Model_Handle model) {
    std::vector<Host> hosts;
    routesim::Segments segments(model);
    const std::map<XeqT_Obj_Handle, XeqT_Obj_Handle> links = first_links(model);
    for (int i = 0, n = Xeq_Topo_Object_Count_Get(model, XEQC_OBJC_NODES); i < n; ++i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJC_NODES, i);
        // Nodes with routing parameters are routers and are skipped even when they also have host
        // parameters.
        if (Xeq_Obj_Attr_Exists(node, kHostGroup) != 1 ||
            Xeq_Obj_Attr_Exists(node, "IP Routing Parameters") == 1)
            continue;
        // The host is appended before it is read, so hosts with faults are still returned, in
        // model order.
        Host& host = hosts.emplace_back();
        host.name = Xeq_Obj_Hname_Get(node, 0);
        read_address(node, host);
        read_default_gateway(node, host);
        // A node with no link keeps segment -1, which makes gateway_of search every non-loopback
        // interface.
        if (const auto link = links.find(node); link != links.end()) host.segment = segments.of(link->second);
    }
    return hosts;
}

std::variant<Gateway, GatewayError> gateway_of(const Host& host, const routesim::Network& network) {
    // A missing address always comes with a fault, so its text is the reason.
    if (!host.address) return GatewayError{host.fault};
    // A bad default gateway leaves the address set, so this check catches that case too.
    if (!host.fault.empty()) return GatewayError{host.fault};
    const routesim::Prefix subnet = host.address->subnet();
    if (host.default_gateway) {
        const Address gateway = *host.default_gateway;
        if (!subnet.contains(gateway))
            return GatewayError{"its default gateway " + routesim::dotted(gateway) +
                                " is not in its subnet " + routesim::to_string(subnet)};
        // A negative owner means no router's interface holds the address.
        const int router = network.owner_of(gateway);
        if (router < 0)
            return GatewayError{"no router holds its default gateway " + routesim::dotted(gateway)};
        return Gateway{router, gateway};
    }
    // A host drawn without links can only be placed by its subnet.
    const bool linked = host.segment >= 0;
    std::vector<std::pair<int, InterfaceAddress>> candidates;
    for (size_t r = 0; r < network.routers.size(); ++r)
        for (const routesim::Interface& interface : network.routers[r].interfaces) {
            if (linked ? interface.segment != host.segment : interface.loopback) continue;
            // The host's own address is excluded. Routers are scanned in order, so comparing with
            // the last candidate is enough to keep one entry per router: the first of its
            // addresses in the subnet.
            for (const InterfaceAddress& own : interface.addresses())
                if (subnet.contains(own.address) && own.address != host.address->address &&
                    (candidates.empty() || candidates.back().first != static_cast<int>(r)))
                    candidates.emplace_back(static_cast<int>(r), own);
        }
    // Only exactly one candidate router gives a gateway. Zero or several lead to an error that
    // asks for an explicit default gateway.
    if (candidates.size() == 1) return Gateway{candidates[0].first, candidates[0].second.address};
    const std::string where = linked ? " on its link" : "";
    if (candidates.empty())
        return GatewayError{"no router" + where + " has an address in its subnet " +
                            routesim::to_string(subnet) + "; " + gateway_attribute()};
    std::string which;
    for (const auto& [router, address] : candidates)
        which += (which.empty() ? "" : ", ") + network.routers[static_cast<size_t>(router)].name + " (" +
                 address_text(address) + ")";
    return GatewayError{"several routers" + where + " are in its subnet: " + which + "; " +
                        gateway_attribute()};
}

} // namespace forwarding
