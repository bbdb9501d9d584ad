// The OSPF domain: every router running OSPF, the graph of each area, and
// what each router's shortest-path computations yield (its intra- and
// inter-area paths, its paths to the border routers of its areas). Built
// once from the configuration (domain.cpp, shortest_paths.cpp,
// inter_area.cpp); the external routes are added each round
// (externals.cpp).
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../core/flat_map.hpp"
#include "../core/inline_vector.hpp"
#include "../core/network.hpp"
#include "../core/routing_table.hpp"
#include "config.hpp"

namespace routesim {

// A destination of the OSPF table: a network, or an AS boundary router
// through one area (a router holds one path to a boundary router per area
// it is attached to; boundary_router_path chooses among them).
struct OspfDestination {
    bool boundary_router = false;
    Prefix prefix;     // networks
    int router = -1;   // boundary routers: index in Network::routers
    uint32_t area = 0; // boundary routers: the area the path runs through

    auto operator<=>(const OspfDestination&) const = default;

    static OspfDestination network(const Prefix& prefix) { return {false, prefix, -1, 0}; }
    static OspfDestination boundary(int router, uint32_t area) { return {true, {}, router, area}; }
};

// Next-hop addresses, ascending: most paths have one or two, kept inside.
using OspfHops = InlineVector<Address, 2>;

// A path to a destination as a router's OSPF table holds it.
// (The members are in the order that packs them in 32 bytes: a large
// network's routers hold ten million paths.)
struct OspfPath {
    OspfPathType type = OspfPathType::IntraArea;
    bool direct = false; // a network of the router itself
    uint32_t area = 0;   // the area the path runs in (for summaries: the backbone or the area read)
    int cost = 0;
    int routers_crossed = 0; // least number of routers on the way to the advertiser
    OspfHops hops;
};
static_assert(sizeof(OspfPath) == 32);

// Adds more's addresses to into, both ascending.
void merge_hops(OspfHops& into, const OspfHops& more);

// Keeps in best the better of best and candidate, or both when equal:
// intra-area before inter-area, then the lowest cost.
void keep_better(std::optional<OspfPath>& best, const OspfPath& candidate);

// A route of the OSPF process tagged process, its next hops each inserted
// by the convergence model's time for routers_crossed.
Route ospf_route(int process, const Prefix& prefix, OspfPathType type, int metric, int routers_crossed,
                 const OspfHops& hops);

// An edge of an area's graph.
struct Edge {
    int to;
    int cost;
    Address next_hop; // the address of `to` on the link (0 into a network)
};

// A stub: a destination a router of the area advertises at a cost.
struct Stub {
    OspfDestination destination;
    int vertex; // the advertising router's vertex
    int cost;
};

// An area's graph: routers and transit networks.
struct Area {
    uint32_t id = 0;
    std::vector<int> routers; // vertex -> router index (router vertices first)
    int router_vertices = 0;
    std::vector<std::vector<Edge>> edges;   // per vertex
    std::vector<Stub> stubs;                // ordered by destination
    std::unordered_map<int, int> vertex_of; // router index -> vertex

    int add_vertex() {
        edges.emplace_back();
        return static_cast<int>(edges.size()) - 1;
    }
};

// A router's intra- and inter-area paths as the domain is worked out, and
// as the rounds read them once it is (they never change then).
using OspfWorkingTable = std::map<OspfDestination, OspfPath>;
using OspfTable = FlatMap<OspfDestination, OspfPath>;

// The path to the boundary router of table, or null: of its paths through
// each area (intra-area where there is one, else inter-area) the least
// cost, on equal cost the one through the area of the highest ID. Paths
// are never merged across areas.
template <typename Table>
const OspfPath* boundary_router_path(const Table& table, int router) {
    const OspfPath* chosen = nullptr;
    // Ascending area: on equal cost the later, higher area wins.
    for (auto at = table.lower_bound(OspfDestination::boundary(router, 0));
         at != table.end() && at->first.boundary_router && at->first.router == router; ++at)
        if (chosen == nullptr || at->second.cost <= chosen->cost) chosen = &at->second;
    return chosen;
}

struct OspfDomain {
    OspfDomain(const Network& network, const std::vector<OspfConfig>& configs)
        : network(network), configs(configs) {}

    const Network& network;
    const std::vector<OspfConfig>& configs; // per router
    std::vector<Area> areas;
    std::map<uint32_t, size_t> area_index;
    std::vector<std::vector<size_t>> areas_of; // per router: its areas (indices), ascending ID
    std::vector<bool> border;                  // per router: an area border router
    std::vector<bool> boundary;                // per router: redistributes or originates the default
    std::vector<OspfWorkingTable> working;     // per router, while the domain is worked out
    std::vector<OspfTable> table;              // per router, once it is
    // per router while the domain is worked out: the paths to the border
    // routers of each of its areas, by (area index, border router)
    std::vector<std::map<std::pair<size_t, int>, OspfPath>> border_paths;
    int adjacencies = 0;

    // The area of that ID, added when new.
    Area& area(uint32_t id);
};

// Every router's working table made its table; what only the working out
// needs (the working tables, the paths to border routers) let go.
void settle_tables(OspfDomain& domain);

// Builds the areas' graphs from the configuration: router vertices,
// adjacencies (interfaces of one subnet in different areas are reported),
// border and boundary routers (a router in several areas without the
// backbone is reported), and stubs.
void build_areas(OspfDomain& domain, Warnings& warnings);

} // namespace routesim
