#include "shortest_paths.hpp"

#include <queue>
#include <tuple>

namespace routesim {

ShortestPathTree shortest_paths(const Area& area, int root) {
    constexpr int kUnreached = ShortestPathTree::kUnreached;
    const size_t n = area.edges.size();
    ShortestPathTree tree{std::vector<int>(n, kUnreached), std::vector<OspfHops>(n),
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
            OspfHops hops;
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

void intra_area_paths(OspfDomain& domain) {
    for (size_t a = 0; a < domain.areas.size(); ++a) {
        const Area& area = domain.areas[a];
        for (int root = 0; root < area.router_vertices; ++root) {
            const int root_router = area.routers[static_cast<size_t>(root)];
            const ShortestPathTree tree = shortest_paths(area, root);
            auto path_to = [&](int vertex, int extra_cost) {
                const size_t v = static_cast<size_t>(vertex);
                OspfPath path;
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
            OspfWorkingTable& table = domain.working[static_cast<size_t>(root_router)];
            const bool first_area = table.empty();
            std::optional<OspfPath> best;
            for (size_t i = 0; i < area.stubs.size(); ++i) {
                const Stub& stub = area.stubs[i];
                if (tree.cost[static_cast<size_t>(stub.vertex)] != ShortestPathTree::kUnreached)
                    keep_better(best, path_to(stub.vertex, stub.cost));
                const bool last_of_destination =
                    i + 1 == area.stubs.size() || area.stubs[i + 1].destination != stub.destination;
                if (!last_of_destination || !best) continue;
                if (first_area) {
                    table.emplace_hint(table.end(), stub.destination, std::move(*best));
                } else if (auto at = table.find(stub.destination); at == table.end()) {
                    table.emplace(stub.destination, std::move(*best));
                } else {
                    std::optional<OspfPath> held = std::move(at->second);
                    keep_better(held, *best);
                    at->second = std::move(*held);
                }
                best.reset();
            }
            for (int v = 0; v < area.router_vertices; ++v) {
                const int router = area.routers[static_cast<size_t>(v)];
                if (v != root && domain.border[static_cast<size_t>(router)] &&
                    tree.cost[static_cast<size_t>(v)] != ShortestPathTree::kUnreached)
                    domain.border_paths[static_cast<size_t>(root_router)][{a, router}] = path_to(v, 0);
            }
        }
    }
}

} // namespace routesim
