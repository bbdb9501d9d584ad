// OSPFv2 as RFC 2328 computes it, on the configuration alone for what the
// configuration alone decides:
// - each area is a graph of routers and transit networks (segments with
//   three or more routers forming adjacencies); a segment of two routers is
//   a point-to-point edge, which yields the same costs and next hops;
// - a shortest-path tree per router and area, with every equal-cost next
//   hop (16.1.1: through a network the router is attached to, the next hop
//   is the neighbour's address on it);
// - area border routers summarise (no aggregation) intra-area routes of
//   non-backbone areas into the backbone and their whole table into the
//   non-backbone areas; an ABR reads only backbone summaries (16.2);
// - the paths to AS boundary routers, intra-area or through ABRs.
// External routes depend on the tables (what each boundary router
// redistributes) and are computed each round (16.4).
#include "ospf.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <tuple>
#include <map>
#include <queue>
#include <set>
#include <unordered_map>

#include "convergence.hpp"

namespace routesim {

namespace {

constexpr int kUnreached = -1;

// A destination of the OSPF table: a network, or an AS boundary router.
struct Destination {
    bool boundary_router = false;
    Prefix prefix;   // networks
    int router = -1; // boundary routers: index in Network::routers

    auto operator<=>(const Destination&) const = default;
};

// A path to a destination as a router's OSPF table holds it.
struct Path {
    OspfPathType type = OspfPathType::IntraArea;
    uint32_t area = 0; // the area the path runs in (for summaries: the backbone or the area read)
    int cost = 0;
    bool direct = false;       // a network of the router itself
    std::vector<Address> hops; // next-hop addresses, ascending
    int routers_crossed = 0;   // least number of routers on the way to the advertiser
};

void merge_hops(std::vector<Address>& into, const std::vector<Address>& more) {
    std::vector<Address> merged;
    std::set_union(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(merged));
    into = std::move(merged);
}

// Keeps in best the better of best and candidate, or both when equal.
// Networks: intra-area before inter-area, then the lowest cost. Boundary
// routers: the lowest cost over every area, on a tie the highest area ID.
void consider(std::optional<Path>& best, const Path& candidate, bool boundary_router) {
    if (!best) {
        best = candidate;
        return;
    }
    auto rank = [&](const Path& p) {
        return boundary_router ? std::make_tuple(0, p.cost, -static_cast<int64_t>(p.area))
                               : std::make_tuple(static_cast<int>(p.type), p.cost, int64_t{0});
    };
    if (rank(candidate) < rank(*best)) {
        best = candidate;
    } else if (rank(candidate) == rank(*best)) {
        merge_hops(best->hops, candidate.hops);
        best->direct = best->direct || candidate.direct;
        best->routers_crossed = std::min(best->routers_crossed, candidate.routers_crossed);
    }
}

// An OSPF interface as the run uses it.
struct OspfLink {
    int router;
    const Interface* interface;
    const OspfInterface* config;
};

struct Edge {
    int to;
    int cost;
    Address next_hop; // the address of `to` on the link (0 into a network)
};

// A stub: a destination a router of the area advertises at a cost.
struct Stub {
    Destination destination;
    int vertex; // the advertising router's vertex
    int cost;
};

struct Area {
    uint32_t id = 0;
    std::vector<int> routers; // vertex -> router index (router vertices first)
    int router_vertices = 0;
    std::vector<std::vector<Edge>> edges; // per vertex
    std::vector<Stub> stubs;
    std::unordered_map<int, int> vertex_of; // router index -> vertex

    int add_vertex() {
        edges.emplace_back();
        return static_cast<int>(edges.size()) - 1;
    }
};

// A shortest-path tree from one root.
struct Tree {
    std::vector<int> cost;
    std::vector<std::vector<Address>> hops;
    std::vector<bool> through_attached_network; // a network the root is attached to
    std::vector<int> routers_crossed;
};

Tree shortest_paths(const Area& area, int root) {
    const size_t n = area.edges.size();
    Tree tree{std::vector<int>(n, kUnreached), std::vector<std::vector<Address>>(n),
              std::vector<bool>(n, false), std::vector<int>(n, 0)};
    // At equal cost networks come off the queue before routers: a network is
    // entered only at a cost of at least 1, so every network at a router's
    // cost is final (with its next hops) before the router is.
    using Item = std::tuple<int, bool, int>; // cost, is a router, vertex
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    std::vector<bool> done(n, false);
    tree.cost[static_cast<size_t>(root)] = 0;
    queue.emplace(0, true, root);
    while (!queue.empty()) {
        const auto [cost, is_router, v] = queue.top();
        queue.pop();
        const size_t vi = static_cast<size_t>(v);
        if (done[vi]) continue;
        done[vi] = true;
        for (const Edge& edge : area.edges[vi]) {
            const size_t w = static_cast<size_t>(edge.to);
            if (done[w]) continue;
            const bool w_router = edge.to < area.router_vertices;
            const int through = cost + edge.cost;
            std::vector<Address> hops;
            bool attached = false;
            if (v == root) {
                if (w_router)
                    hops = {edge.next_hop};
                else
                    attached = true;
            } else {
                // Through a network the root is attached to, the router on it
                // is the next hop; next hops of equal-cost paths to the
                // network through other routers are kept beside it.
                hops = tree.hops[vi];
                if (tree.through_attached_network[vi]) merge_hops(hops, {edge.next_hop});
            }
            const int crossed = tree.routers_crossed[vi] + (w_router ? 1 : 0);
            if (tree.cost[w] == kUnreached || through < tree.cost[w]) {
                tree.cost[w] = through;
                tree.hops[w] = std::move(hops);
                tree.through_attached_network[w] = attached;
                tree.routers_crossed[w] = crossed;
                queue.emplace(through, w_router, edge.to);
            } else if (through == tree.cost[w]) {
                merge_hops(tree.hops[w], hops);
                tree.through_attached_network[w] = tree.through_attached_network[w] || attached;
                tree.routers_crossed[w] = std::min(tree.routers_crossed[w], crossed);
            }
        }
    }
    return tree;
}

// A summary an area border router originates into an area.
struct Summary {
    Destination destination;
    int border_router; // router index
    int cost;
    int routers_crossed; // from the border router to the advertiser
};

// An external route (AS-external LSA) of a round.
struct External {
    Prefix prefix;
    int boundary_router;
    int metric;
    int metric_type;
    Address forwarding = 0;
};

} // namespace

struct OspfProcess::State {
    const Network& network;
    std::vector<Area> areas;
    std::map<uint32_t, size_t> area_index;
    std::vector<std::vector<size_t>> areas_of;      // per router: its areas (indices), ascending ID
    std::vector<bool> border;                       // per router: an area border router
    std::vector<bool> boundary;                     // per router: redistributes or originates the default
    std::vector<std::map<Destination, Path>> table; // per router: intra- and inter-area paths
    // per router: the paths to the border routers of each of its areas,
    // by (area index, border router)
    std::vector<std::map<std::pair<size_t, int>, Path>> border_paths;
    int adjacencies = 0;

    State(const Network& n) : network(n) {}

    Area& area(uint32_t id) {
        auto [at, added] = area_index.try_emplace(id, areas.size());
        if (added) {
            areas.emplace_back();
            areas.back().id = id;
        }
        return areas[at->second];
    }
};

namespace {

using State = OspfProcess::State;

std::string area_text(uint32_t area) { return dotted(area); }

// The active OSPF interfaces with an address, per router.
std::vector<OspfLink> ospf_links(const Network& network) {
    std::vector<OspfLink> links;
    for (size_t r = 0; r < network.routers.size(); ++r) {
        const Router& router = network.routers[r];
        if (!router.ospf.enabled) continue;
        for (const OspfInterface& config : router.ospf.interfaces) {
            const Interface& interface = router.interfaces[static_cast<size_t>(config.interface)];
            if (!interface.active || !interface.primary) continue;
            links.push_back({static_cast<int>(r), &interface, &config});
        }
    }
    return links;
}

void add_router_vertices(State& state, const std::vector<OspfLink>& links) {
    state.areas_of.assign(state.network.routers.size(), {});
    for (const OspfLink& link : links) {
        Area& area = state.area(link.config->area);
        if (!area.vertex_of.contains(link.router)) {
            area.vertex_of[link.router] = area.add_vertex();
            area.routers.push_back(link.router);
        }
    }
    for (Area& area : state.areas) area.router_vertices = static_cast<int>(area.routers.size());
    for (auto& [id, index] : state.area_index)
        for (int router : state.areas[index].routers)
            state.areas_of[static_cast<size_t>(router)].push_back(index);
}

// Adjacencies: non-passive interfaces of one segment and subnet, per area.
void add_adjacencies(State& state, const std::vector<OspfLink>& links, Warnings& warnings) {
    std::map<std::pair<int, Prefix>, std::vector<const OspfLink*>> segments;
    for (const OspfLink& link : links)
        if (!link.config->passive && link.interface->segment >= 0)
            segments[{link.interface->segment, link.interface->primary->subnet()}].push_back(&link);
    for (auto& [key, members] : segments) {
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j)
                if (members[i]->config->area != members[j]->config->area &&
                    members[i]->router != members[j]->router) {
                    const Router& a = state.network.routers[static_cast<size_t>(members[i]->router)];
                    const Router& b = state.network.routers[static_cast<size_t>(members[j]->router)];
                    warnings.push_back({a.name, "OSPF interface " + members[i]->config->name + " (area " +
                                                    area_text(members[i]->config->area) + ") and " + b.name +
                                                    "'s interface " + members[j]->config->name + " (area " +
                                                    area_text(members[j]->config->area) + ") share subnet " +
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
            if (list.size() < 2) continue;
            Area& area = state.area(id);
            auto vertex = [&](const OspfLink* l) { return area.vertex_of.at(l->router); };
            const int count = static_cast<int>(list.size());
            state.adjacencies += count * (count - 1) / 2;
            if (list.size() == 2) {
                area.edges[static_cast<size_t>(vertex(list[0]))].push_back(
                    {vertex(list[1]), list[0]->config->cost, list[1]->interface->primary->address});
                area.edges[static_cast<size_t>(vertex(list[1]))].push_back(
                    {vertex(list[0]), list[1]->config->cost, list[0]->interface->primary->address});
                continue;
            }
            const int network = area.add_vertex();
            for (const OspfLink* l : list) {
                area.edges[static_cast<size_t>(vertex(l))].push_back({network, l->config->cost, 0});
                area.edges[static_cast<size_t>(network)].push_back(
                    {vertex(l), 0, l->interface->primary->address});
            }
        }
    }
}

void add_stubs(State& state, const std::vector<OspfLink>& links) {
    for (const OspfLink& link : links) {
        Area& area = state.area(link.config->area);
        for (const InterfaceAddress& address : link.interface->addresses())
            area.stubs.push_back(
                {{false, address.subnet(), -1}, area.vertex_of.at(link.router), link.config->cost});
    }
    // Boundary routers are destinations of every area they are in, at no cost.
    for (Area& area : state.areas)
        for (int v = 0; v < area.router_vertices; ++v) {
            const int router = area.routers[static_cast<size_t>(v)];
            if (state.boundary[static_cast<size_t>(router)]) area.stubs.push_back({{true, {}, router}, v, 0});
        }
    for (Area& area : state.areas)
        std::stable_sort(area.stubs.begin(), area.stubs.end(),
                         [](const Stub& a, const Stub& b) { return a.destination < b.destination; });
}

void classify_routers(State& state, Warnings& warnings) {
    const size_t n = state.network.routers.size();
    state.border.assign(n, false);
    state.boundary.assign(n, false);
    for (size_t r = 0; r < n; ++r) {
        const OspfConfig& config = state.network.routers[r].ospf;
        state.boundary[r] = config.enabled && (config.default_originate || !config.redistribution.empty());
        const std::vector<size_t>& areas = state.areas_of[r];
        const bool backbone =
            std::any_of(areas.begin(), areas.end(), [&](size_t a) { return state.areas[a].id == 0; });
        state.border[r] = backbone && areas.size() > 1;
        if (!backbone && areas.size() > 1)
            warnings.push_back(
                {state.network.routers[r].name,
                 "OSPF interfaces in several areas but none active in the backbone (0.0.0.0): the "
                 "router carries no routes between its areas"});
    }
}

// Intra-area paths of every router, from its shortest-path trees, and the
// paths to the border routers of each of its areas.
void intra_area_paths(State& state) {
    for (size_t a = 0; a < state.areas.size(); ++a) {
        const Area& area = state.areas[a];
        for (int root = 0; root < area.router_vertices; ++root) {
            const int root_router = area.routers[static_cast<size_t>(root)];
            const Tree tree = shortest_paths(area, root);
            auto path_to = [&](int vertex, int extra_cost) {
                const size_t v = static_cast<size_t>(vertex);
                Path path;
                path.area = area.id;
                path.cost = tree.cost[v] + extra_cost;
                path.direct = vertex == root;
                path.hops = tree.hops[v];
                path.routers_crossed = tree.routers_crossed[v];
                return path;
            };
            // Stubs come sorted by destination: the best path of each
            // destination is complete when the next one starts, and a
            // router's first area fills its table in key order.
            auto& table = state.table[static_cast<size_t>(root_router)];
            const bool first_area = table.empty();
            std::optional<Path> best;
            for (size_t i = 0; i < area.stubs.size(); ++i) {
                const Stub& stub = area.stubs[i];
                if (tree.cost[static_cast<size_t>(stub.vertex)] != kUnreached)
                    consider(best, path_to(stub.vertex, stub.cost), stub.destination.boundary_router);
                const bool last_of_destination =
                    i + 1 == area.stubs.size() || area.stubs[i + 1].destination != stub.destination;
                if (!last_of_destination || !best) continue;
                if (first_area) {
                    table.emplace_hint(table.end(), stub.destination, std::move(*best));
                } else if (auto at = table.find(stub.destination); at == table.end()) {
                    table.emplace(stub.destination, std::move(*best));
                } else {
                    std::optional<Path> held = std::move(at->second);
                    consider(held, *best, stub.destination.boundary_router);
                    at->second = std::move(*held);
                }
                best.reset();
            }
            for (int v = 0; v < area.router_vertices; ++v) {
                const int router = area.routers[static_cast<size_t>(v)];
                if (v != root && state.border[static_cast<size_t>(router)] &&
                    tree.cost[static_cast<size_t>(v)] != kUnreached)
                    state.border_paths[static_cast<size_t>(root_router)][{a, router}] = path_to(v, 0);
            }
        }
    }
}

// What border routers announce into area `into`: into the backbone, what
// they hold as intra-area paths of other areas; into other areas, their
// whole table but what they hold of that area itself.
std::vector<Summary> summaries_into(const State& state, size_t into) {
    std::vector<Summary> summaries;
    const Area& area = state.areas[into];
    for (int router : area.routers) {
        if (!state.border[static_cast<size_t>(router)]) continue;
        for (const auto& [destination, path] : state.table[static_cast<size_t>(router)]) {
            if (path.area == area.id) continue;
            if (area.id == 0 && path.type != OspfPathType::IntraArea) continue;
            summaries.push_back({destination, router, path.cost, path.routers_crossed});
        }
    }
    return summaries;
}

// Inter-area paths of router from the summaries border routers announce
// into one of its areas: the path to the border router plus its cost.
void read_summaries(State& state, int router, size_t area_index, const std::vector<Summary>& summaries) {
    auto& table = state.table[static_cast<size_t>(router)];
    const auto& borders = state.border_paths[static_cast<size_t>(router)];
    std::map<Destination, std::optional<Path>> found;
    for (const Summary& summary : summaries) {
        if (summary.border_router == router) continue;
        const auto to_border = borders.find({area_index, summary.border_router});
        if (to_border == borders.end()) continue;
        const bool boundary_router = summary.destination.boundary_router;
        if (!boundary_router && table.contains(summary.destination)) continue; // intra-area first
        Path path = to_border->second;
        path.type = OspfPathType::InterArea;
        path.cost += summary.cost;
        path.direct = false;
        path.routers_crossed += summary.routers_crossed;
        consider(found[summary.destination], path, boundary_router);
    }
    for (auto& [destination, path] : found) {
        std::optional<Path> best;
        if (auto at = table.find(destination); at != table.end()) best = at->second;
        consider(best, *path, destination.boundary_router);
        table[destination] = *best;
    }
}

void inter_area_paths(State& state) {
    const auto backbone = state.area_index.find(0);
    if (backbone == state.area_index.end()) {
        // Without a backbone no router is a border router; each router reads
        // nothing but its own areas.
        return;
    }
    const std::vector<Summary> into_backbone = summaries_into(state, backbone->second);
    for (int router : state.areas[backbone->second].routers)
        read_summaries(state, router, backbone->second, into_backbone);
    for (size_t a = 0; a < state.areas.size(); ++a) {
        if (a == backbone->second) continue;
        const std::vector<Summary> summaries = summaries_into(state, a);
        for (int router : state.areas[a].routers)
            if (!state.border[static_cast<size_t>(router)]) read_summaries(state, router, a, summaries);
    }
}

// The address an external route is forwarded to: its next hop, when it
// lies in the subnet of one of the boundary router's OSPF interfaces
// (passive or not) and is no address of its own; else none (0).
Address forwarding_address(const Router& router, const Route& route) {
    for (const NextHop& hop : route.next_hops) {
        if (hop.address == 0 || router.owns(hop.address)) continue;
        for (const OspfInterface& config : router.ospf.interfaces)
            for (const InterfaceAddress& own :
                 router.interfaces[static_cast<size_t>(config.interface)].addresses())
                if (own.subnet().contains(hop.address)) return hop.address;
    }
    return 0;
}

Protocol source_protocol(RedistributedProtocol protocol) {
    switch (protocol) {
    case RedistributedProtocol::Connected:
        return Protocol::Direct;
    case RedistributedProtocol::Static:
        return Protocol::Static;
    case RedistributedProtocol::Bgp:
    case RedistributedProtocol::Ospf:
        break;
    }
    return Protocol::Bgp;
}

// The external routes of a round: what each boundary router redistributes
// from its table (the default route left out), and the default it
// originates.
std::vector<External> external_routes(const State& state, const RoundContext& context) {
    std::vector<External> externals;
    for (size_t r = 0; r < state.boundary.size(); ++r) {
        if (!state.boundary[r] || state.areas_of[r].empty()) continue;
        const Router& router = state.network.routers[r];
        for (const OspfRedistribution& redistribution : router.ospf.redistribution) {
            const Protocol protocol = source_protocol(redistribution.protocol);
            for (const auto& [prefix, route] : context.tables[r].routes())
                if (route.protocol == protocol && prefix != kDefaultPrefix)
                    externals.push_back({prefix, static_cast<int>(r), redistribution.metric,
                                         redistribution.metric_type, forwarding_address(router, route)});
        }
        if (router.ospf.default_originate)
            externals.push_back({kDefaultPrefix, static_cast<int>(r), 1, 2, 0});
    }
    return externals;
}

// The intra- or inter-area path of table leading to address (longest
// match over networks), or null.
const Path* path_to_address(const std::map<Destination, Path>& table, Address address) {
    for (int length = 32; length >= 0; --length)
        if (auto at = table.find({false, Prefix::of(address, length), -1}); at != table.end())
            return &at->second;
    return nullptr;
}

struct ExternalChoice {
    std::tuple<int, int64_t, int64_t> rank; // type, then the costs compared
    Route route;
};

} // namespace

OspfProcess::OspfProcess(const Network& network, Warnings& warnings)
    : state_(std::make_unique<State>(network)) {
    State& state = *state_;
    const std::vector<OspfLink> links = ospf_links(network);
    add_router_vertices(state, links);
    add_adjacencies(state, links, warnings);
    classify_routers(state, warnings);
    add_stubs(state, links);
    state.table.assign(network.routers.size(), {});
    state.border_paths.assign(network.routers.size(), {});
    intra_area_paths(state);
    inter_area_paths(state);
}

OspfProcess::~OspfProcess() = default;

void OspfProcess::run_round(const RoundContext& context, RoundOutput& output) {
    const State& state = *state_;
    output.summary[Protocol::Ospf].adjacencies = state.adjacencies;
    const std::vector<External> externals = external_routes(state, context);
    for (size_t r = 0; r < state.table.size(); ++r) {
        if (state.areas_of[r].empty()) continue;
        const Router& router = state.network.routers[r];
        const auto& table = state.table[r];
        auto route_of = [&](const Prefix& prefix, OspfPathType type, int metric, const Path& path,
                            const std::vector<Address>& hops) {
            Route route;
            route.prefix = prefix;
            route.protocol = Protocol::Ospf;
            route.process = router.ospf.process;
            route.distance = kDistanceOspf;
            route.metric = metric;
            route.ospf_type = type;
            for (Address hop : hops) route.next_hops.push_back({hop, ospf_insert_time(path.routers_crossed)});
            return route;
        };
        for (const auto& [destination, path] : table)
            if (!destination.boundary_router && !path.direct && !path.hops.empty())
                output.offer(static_cast<int>(r),
                             route_of(destination.prefix, path.type, path.cost, path, path.hops));

        std::map<Prefix, ExternalChoice> chosen;
        for (const External& external : externals) {
            if (external.boundary_router == static_cast<int>(r)) continue;
            if (table.contains({false, external.prefix, -1})) continue; // intra- and inter-area first
            const Path* base = nullptr;
            std::vector<Address> hops;
            if (external.forwarding != 0) {
                if (router.owns(external.forwarding)) continue;
                base = path_to_address(table, external.forwarding);
                if (base == nullptr) continue;
                // On a network of its own the router sends to the forwarding
                // address itself, beside any equal-cost path through others.
                hops = base->hops;
                if (base->direct) merge_hops(hops, {external.forwarding});
            } else {
                const auto at = table.find({true, {}, external.boundary_router});
                if (at == table.end()) continue;
                base = &at->second;
                hops = base->hops;
            }
            if (hops.empty()) continue;
            const bool type1 = external.metric_type == 1;
            const OspfPathType type = type1 ? OspfPathType::External1 : OspfPathType::External2;
            const int64_t total = int64_t{base->cost} + external.metric;
            ExternalChoice candidate{
                type1 ? std::make_tuple(1, total, int64_t{0})
                      : std::make_tuple(2, int64_t{external.metric}, int64_t{base->cost}),
                route_of(external.prefix, type,
                         type1 ? static_cast<int>(std::min<int64_t>(total, INT32_MAX)) : external.metric,
                         *base, hops)};
            auto [at, added] = chosen.try_emplace(external.prefix, candidate);
            if (added || candidate.rank < at->second.rank) {
                at->second = std::move(candidate);
            } else if (candidate.rank == at->second.rank) {
                for (const NextHop& hop : candidate.route.next_hops) add_next_hop(at->second.route, hop);
                for (NextHop& hop : at->second.route.next_hops)
                    hop.time = std::min(hop.time, candidate.route.next_hops.front().time);
            }
        }
        for (auto& [prefix, choice] : chosen) output.offer(static_cast<int>(r), std::move(choice.route));
    }
}

} // namespace routesim
