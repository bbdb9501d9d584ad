// The model of an import: a subnet "top.<name>" holding the routers, the
// switches of the LANs and the links, and the node that turns the routing
// export on, so that "xeqhost simulate" writes the tables where the
// analysis reads them. Nodes carry no position: the host lays them out.
#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "import.hpp"

namespace routeconfigs {
namespace {

using Json = nlohmann::ordered_json;
using routepolicy::Action;

std::string action_text(Action action) { return action == Action::Permit ? "Permit" : "Deny"; }

std::string area_text(uint32_t area) { return routepolicy::dotted(area); }

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

std::string communities_text(const std::vector<routepolicy::Community>& communities) {
    if (communities.empty()) return "none";
    std::string text;
    for (const routepolicy::Community c : communities) text += (text.empty() ? "" : " ") + routepolicy::community_text(c);
    return text;
}

void set_text(Json& row, const char* name, const std::string& text) {
    if (!text.empty()) row[name] = text;
}

// A compound of one row. Built by moving: an initializer list would copy
// the row (and a model of a thousand routers many times over).
Json one_row(Json&& row) {
    Json rows = Json::array();
    rows.push_back(std::move(row));
    return rows;
}

// One model row per address of a loopback: the model's loopbacks hold one
// address each, so a loopback's further addresses are rows "NAME:2"...
struct ModelInterface {
    std::string row_name;
    const InterfaceConfig* config = nullptr;
    std::vector<AddressConfig> addresses; // physical: primary and secondaries; loopback: one
};

std::vector<ModelInterface> model_interfaces(const RouterConfig& router, bool loopbacks) {
    std::vector<ModelInterface> rows;
    for (const InterfaceConfig& interface : router.interfaces) {
        if (interface.loopback != loopbacks) continue;
        if (!loopbacks || interface.addresses.size() <= 1) {
            rows.push_back({interface.name, &interface, interface.addresses});
            continue;
        }
        for (size_t i = 0; i < interface.addresses.size(); ++i)
            rows.push_back({i == 0 ? interface.name : interface.name + ":" + std::to_string(i + 1), &interface,
                            {interface.addresses[i]}});
    }
    return rows;
}

Json address_row(const AddressConfig& address) {
    return Json{{"Address", routepolicy::dotted(address.address)},
                {"Subnet Mask", routepolicy::dotted(routepolicy::mask_of(address.length))}};
}

Json interface_row(const ModelInterface& row) {
    Json json{{"Name", row.row_name}};
    if (row.addresses.empty()) {
        json["Address"] = "Unassigned";
    } else {
        json.update(address_row(row.addresses.front()));
        if (row.addresses.size() > 1) {
            Json secondaries = Json::array();
            for (size_t i = 1; i < row.addresses.size(); ++i) secondaries.push_back(address_row(row.addresses[i]));
            json["Secondary Address Information"] = secondaries;
        }
    }
    if (row.config->shutdown) json["Status"] = "Shutdown";
    set_text(json, "Description", row.config->description);
    return json;
}

std::optional<Address> chosen_router_id(const RouterConfig& router) {
    if (router.bgp.router_id) return router.bgp.router_id;
    if (router.ospf.router_id) return router.ospf.router_id;
    return router.router_id;
}

Json ip_routing(const RouterConfig& router) {
    Json ip = Json::object();
    if (const auto id = chosen_router_id(router)) ip["Router ID"] = routepolicy::dotted(*id);
    if (router.bgp.as != 0) ip["Autonomous System Number"] = router.bgp.as;
    Json physical = Json::array(), loopbacks = Json::array();
    for (const ModelInterface& row : model_interfaces(router, false)) physical.push_back(interface_row(row));
    for (const ModelInterface& row : model_interfaces(router, true)) loopbacks.push_back(interface_row(row));
    ip["Interface Information"] = physical;
    if (!loopbacks.empty()) ip["Loopback Interfaces"] = loopbacks;
    if (!router.static_routes.empty()) {
        Json routes = Json::array();
        for (const StaticRouteConfig& route : router.static_routes) {
            Json row{{"Destination", routepolicy::dotted(route.prefix.address)},
                     {"Subnet Mask", routepolicy::dotted(routepolicy::mask_of(route.prefix.length))},
                     {"Next Hop", route.discard ? std::string("Null0") : routepolicy::dotted(*route.next_hop)}};
            if (route.distance != 1) row["Administrative Distance"] = route.distance;
            routes.push_back(row);
        }
        ip["Static Routing Table"] = routes;
    }
    return one_row(std::move(ip));
}

// The area of an address: the interface's own, else the most specific
// network statement holding it; none when OSPF does not run there.
std::optional<uint32_t> ospf_area(const OspfConfig& ospf, const InterfaceConfig& interface, const AddressConfig& address) {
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

bool ospf_passive(const OspfConfig& ospf, const InterfaceConfig& interface) {
    if (interface.ospf_passive || listed(ospf.passive, interface.name)) return true;
    return ospf.passive_default && !listed(ospf.not_passive, interface.name);
}

Json redistribution_row(const Redistribution& entry, bool into_ospf) {
    Json row = into_ospf ? Json{{"Protocol", entry.protocol}} : Json{{"Redistribution", 1}};
    if (!into_ospf && entry.ospf_process) row["Process Tag"] = *entry.ospf_process;
    if (entry.metric) row["Metric"] = *entry.metric;
    if (entry.metric_type) row["Metric Type"] = *entry.metric_type;
    set_text(row, "Route Map", entry.route_map);
    return row;
}

std::optional<Json> ospf_parameters(const RouterConfig& router) {
    const OspfConfig& ospf = router.ospf;
    if (!ospf.enabled) return std::nullopt;
    Json json{{"Process Tag", ospf.process}};
    if (ospf.router_id) json["Router ID"] = routepolicy::dotted(*ospf.router_id);
    Json interfaces = Json::array();
    for (const bool loopbacks : {false, true})
        for (const ModelInterface& row : model_interfaces(router, loopbacks)) {
            if (row.addresses.empty()) continue;
            const auto area = ospf_area(ospf, *row.config, row.addresses.front());
            if (!area) continue;
            Json entry{{"Name", row.row_name}, {"Area", area_text(*area)}};
            if (row.config->ospf_cost) entry["Cost"] = *row.config->ospf_cost;
            if (ospf_passive(ospf, *row.config)) entry["Passive"] = true;
            interfaces.push_back(entry);
        }
    json["Interface Information"] = std::move(interfaces);
    Json redistribution = Json::array();
    for (const Redistribution& entry : ospf.redistribution) redistribution.push_back(redistribution_row(entry, true));
    if (!redistribution.empty()) json["Redistribution"] = std::move(redistribution);
    if (ospf.default_originate) {
        json["Default Information Originate"] = true;
        // Written either way: a model without it keeps the default
        // unconditional, which only "always" is in the router.
        json["Default Information Always"] = ospf.default_always;
        if (ospf.default_metric) json["Default Information Metric"] = *ospf.default_metric;
        if (ospf.default_metric_type) json["Default Information Metric Type"] = *ospf.default_metric_type;
        set_text(json, "Default Information Route Map", ospf.default_route_map);
    }
    return one_row(std::move(json));
}

Json neighbor_row(const BgpNeighbor& neighbor) {
    const NeighborSettings& s = neighbor.settings;
    Json row{{"IP Address", routepolicy::dotted(neighbor.address)}, {"Remote AS", s.remote_as}};
    set_text(row, "Peer Group", neighbor.peer_group);
    set_text(row, "Description", s.description);
    set_text(row, "Update Source", s.update_source);
    if (s.next_hop_self.value_or(false)) row["Next Hop Self"] = true;
    if (s.route_reflector_client.value_or(false)) row["Route Reflector Client"] = true;
    if (s.weight) row["Weight"] = *s.weight;
    set_text(row, "Route Map In", s.route_map_in);
    set_text(row, "Route Map Out", s.route_map_out);
    set_text(row, "Prefix List In", s.prefix_list_in);
    set_text(row, "Prefix List Out", s.prefix_list_out);
    if (s.default_originate.value_or(false)) row["Default Originate"] = true;
    set_text(row, "Default Originate Route Map", s.default_originate_route_map);
    return row;
}

std::optional<Json> bgp_parameters(const RouterConfig& router) {
    const BgpConfig& bgp = router.bgp;
    if (bgp.as == 0) return std::nullopt;
    Json json = Json::object();
    if (bgp.router_id) json["Router ID"] = routepolicy::dotted(*bgp.router_id);
    if (bgp.default_local_preference) json["Default Local Preference"] = *bgp.default_local_preference;
    json["eBGP Requires Policy"] = bgp.ebgp_requires_policy;
    if (!bgp.network_import_check) json["Network Import Check"] = false;
    Json neighbors = Json::array();
    for (const BgpNeighbor& neighbor : bgp.neighbors) neighbors.push_back(neighbor_row(neighbor));
    json["Neighbor Information"] = std::move(neighbors);
    if (!bgp.networks.empty()) {
        Json networks = Json::array();
        for (const BgpNetwork& network : bgp.networks) {
            Json row{{"Address", routepolicy::dotted(network.prefix.address)},
                     {"Subnet Mask", routepolicy::dotted(routepolicy::mask_of(network.prefix.length))}};
            set_text(row, "Route Map", network.route_map);
            networks.push_back(row);
        }
        json["Networks"] = std::move(networks);
    }
    if (!bgp.redistribution.empty()) {
        Json protocols = Json::object();
        for (const char* protocol : {"OSPF", "Static", "Directly Connected"})
            for (const Redistribution& entry : bgp.redistribution)
                if (entry.protocol == protocol) protocols[protocol] = one_row(redistribution_row(entry, false));
        Json routing = Json::object();
        routing["Routing Protocols"] = one_row(std::move(protocols));
        json["Redistribution"] = one_row(std::move(routing));
    }
    return one_row(std::move(json));
}

template <class Entry, class Row>
Json lists(const std::map<std::string, std::vector<Entry>>& all, Row row) {
    Json json = Json::array();
    for (const auto& [name, entries] : all) {
        Json rows = Json::array();
        for (const Entry& entry : entries) rows.push_back(row(entry));
        Json list = Json::object();
        list["Name"] = name;
        list["Entries"] = std::move(rows);
        json.push_back(std::move(list));
    }
    return json;
}

Json route_map_row(const routepolicy::RouteMapEntry& e) {
    Json row{{"Sequence", e.sequence}, {"Action", action_text(e.action)}};
    set_text(row, "Match Prefix Lists", joined(e.match_prefix_lists));
    set_text(row, "Match AS Path Lists", joined(e.match_as_paths));
    set_text(row, "Match Community Lists", joined(e.match_communities));
    if (e.match_communities_any) row["Match Community Any"] = true;
    if (e.set_local_preference) row["Set Local Preference"] = *e.set_local_preference;
    if (e.set_metric) row["Set Metric"] = *e.set_metric;
    if (e.set_weight) row["Set Weight"] = *e.set_weight;
    if (!e.set_as_path_prepend.empty()) {
        std::string prepend;
        for (const uint32_t as : e.set_as_path_prepend) prepend += (prepend.empty() ? "" : " ") + std::to_string(as);
        row["Set AS Path Prepend"] = prepend;
    }
    if (e.set_community) {
        row["Set Community"] = communities_text(*e.set_community);
        if (e.set_community_additive) row["Set Community Additive"] = true;
    }
    return row;
}

std::optional<Json> routing_policy(const routepolicy::Policy& policy) {
    Json json = Json::object();
    if (!policy.prefix_lists().empty())
        json["Prefix Lists"] = lists(policy.prefix_lists(), [](const routepolicy::PrefixListEntry& e) {
            Json row{{"Sequence", e.sequence}, {"Action", action_text(e.action)}, {"Prefix", routepolicy::to_string(e.prefix)}};
            if (e.ge) row["Minimum Length"] = *e.ge;
            if (e.le) row["Maximum Length"] = *e.le;
            return row;
        });
    if (!policy.as_path_lists().empty())
        json["AS Path Lists"] = lists(policy.as_path_lists(), [](const routepolicy::AsPathEntry& e) {
            return Json{{"Sequence", e.sequence()}, {"Action", action_text(e.action())}, {"Regular Expression", e.expression()}};
        });
    if (!policy.community_lists().empty())
        json["Community Lists"] = lists(policy.community_lists(), [](const routepolicy::CommunityListEntry& e) {
            return Json{{"Sequence", e.sequence}, {"Action", action_text(e.action)}, {"Communities", communities_text(e.communities)}};
        });
    if (!policy.route_maps().empty()) json["Route Maps"] = lists(policy.route_maps(), route_map_row);
    if (json.empty()) return std::nullopt;
    return one_row(std::move(json));
}

Json router_node(const std::string& name, const RouterConfig& router) {
    Json attributes = Json::object();
    attributes["model"] = "ip_router";
    attributes["IP Routing Parameters"] = ip_routing(router);
    if (auto ospf = ospf_parameters(router)) attributes["OSPF Parameters"] = std::move(*ospf);
    if (auto bgp = bgp_parameters(router)) attributes["BGP Parameters"] = std::move(*bgp);
    if (auto policy = routing_policy(router.policy)) attributes["Routing Policy"] = std::move(*policy);
    Json node = Json::object();
    node["name"] = name;
    node["type"] = "node";
    node["attributes"] = std::move(attributes);
    return node;
}

Json link_end(const std::string& node, const std::string& interface) {
    return Json{{"node", node}, {"interface", interface}};
}

// The name of a LAN's switch: its subnet where it was inferred, else its
// number.
std::string switch_name(const Segment& segment, size_t number) {
    if (!segment.subnet) return "lan" + std::to_string(number);
    std::string name = "lan_" + routepolicy::dotted(segment.subnet->address) + "_" + std::to_string(segment.subnet->length);
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// A name not yet taken among the model's objects.
std::string unique(std::set<std::string>& taken, const std::string& wanted) {
    std::string name = wanted;
    for (int n = 2; taken.contains(name); ++n) name = wanted + "_" + std::to_string(n);
    taken.insert(name);
    return name;
}

} // namespace

std::string model_text(const Import& import) {
    const std::string top = "top." + import.name;
    Json objects = Json::array();
    objects.push_back(Json{{"name", top}, {"type", "subnet"}});
    objects.push_back(Json{{"name", "top.Config_Reachability_Analysis"},
                           {"type", "node"},
                           {"attributes", {{"model", "Reachability_Info_Config"}, {"Reachability Info Export", 1}}}});
    std::set<std::string> taken;
    std::vector<std::string> nodes;
    for (size_t i = 0; i < import.routers.size(); ++i) {
        nodes.push_back(top + "." + unique(taken, import.names[i]));
        objects.push_back(router_node(nodes.back(), import.routers[i]));
    }
    Json links = Json::array();
    size_t lans = 0;
    for (const Segment& segment : import.segments) {
        if (segment.ends.size() == 2) {
            const InterfaceRef& a = segment.ends[0];
            const InterfaceRef& b = segment.ends[1];
            const std::string name = top + "." + unique(taken, import.names[a.router] + "-" + import.names[b.router]);
            links.push_back(Json{{"name", name}, {"type", "link"},
                                 {"ends", {link_end(nodes[a.router], a.interface), link_end(nodes[b.router], b.interface)}}});
            continue;
        }
        const std::string lan = top + "." + unique(taken, switch_name(segment, ++lans));
        objects.push_back(Json{{"name", lan}, {"type", "node"}, {"attributes", {{"model", "ethernet_switch"}}}});
        for (size_t port = 0; port < segment.ends.size(); ++port) {
            const InterfaceRef& end = segment.ends[port];
            const std::string name = top + "." + unique(taken, lan.substr(top.size() + 1) + "-" + import.names[end.router]);
            links.push_back(Json{{"name", name}, {"type", "link"},
                                 {"ends", {link_end(lan, "port" + std::to_string(port + 1)), link_end(nodes[end.router], end.interface)}}});
        }
    }
    for (Json& link : links) objects.push_back(std::move(link));
    Json model = Json::object();
    model["format"] = "xeq-model";
    model["version"] = 1;
    model["name"] = import.name;
    model["objects"] = std::move(objects);
    return model.dump(2) + "\n";
}

} // namespace routeconfigs
