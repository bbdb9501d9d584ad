// The model of an import: a subnet "top.<name>" holding the routers, the
// switches of the LANs and the links, and the node that turns the routing
// export on, so that "xeqhost simulate" writes the tables where the
// analysis reads them. Nodes carry no position: the host lays them out.
//
// Written as it goes (json_out.hpp): a model of a thousand routers is tens
// of megabytes, and a tree or a text of it would cost more than reading
// the configurations.
#include <algorithm>
#include <deque>
#include <unordered_set>

#include "import.hpp"
#include "json_out.hpp"

namespace routeconfigs {
namespace {

using routepolicy::Action;
using routepolicy::dotted;
using routepolicy::mask_of;

// Every action other than Permit is written as "Deny".
const char* action_text(Action action) { return action == Action::Permit ? "Permit" : "Deny"; }

// An empty list gives "", which member_if then leaves out of a route map row.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ' ';
        text += name;
    }
    return text;
}

// Communities as the model writes them: "none" for none.
std::string communities_text(const std::vector<routepolicy::Community>& communities) {
    // The qualified name calls the library's function, not this one of the same name, which would
    // recurse.
    return communities.empty() ? "none" : routepolicy::communities_text(communities);
}

// One model row per address of a loopback: the model's loopbacks hold one
// address each, so a loopback's further addresses are rows "NAME:2"...
// Calls row(name, interface, first address, count) for each row of the
// physical interfaces or of the loopbacks, in order.
template <class Row>
void for_each_model_interface(const RouterConfig& router, bool loopbacks, Row row) {
    // One pass writes either the physical interfaces or the loopbacks, in the router's interface
    // order.
    for (const InterfaceConfig& interface : router.interfaces) {
        if (interface.loopback != loopbacks) continue;
        const AddressConfig* addresses = interface.addresses.data();
        // Physical interfaces keep all their addresses in one row, the first as primary and the
        // rest as secondary, as do loopbacks with at most one address. A loopback "lo" with three
        // addresses gives the rows "lo", "lo:2" and "lo:3", one address each.
        if (!loopbacks || interface.addresses.size() <= 1) {
            row(interface.name, interface, addresses, interface.addresses.size());
            continue;
        }
        for (size_t i = 0; i < interface.addresses.size(); ++i)
            row(i == 0 ? interface.name : interface.name + ":" + std::to_string(i + 1), interface,
                addresses + i, 1);
    }
}

// A dotted address, written without a string of its own: a model holds
// hundreds of thousands.
void address_member(JsonOut& out, std::string_view name, Address address) {
    out.member(name, routepolicy::DottedAddress(address).view());
}

void address_members(JsonOut& out, const AddressConfig& address) {
    address_member(out, "Address", address.address);
    address_member(out, "Subnet Mask", mask_of(address.length));
}

void interface_row(JsonOut& out, const std::string& name, const InterfaceConfig& config,
                   const AddressConfig* addresses, size_t count) {
    out.open_object();
    out.member("Name", name);
    // An interface without an address still gets a row, with "Unassigned" as its address.
    if (count == 0) {
        out.member("Address", "Unassigned");
    } else {
        address_members(out, addresses[0]);
        if (count > 1) {
            out.key("Secondary Address Information");
            out.open_array();
            for (size_t i = 1; i < count; ++i) {
                out.open_object();
                address_members(out, addresses[i]);
                out.close_object();
            }
            out.close_array();
        }
    }
    // "Status" appears only for an interface that is shut down.
    if (config.shutdown) out.member("Status", "Shutdown");
    out.member_if("Description", config.description);
    out.close_object();
}

bool has_loopback(const RouterConfig& router) {
    return std::any_of(router.interfaces.begin(), router.interfaces.end(),
                       [](const InterfaceConfig& i) { return i.loopback; });
}

// The BGP router ID comes first, then OSPF's, then the router's own. With none of them, ip_routing
// writes no "Router ID".
std::optional<Address> chosen_router_id(const RouterConfig& router) {
    if (router.bgp.router_id) return router.bgp.router_id;
    if (router.ospf.router_id) return router.ospf.router_id;
    return router.router_id;
}

void static_route_row(JsonOut& out, const StaticRouteConfig& route) {
    out.open_object();
    address_member(out, "Destination", route.prefix.address);
    address_member(out, "Subnet Mask", mask_of(route.prefix.length));
    // Only discard routes go to Null0; any other route is expected to carry a next hop, which is
    // dereferenced here.
    if (route.discard)
        out.member("Next Hop", "Null0");
    else
        address_member(out, "Next Hop", *route.next_hop);
    // A distance of 1 is left out; any other distance is written.
    if (route.distance != 1) out.member("Administrative Distance", route.distance);
    out.close_object();
}

// The parameters are one object inside a one-element array, the shape every compound of the model
// has here.
void ip_routing(JsonOut& out, const RouterConfig& router) {
    out.key("IP Routing Parameters");
    out.open_array();
    out.open_object();
    if (const auto id = chosen_router_id(router)) address_member(out, "Router ID", *id);
    if (router.bgp.as != 0) out.member("Autonomous System Number", router.bgp.as);
    const auto row = [&](const std::string& name, const InterfaceConfig& config,
                         const AddressConfig* addresses,
                         size_t count) { interface_row(out, name, config, addresses, count); };
    out.key("Interface Information");
    out.open_array();
    // "Interface Information" is always written, even as an empty array; "Loopback Interfaces" is
    // written only when the router has a loopback.
    for_each_model_interface(router, false, row);
    out.close_array();
    if (has_loopback(router)) {
        out.key("Loopback Interfaces");
        out.open_array();
        for_each_model_interface(router, true, row);
        out.close_array();
    }
    if (!router.static_routes.empty()) {
        out.key("Static Routing Table");
        out.open_array();
        for (const StaticRouteConfig& route : router.static_routes) static_route_row(out, route);
        out.close_array();
    }
    out.close_object();
    out.close_array();
}

// The area of an address: the interface's own, else the most specific
// network statement holding it; none when OSPF does not run there.
std::optional<uint32_t> ospf_area(const OspfConfig& ospf, const InterfaceConfig& interface,
                                  const AddressConfig& address) {
    if (interface.ospf_area) return interface.ospf_area;
    std::optional<uint32_t> area;
    int longest = -1;
    for (const OspfNetwork& network : ospf.networks)
        if (network.prefix.contains(address.address) && network.prefix.length > longest) {
            area = network.area;
            longest = network.prefix.length;
        }
    return area;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Passive set on the interface, or the interface in the passive list, wins. Otherwise the router's
// passive default holds unless the interface is in the not-passive list.
bool ospf_passive(const OspfConfig& ospf, const InterfaceConfig& interface) {
    if (interface.ospf_passive || listed(ospf.passive, interface.name)) return true;
    return ospf.passive_default && !listed(ospf.not_passive, interface.name);
}

// A row into OSPF names its protocol. A row into BGP is already keyed by its protocol in
// bgp_redistribution, so it carries "Redistribution": 1 and may add the OSPF process tag.
void redistribution_row(JsonOut& out, const Redistribution& entry, bool into_ospf) {
    out.open_object();
    if (into_ospf)
        out.member("Protocol", entry.protocol);
    else
        out.member("Redistribution", 1);
    if (!into_ospf && entry.ospf_process) out.member("Process Tag", *entry.ospf_process);
    if (entry.metric) out.member("Metric", *entry.metric);
    if (entry.metric_type) out.member("Metric Type", *entry.metric_type);
    out.member_if("Route Map", entry.route_map);
    out.close_object();
}

// Physical interfaces come before loopbacks. Only rows with an address and an area are written,
// and the area comes from the row's first address, so each "lo:N" row is placed by its own
// address.
void ospf_interfaces(JsonOut& out, const RouterConfig& router) {
    const OspfConfig& ospf = router.ospf;
    out.key("Interface Information");
    out.open_array();
    for (const bool loopbacks : {false, true})
        for_each_model_interface(router, loopbacks,
                                 [&](const std::string& name, const InterfaceConfig& config,
                                     const AddressConfig* addresses, size_t count) {
                                     if (count == 0) return;
                                     const auto area = ospf_area(ospf, config, addresses[0]);
                                     if (!area) return;
                                     out.open_object();
                                     out.member("Name", name);
                                     // The area number is written in dotted form, as an address.
                                     address_member(out, "Area", *area);
                                     if (config.ospf_cost) out.member("Cost", *config.ospf_cost);
                                     if (ospf_passive(ospf, config)) out.member_toggle("Passive", true);
                                     out.close_object();
                                 });
    out.close_array();
}

const char* area_type_text(OspfAreaType type) {
    switch (type) {
    case OspfAreaType::Stub:
        return "Stub";
    case OspfAreaType::TotallyStubby:
        return "Totally Stubby";
    case OspfAreaType::Nssa:
        return "NSSA";
    case OspfAreaType::TotallyNssa:
        return "Totally NSSA";
    }
    // Only a value outside the four types reaches this line, and it gives an empty type.
    return "";
}

void ospf_parameters(JsonOut& out, const RouterConfig& router) {
    const OspfConfig& ospf = router.ospf;
    // Without OSPF enabled, the router has no "OSPF Parameters" at all.
    if (!ospf.enabled) return;
    out.key("OSPF Parameters");
    out.open_array();
    out.open_object();
    out.member("Process Tag", ospf.process);
    if (ospf.router_id) address_member(out, "Router ID", *ospf.router_id);
    ospf_interfaces(out, router);
    if (!ospf.areas.empty()) {
        out.key("Area Information");
        out.open_array();
        for (const OspfArea& area : ospf.areas) {
            out.open_object();
            address_member(out, "Area", area.area);
            out.member("Type", area_type_text(area.type));
            out.close_object();
        }
        out.close_array();
    }
    if (!ospf.redistribution.empty()) {
        out.key("Redistribution");
        out.open_array();
        for (const Redistribution& entry : ospf.redistribution) redistribution_row(out, entry, true);
        out.close_array();
    }
    if (ospf.default_originate) {
        out.member_toggle("Default Information Originate", true);
        // Written either way, so that the model says which of the two the
        // router does; without `always` it waits for a default route.
        out.member_toggle("Default Information Requires Default Route", !ospf.default_always);
        // The metric, metric type and route map are written only when set, and only when the
        // router originates a default route.
        if (ospf.default_metric) out.member("Default Information Metric", *ospf.default_metric);
        if (ospf.default_metric_type)
            out.member("Default Information Metric Type", *ospf.default_metric_type);
        out.member_if("Default Information Route Map", ospf.default_route_map);
    }
    out.close_object();
    out.close_array();
}

// The remote AS is always written. Unset optional flags count as false, and flags are written only
// when true.
void neighbor_row(JsonOut& out, const BgpNeighbor& neighbor) {
    const NeighborSettings& s = neighbor.settings;
    out.open_object();
    address_member(out, "IP Address", neighbor.address);
    out.member("Remote AS", s.remote_as);
    out.member_if("Peer Group", neighbor.peer_group);
    out.member_if("Description", s.description);
    out.member_if("Update Source", s.update_source);
    if (s.next_hop_self.value_or(false)) out.member_toggle("Next Hop Self", true);
    if (s.route_reflector_client.value_or(false)) out.member_toggle("Route Reflector Client", true);
    if (s.weight) out.member("Weight", *s.weight);
    out.member_if("Route Map In", s.route_map_in);
    out.member_if("Route Map Out", s.route_map_out);
    out.member_if("Prefix List In", s.prefix_list_in);
    out.member_if("Prefix List Out", s.prefix_list_out);
    out.member_if("Filter List In", s.filter_list_in);
    out.member_if("Filter List Out", s.filter_list_out);
    if (s.default_originate.value_or(false)) out.member_toggle("Default Originate", true);
    out.member_if("Default Originate Route Map", s.default_originate_route_map);
    if (s.shutdown.value_or(false)) out.member_toggle("Shutdown", true);
    out.close_object();
}

void bgp_redistribution(JsonOut& out, const BgpConfig& bgp) {
    out.key("Redistribution");
    out.open_array();
    out.open_object();
    out.key("Routing Protocols");
    out.open_array();
    // All the protocols sit as members of one object, inside one-element arrays.
    out.open_object();
    // Protocols are written in this fixed order, whatever the configuration's order; entries whose
    // protocol text is none of the three are not written.
    for (const char* protocol : {"OSPF", "Static", "Directly Connected"})
        for (const Redistribution& entry : bgp.redistribution)
            if (entry.protocol == protocol) {
                out.key(protocol);
                out.open_array();
                redistribution_row(out, entry, false);
                out.close_array();
            }
    out.close_object();
    out.close_array();
    out.close_object();
    out.close_array();
}

void bgp_parameters(JsonOut& out, const RouterConfig& router) {
    const BgpConfig& bgp = router.bgp;
    // An AS of 0 means no BGP, so the router gets no "BGP Parameters".
    if (bgp.as == 0) return;
    out.key("BGP Parameters");
    out.open_array();
    out.open_object();
    if (bgp.router_id) address_member(out, "Router ID", *bgp.router_id);
    if (bgp.default_local_preference) out.member("Default Local Preference", *bgp.default_local_preference);
    // "eBGP Requires Policy" is always written; "Network Import Check" is written only when it is
    // off.
    out.member_toggle("eBGP Requires Policy", bgp.ebgp_requires_policy);
    if (!bgp.network_import_check) out.member_toggle("Network Import Check", false);
    out.key("Neighbor Information");
    out.open_array();
    // "Neighbor Information" is written even when there are no neighbors.
    for (const BgpNeighbor& neighbor : bgp.neighbors) neighbor_row(out, neighbor);
    out.close_array();
    if (!bgp.networks.empty()) {
        out.key("Networks");
        out.open_array();
        for (const BgpNetwork& network : bgp.networks) {
            out.open_object();
            address_member(out, "Address", network.prefix.address);
            address_member(out, "Subnet Mask", mask_of(network.prefix.length));
            out.member_if("Route Map", network.route_map);
            out.close_object();
        }
        out.close_array();
    }
    if (!bgp.redistribution.empty()) bgp_redistribution(out, bgp);
    out.close_object();
    out.close_array();
}

// A compound of named lists, each row its "Name" and its "Entries"; none
// when there are no lists.
template <class Entry, class Row>
void lists(JsonOut& out, const char* compound, const std::map<std::string, std::vector<Entry>>& all,
           Row row) {
    // The std::map gives lists in ascending name order, which keeps the output the same for the
    // same import.
    if (all.empty()) return;
    out.key(compound);
    out.open_array();
    for (const auto& [name, entries] : all) {
        out.open_object();
        out.member("Name", name);
        out.key("Entries");
        out.open_array();
        for (const Entry& entry : entries) {
            out.open_object();
            row(entry);
            out.close_object();
        }
        out.close_array();
        out.close_object();
    }
    out.close_array();
}

void route_map_members(JsonOut& out, const routepolicy::RouteMapEntry& e) {
    out.member("Sequence", e.sequence);
    out.member("Action", action_text(e.action));
    out.member_if("Match Prefix Lists", joined(e.match_prefix_lists));
    out.member_if("Match AS Path Lists", joined(e.match_as_paths));
    out.member_if("Match Community Lists", joined(e.match_communities));
    if (e.match_communities_any) out.member_toggle("Match Community Any", true);
    if (e.set_local_preference) out.member("Set Local Preference", *e.set_local_preference);
    if (e.set_metric) out.member("Set Metric", *e.set_metric);
    if (e.set_weight) out.member("Set Weight", *e.set_weight);
    if (!e.set_as_path_prepend.empty())
        out.member("Set AS Path Prepend", routepolicy::as_path_text(e.set_as_path_prepend));
    if (e.set_community) {
        out.member("Set Community", communities_text(*e.set_community));
        if (e.set_community_additive) out.member_toggle("Set Community Additive", true);
    }
}

void routing_policy(JsonOut& out, const routepolicy::Policy& policy) {
    // When all four kinds are empty the whole compound is left out; otherwise lists() drops each
    // kind that is empty.
    if (policy.prefix_lists().empty() && policy.as_path_lists().empty() && policy.community_lists().empty() &&
        policy.route_maps().empty())
        return;
    out.key("Routing Policy");
    out.open_array();
    out.open_object();
    lists(out, "Prefix Lists", policy.prefix_lists(), [&](const routepolicy::PrefixListEntry& e) {
        out.member("Sequence", e.sequence);
        out.member("Action", action_text(e.action));
        out.member("Prefix", routepolicy::to_string(e.prefix));
        if (e.ge) out.member("Minimum Length", *e.ge);
        if (e.le) out.member("Maximum Length", *e.le);
    });
    lists(out, "AS Path Lists", policy.as_path_lists(), [&](const routepolicy::AsPathEntry& e) {
        out.member("Sequence", e.sequence());
        out.member("Action", action_text(e.action()));
        out.member("Regular Expression", e.expression());
    });
    lists(out, "Community Lists", policy.community_lists(), [&](const routepolicy::CommunityListEntry& e) {
        out.member("Sequence", e.sequence);
        out.member("Action", action_text(e.action));
        // An entry holds either a regular expression or a list of communities, and the expression
        // wins when both are there.
        if (e.expression)
            out.member("Regular Expression", e.expression->text());
        else
            out.member("Communities", communities_text(e.communities));
    });
    lists(out, "Route Maps", policy.route_maps(),
          [&](const routepolicy::RouteMapEntry& e) { route_map_members(out, e); });
    out.close_object();
    out.close_array();
}

// Attributes are written in a fixed order: model, IP routing, OSPF, BGP, then policy.
void router_node(JsonOut& out, const std::string& name, const RouterConfig& router) {
    out.open_object();
    out.member("name", name);
    out.member("type", "node");
    out.key("attributes");
    out.open_object();
    out.member("model", "ip_router");
    ip_routing(out, router);
    ospf_parameters(out, router);
    bgp_parameters(out, router);
    routing_policy(out, router.policy);
    out.close_object();
    out.close_object();
}

// The name of a LAN's switch: its subnet where it was inferred, else its
// number.
std::string switch_name(const Segment& segment, size_t number) {
    if (!segment.subnet) return "lan" + std::to_string(number);
    std::string name =
        "lan_" + dotted(segment.subnet->address) + "_" + std::to_string(segment.subnet->length);
    // Dots are replaced because a dot separates the levels of a node name such as
    // "top.<name>.<router>".
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// A name not yet taken among the model's objects.
std::string unique(std::unordered_set<std::string>& taken, const std::string& wanted) {
    std::string name = wanted;
    // The suffix always goes on the wanted name, not the last try: "r1-r2" taken gives "r1-r2_2",
    // then "r1-r2_3".
    for (int n = 2; taken.contains(name); ++n) name = wanted + "_" + std::to_string(n);
    taken.insert(name);
    return name;
}

struct LinkEnd {
    const std::string* node;
    std::string interface;
};

struct Link {
    std::string name;
    LinkEnd a, b;
};

void switch_node(JsonOut& out, const std::string& name) {
    out.open_object();
    out.member("name", name);
    out.member("type", "node");
    out.key("attributes");
    out.open_object();
    out.member("model", "ethernet_switch");
    out.close_object();
    out.close_object();
}

void link_object(JsonOut& out, const Link& link) {
    out.open_object();
    out.member("name", link.name);
    out.member("type", "link");
    out.key("ends");
    out.open_array();
    for (const LinkEnd* end : {&link.a, &link.b}) {
        out.open_object();
        out.member("node", *end->node);
        out.member("interface", end->interface);
        out.close_object();
    }
    out.close_array();
    out.close_object();
}

// The switches as they are named, then the links: names are given in the
// segments' order, a switch's before its links', so that they are the same
// whatever the model's order.
void segments(JsonOut& out, const Import& import, const std::string& top,
              const std::vector<std::string>& nodes, std::unordered_set<std::string>& taken) {
    std::vector<Link> links;
    // A deque keeps its elements in place as more are pushed, so the &lan pointers held by earlier
    // links stay valid; a vector could move them.
    std::deque<std::string> switches; // the links point at their names
    // LANs are numbered from 1, counting only segments with more than two ends.
    size_t lans = 0;
    for (const Segment& segment : import.segments) {
        // Two ends make one direct link named "<a>-<b>" after the two routers, with no switch.
        if (segment.ends.size() == 2) {
            const InterfaceRef& a = segment.ends[0];
            const InterfaceRef& b = segment.ends[1];
            links.push_back({top + "." + unique(taken, import.names[a.router] + "-" + import.names[b.router]),
                             {&nodes[a.router], a.interface},
                             {&nodes[b.router], b.interface}});
            continue;
        }
        // Each switch is written at once while its links are held back until after the loop, so
        // every switch comes before every link.
        switches.push_back(top + "." + unique(taken, switch_name(segment, ++lans)));
        const std::string& lan = switches.back();
        switch_node(out, lan);
        for (size_t port = 0; port < segment.ends.size(); ++port) {
            const InterfaceRef& end = segment.ends[port];
            // The "top.<name>." prefix is stripped to name the link after the switch's own name.
            // Ports are numbered from 1 in the segment's end order.
            links.push_back(
                {top + "." + unique(taken, lan.substr(top.size() + 1) + "-" + import.names[end.router]),
                 {&lan, "port" + std::to_string(port + 1)},
                 {&nodes[end.router], end.interface}});
        }
    }
    for (const Link& link : links) link_object(out, link);
}

void model(JsonOut& out, const Import& import) {
    const std::string top = "top." + import.name;
    out.open_object();
    out.member("format", "xeq-model");
    out.member("version", 1);
    out.member("name", import.name);
    out.key("objects");
    out.open_array();
    out.open_object();
    out.member("name", top);
    out.member("type", "subnet");
    out.close_object();
    out.open_object();
    // This fixed node sits beside the subnet, not inside it, and its name is not entered in taken.
    out.member("name", "top.Config_Reachability_Analysis");
    out.member("type", "node");
    out.key("attributes");
    out.open_object();
    out.member("model", "Reachability_Info_Config");
    out.member("Reachability Info Export", 1);
    out.close_object();
    out.close_object();
    std::unordered_set<std::string> taken;
    std::vector<std::string> nodes;
    nodes.reserve(import.routers.size());
    // Router names are made unique in router order, so two routers called "r1" become "r1" and
    // "r1_2". The same taken set then keeps switch and link names apart from them.
    for (size_t i = 0; i < import.routers.size(); ++i) {
        nodes.push_back(top + "." + unique(taken, import.names[i]));
        router_node(out, nodes.back(), import.routers[i]);
    }
    segments(out, import, top, nodes, taken);
    out.close_array();
    out.close_object();
}

} // namespace

void write_model(const Import& import, std::ostream& out) {
    {
        JsonOut json(out);
        model(json, import);
    }
    out << '\n';
}

} // namespace routeconfigs
