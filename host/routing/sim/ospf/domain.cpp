/*
 * Builds each OSPF area's graph from the routers' configurations and supplies the helpers that
 * combine paths and make routes. build_areas keeps a fixed order: it gathers the usable
 * interfaces, gives each router one vertex per area, links the routers of a segment directly or
 * through a network vertex, classifies border and boundary routers from each router's areas, and
 * then adds stubs. Boundary stubs need the classification, and the classification needs every
 * router's areas. keep_better and merge_hops join equal-cost paths, and settle_tables turns the
 * per-router ordered maps into flat tables once the working out is done.
 */
#include "domain.hpp"

#include <algorithm>
#include <iterator>
#include <string>

#include "../core/convergence.hpp"

namespace routesim {

// std::set_union needs both inputs ascending and yields an ascending union that keeps a shared
// address once: {1,3} with {3,5} gives {1,3,5}.
void merge_hops(OspfHops& into, const OspfHops& more) {
    OspfHops merged;
    std::set_union(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(merged));
    into = std::move(merged);
}

void keep_better(std::optional<OspfPath>& best, const OspfPath& candidate) {
    if (!best) {
        best = candidate;
        return;
    }
    // The type is compared before the cost, so an intra-area path of cost 30 still beats an
    // inter-area path of cost 10.
    auto rank = [](const OspfPath& p) { return std::make_pair(static_cast<int>(p.type), p.cost); };
    if (rank(candidate) < rank(*best)) {
        best = candidate;
    } else if (rank(candidate) == rank(*best)) {
        // On a tie both paths are kept as one: their next hops are merged, the path stays direct
        // if either was, and the fewer routers crossed is kept.
        merge_hops(best->hops, candidate.hops);
        best->direct = best->direct || candidate.direct;
        best->routers_crossed = std::min(best->routers_crossed, candidate.routers_crossed);
    }
}

// Each working map is moved into a flat table in key order and reset at once, which frees its
// memory router by router instead of all at the end. The paths to border routers are dropped after
// the loop.
void settle_tables(OspfDomain& domain) {
    domain.table.clear();
    for (OspfWorkingTable& working : domain.working) {
        domain.table.emplace_back(std::vector<OspfTable::value_type>(std::make_move_iterator(working.begin()),
                                                                     std::make_move_iterator(working.end())));
        working = {};
    }
    domain.working = {};
    domain.border_paths = {};
}

Route ospf_route(int process, const Prefix& prefix, OspfPathType type, int metric, int routers_crossed,
                 const OspfHops& hops) {
    Route route;
    route.prefix = prefix;
    route.protocol = Protocol::Ospf;
    route.process = process;
    route.distance = kDistanceOspf;
    route.metric = metric;
    route.ospf_type = type;
    // Every next hop gets the same insertion time, taken from routers_crossed.
    for (Address hop : hops) route.next_hops.push_back({hop, ospf_insert_time(routers_crossed)});
    return route;
}

Area& OspfDomain::area(uint32_t id) {
    // try_emplace adds only a new ID, with the next free index. Because emplace_back may
    // reallocate areas, a reference returned earlier may not survive a later call that adds an
    // area.
    auto [at, added] = area_index.try_emplace(id, areas.size());
    if (added) {
        areas.emplace_back();
        areas.back().id = id;
    }
    return areas[at->second];
}

namespace {

// An OSPF interface as the run uses it.
struct OspfLink {
    int router;
    const Interface* interface;
    const OspfInterface* config;
};

// The active OSPF interfaces with an address, per router.
std::vector<OspfLink> ospf_links(const OspfDomain& domain) {
    std::vector<OspfLink> links;
    for (size_t r = 0; r < domain.network.routers.size(); ++r) {
        const Router& router = domain.network.routers[r];
        const OspfConfig& ospf = domain.configs[r];
        if (!ospf.enabled) continue;
        for (const OspfInterface& config : ospf.interfaces) {
            const Interface& interface = router.interfaces[static_cast<size_t>(config.interface)];
            // Inactive interfaces and interfaces without a primary address are left out, so later
            // code can dereference primary without checking it.
            if (!interface.active || !interface.primary) continue;
            links.push_back({static_cast<int>(r), &interface, &config});
        }
    }
    return links;
}

void add_router_vertices(OspfDomain& domain, const std::vector<OspfLink>& links) {
    domain.areas_of.assign(domain.network.routers.size(), {});
    for (const OspfLink& link : links) {
        Area& area = domain.area(link.config->area);
        // A router with several interfaces in one area gets a single vertex.
        if (!area.vertex_of.contains(link.router)) {
            area.vertex_of[link.router] = area.add_vertex();
            area.routers.push_back(link.router);
        }
    }
    // This count is taken before add_adjacencies appends network vertices, so the vertices below
    // router_vertices are exactly the routers.
    for (Area& area : domain.areas) area.router_vertices = static_cast<int>(area.routers.size());
    // area_index is walked in ascending ID order, which leaves each router's list of area indices
    // ascending by ID, as OspfDomain::areas_of requires.
    for (auto& [id, index] : domain.area_index)
        for (int router : domain.areas[index].routers)
            domain.areas_of[static_cast<size_t>(router)].push_back(index);
}

// Adjacencies: non-passive interfaces of one segment and subnet, per area.
void add_adjacencies(OspfDomain& domain, const std::vector<OspfLink>& links, Warnings& warnings) {
    // Passive interfaces and interfaces on no segment (negative) form no adjacency, but they still
    // give stubs in add_stubs.
    std::map<std::pair<int, Prefix>, std::vector<const OspfLink*>> segments;
    for (const OspfLink& link : links)
        if (!link.config->passive && link.interface->segment >= 0)
            segments[{link.interface->segment, link.interface->primary->subnet()}].push_back(&link);
    for (auto& [key, members] : segments) {
        // A warning is given for each pair of interfaces on the segment that lie in different
        // areas, unless both belong to the same router.
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j)
                if (members[i]->config->area != members[j]->config->area &&
                    members[i]->router != members[j]->router) {
                    const Router& a = domain.network.routers[static_cast<size_t>(members[i]->router)];
                    const Router& b = domain.network.routers[static_cast<size_t>(members[j]->router)];
                    warnings.push_back({a.name, "OSPF interface " + members[i]->config->name + " (area " +
                                                    dotted(members[i]->config->area) + ") and " + b.name +
                                                    "'s interface " + members[j]->config->name + " (area " +
                                                    dotted(members[j]->config->area) + ") share subnet " +
                                                    to_string(key.second) +
                                                    " but lie in different areas; they form no adjacency"});
                }
        std::map<uint32_t, std::vector<const OspfLink*>> by_area;
        for (const OspfLink* link : members) {
            auto& list = by_area[link->config->area];
            // One interface per router and segment forms adjacencies.
            if (std::none_of(list.begin(), list.end(),
                             [&](const OspfLink* l) { return l->router == link->router; }))
                list.push_back(link);
        }
        for (auto& [id, list] : by_area) {
            // A router alone on its segment in an area has no neighbour.
            if (list.size() < 2) continue;
            Area& area = domain.area(id);
            auto vertex = [&](const OspfLink* l) { return area.vertex_of.at(l->router); };
            const int count = static_cast<int>(list.size());
            // Counts every pair in the group: three routers on one segment count three
            // adjacencies.
            domain.adjacencies += count * (count - 1) / 2;
            // With two routers the link is point to point. Each direction carries the sender's
            // interface cost and the neighbour's address as the next hop.
            if (list.size() == 2) {
                area.edges[static_cast<size_t>(vertex(list[0]))].push_back(
                    {vertex(list[1]), list[0]->config->cost, list[1]->interface->primary->address});
                area.edges[static_cast<size_t>(vertex(list[1]))].push_back(
                    {vertex(list[0]), list[1]->config->cost, list[0]->interface->primary->address});
                continue;
            }
            // Three or more routers share a network vertex. Router to network costs the interface
            // cost with no next hop, and network to router costs 0 and carries that router's
            // address. A path from A (cost 10) through the network to B therefore costs 10 and
            // leads to B's address.
            const int network = area.add_vertex();
            for (const OspfLink* l : list) {
                area.edges[static_cast<size_t>(vertex(l))].push_back({network, l->config->cost, 0});
                area.edges[static_cast<size_t>(network)].push_back(
                    {vertex(l), 0, l->interface->primary->address});
            }
        }
    }
}

void add_stubs(OspfDomain& domain, const std::vector<OspfLink>& links) {
    for (const OspfLink& link : links) {
        Area& area = domain.area(link.config->area);
        // A loopback is a host route whatever its mask, as routers
        // advertise it.
        for (const InterfaceAddress& address : link.interface->addresses())
            area.stubs.push_back(
                {OspfDestination::network(link.interface->loopback ? Prefix::of(address.address, 32)
                                                                   : address.subnet()),
                 area.vertex_of.at(link.router), link.config->cost});
    }
    // Boundary routers are destinations of every area they are in, at no cost.
    for (Area& area : domain.areas)
        for (int v = 0; v < area.router_vertices; ++v) {
            // Only router vertices are visited; network vertices have no router.
            const int router = area.routers[static_cast<size_t>(v)];
            if (domain.boundary[static_cast<size_t>(router)])
                area.stubs.push_back({OspfDestination::boundary(router, area.id), v, 0});
        }
    // stable_sort orders the stubs by destination, as Area::stubs requires, and keeps stubs with
    // equal destinations in the order they were added.
    for (Area& area : domain.areas)
        std::stable_sort(area.stubs.begin(), area.stubs.end(),
                         [](const Stub& a, const Stub& b) { return a.destination < b.destination; });
}

void classify_routers(OspfDomain& domain, Warnings& warnings) {
    const size_t n = domain.network.routers.size();
    domain.border.assign(n, false);
    domain.boundary.assign(n, false);
    for (size_t r = 0; r < n; ++r) {
        const OspfConfig& config = domain.configs[r];
        // A router is a boundary router when it runs OSPF and either originates the default or
        // redistributes at least one protocol.
        domain.boundary[r] = config.enabled && (config.default_originate || !config.redistribution.empty());
        const std::vector<size_t>& areas = domain.areas_of[r];
        const bool backbone =
            std::any_of(areas.begin(), areas.end(), [&](size_t a) { return domain.areas[a].id == 0; });
        // A border router must be in the backbone and in at least one other area. A router in
        // several areas without the backbone is not a border router and is reported.
        domain.border[r] = backbone && areas.size() > 1;
        if (!backbone && areas.size() > 1)
            warnings.push_back(
                {domain.network.routers[r].name,
                 "OSPF interfaces in several areas but none active in the backbone (0.0.0.0): the "
                 "router carries no routes between its areas"});
    }
}

} // namespace

void build_areas(OspfDomain& domain, Warnings& warnings) {
    const std::vector<OspfLink> links = ospf_links(domain);
    add_router_vertices(domain, links);
    add_adjacencies(domain, links, warnings);
    classify_routers(domain, warnings);
    add_stubs(domain, links);
}

} // namespace routesim
