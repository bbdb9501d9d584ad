#include "loops.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

namespace forwarding {
namespace {

using Kind = ForwardingFault::Kind;
using Routes = routesim::RouteMap;

// What a router does with the packets of a prefix, as a number shared by
// every router and prefix doing the same: where its steps lead.
using Action = uint32_t;
constexpr Action kNoRoute = 0;
constexpr Action kNotChecked = 1; // an external AS node, a router without a table

// A step as the graph sees it: where it leads, and for an unresolved
// step, the next hop the router lacks.
struct Edge {
    Step::Kind kind;
    int router;     // Forward: the router handed to (checked or not), else -1
    Address lacked; // Unresolved
    auto operator<=>(const Edge&) const = default;
};

class Actions {
public:
    Action of(const std::vector<Step>& steps) {
        std::vector<Edge> edges;
        for (const Step& step : steps)
            edges.push_back({step.kind, step.kind == Step::Kind::Forward ? step.router : -1,
                             step.kind == Step::Kind::Unresolved ? step.next_hop : 0});
        const auto [at, added] =
            numbers_.try_emplace(std::move(edges), static_cast<Action>(list_.size()) + 2);
        if (added) list_.push_back(&at->first);
        return at->second;
    }
    // The edges of an action other than kNoRoute and kNotChecked.
    const std::vector<Edge>& edges(Action action) const { return *list_[action - 2]; }

private:
    std::map<std::vector<Edge>, Action> numbers_;
    std::vector<const std::vector<Edge>*> list_;
};

// The prefixes of every checked table, in prefix order, each with the
// nearest other one holding it and an address of it that no longer one
// holds (the witness), when it has one.
struct PrefixTree {
    std::vector<Prefix> prefixes;
    std::vector<int> depth; // 0 for a prefix no other holds
    std::vector<std::optional<Address>> witness;
};

uint64_t last_address(const Prefix& prefix) {
    return uint64_t{prefix.address} + (uint64_t{1} << (32 - prefix.length)) - 1;
}

PrefixTree prefix_tree(const Forwarding& forwarding, const std::vector<int>& routers) {
    PrefixTree tree;
    for (int router : routers)
        for (const Route& route : forwarding.table(router)->routes()) tree.prefixes.push_back(route.prefix);
    std::sort(tree.prefixes.begin(), tree.prefixes.end());
    tree.prefixes.erase(std::unique(tree.prefixes.begin(), tree.prefixes.end()), tree.prefixes.end());
    const size_t count = tree.prefixes.size();
    tree.depth.assign(count, 0);
    // The lowest address of each prefix not yet found inside a longer one:
    // its children come in address order, each taking its share off the
    // front or leaving a gap before it.
    std::vector<uint64_t> lowest(count);
    std::vector<bool> gap(count, false);
    std::vector<size_t> holders; // the prefixes holding the current one, outermost first
    for (size_t i = 0; i < count; ++i) {
        const Prefix& prefix = tree.prefixes[i];
        lowest[i] = prefix.address;
        while (!holders.empty() && !tree.prefixes[holders.back()].contains(prefix.address))
            holders.pop_back();
        if (!holders.empty()) {
            const size_t parent = holders.back();
            if (lowest[parent] < prefix.address)
                gap[parent] = true;
            else if (!gap[parent])
                lowest[parent] = last_address(prefix) + 1;
        }
        tree.depth[i] = static_cast<int>(holders.size());
        holders.push_back(i);
    }
    tree.witness.resize(count);
    for (size_t i = 0; i < count; ++i)
        if (lowest[i] <= last_address(tree.prefixes[i])) tree.witness[i] = static_cast<Address>(lowest[i]);
    return tree;
}

// The strongly connected components of a graph that hold a cycle (two
// routers or more, or one sending to itself), each in network order.
// Tarjan's algorithm, iterative: a long chain of routers must not
// overflow the stack.
std::vector<std::vector<int>> cycles(const std::vector<std::vector<int>>& edges) {
    const int count = static_cast<int>(edges.size());
    std::vector<int> index(static_cast<size_t>(count), -1), low(static_cast<size_t>(count), 0);
    std::vector<bool> on_stack(static_cast<size_t>(count), false);
    std::vector<int> stack;
    std::vector<std::pair<int, size_t>> calls; // router, next edge to look at
    std::vector<std::vector<int>> found;
    int next = 0;
    for (int start = 0; start < count; ++start) {
        if (index[static_cast<size_t>(start)] >= 0 || edges[static_cast<size_t>(start)].empty()) continue;
        calls.emplace_back(start, 0);
        while (!calls.empty()) {
            auto& [node, edge] = calls.back();
            const size_t v = static_cast<size_t>(node);
            if (edge == 0 && index[v] < 0) {
                index[v] = low[v] = next++;
                stack.push_back(node);
                on_stack[v] = true;
            }
            if (edge < edges[v].size()) {
                const size_t w = static_cast<size_t>(edges[v][edge++]);
                if (index[w] < 0)
                    calls.emplace_back(static_cast<int>(w), 0);
                else if (on_stack[w])
                    low[v] = std::min(low[v], index[w]);
                continue;
            }
            if (low[v] == index[v]) {
                std::vector<int> component;
                int member;
                do {
                    member = stack.back();
                    stack.pop_back();
                    on_stack[static_cast<size_t>(member)] = false;
                    component.push_back(member);
                } while (member != node);
                const bool to_itself = std::find(edges[v].begin(), edges[v].end(), node) != edges[v].end();
                if (component.size() > 1 || to_itself) {
                    std::sort(component.begin(), component.end());
                    found.push_back(std::move(component));
                }
            }
            const int done = node;
            calls.pop_back();
            if (!calls.empty()) {
                const size_t parent = static_cast<size_t>(calls.back().first);
                low[parent] = std::min(low[parent], low[static_cast<size_t>(done)]);
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The faults of one graph: each router's action for the prefix.
std::vector<ForwardingFault> faults_of(const std::vector<Action>& column, const Actions& actions) {
    const size_t count = column.size();
    std::vector<std::vector<int>> edges(count);
    std::vector<std::optional<Address>> lacked(count);
    for (size_t r = 0; r < count; ++r) {
        if (column[r] == kNoRoute || column[r] == kNotChecked) continue;
        for (const Edge& edge : actions.edges(column[r])) {
            if (edge.kind == Step::Kind::Unresolved && !lacked[r]) lacked[r] = edge.lacked;
            if (edge.kind == Step::Kind::Forward && edge.router >= 0 &&
                column[static_cast<size_t>(edge.router)] != kNotChecked)
                edges[r].push_back(edge.router);
        }
    }
    std::vector<ForwardingFault> faults;
    for (std::vector<int>& cycle : cycles(edges))
        faults.push_back({Kind::Loop, {}, std::move(cycle), {}, {}});
    std::vector<std::vector<int>> from(count);
    for (size_t r = 0; r < count; ++r)
        for (int to : edges[r])
            if (from[static_cast<size_t>(to)].empty() ||
                from[static_cast<size_t>(to)].back() != static_cast<int>(r))
                from[static_cast<size_t>(to)].push_back(static_cast<int>(r));
    for (size_t r = 0; r < count; ++r)
        if ((column[r] == kNoRoute && !from[r].empty()) || lacked[r])
            faults.push_back({Kind::BlackHole, {}, {static_cast<int>(r)}, std::move(from[r]), lacked[r]});
    return faults;
}

struct ColumnHash {
    size_t operator()(const std::vector<Action>& column) const {
        uint64_t hash = 1469598103934665603u;
        for (const Action action : column) hash = (hash ^ action) * 1099511628211u;
        return static_cast<size_t>(hash);
    }
};

} // namespace

std::vector<ForwardingFault> find_forwarding_faults(const Forwarding& forwarding) {
    const int count = forwarding.router_count();
    std::vector<int> checked;
    for (int r = 0; r < count; ++r)
        if (forwarding.table(r) != nullptr && !forwarding.external(r)) checked.push_back(r);
    const PrefixTree tree = prefix_tree(forwarding, checked);

    // Each checked router's action for each of its routes, in table order.
    Actions actions;
    std::vector<std::vector<Action>> own(static_cast<size_t>(count));
    for (int r : checked)
        for (const Route& route : forwarding.table(r)->routes())
            own[static_cast<size_t>(r)].push_back(actions.of(forwarding.steps(r, route)));

    // The prefixes in order, every router's action for each: its own route
    // for the prefix when it has one, else its action for the nearest
    // prefix holding it (kept per depth, as the order visits a prefix's
    // holders before it).
    struct Cursor {
        Routes::const_iterator at, end;
        size_t route = 0;
        std::array<Action, 33> by_depth{};
    };
    std::vector<Cursor> cursors;
    for (int r : checked)
        cursors.push_back(
            {forwarding.table(r)->routes().begin(), forwarding.table(r)->routes().end(), 0, {}});
    std::vector<Action> column(static_cast<size_t>(count), kNotChecked);
    std::unordered_map<std::vector<Action>, std::vector<ForwardingFault>, ColumnHash> graphs;
    std::vector<ForwardingFault> faults;
    for (size_t i = 0; i < tree.prefixes.size(); ++i) {
        const Prefix& prefix = tree.prefixes[i];
        const size_t depth = static_cast<size_t>(tree.depth[i]);
        for (size_t c = 0; c < checked.size(); ++c) {
            Cursor& cursor = cursors[c];
            Action action = depth > 0 ? cursor.by_depth[depth - 1] : kNoRoute;
            if (cursor.at != cursor.end && cursor.at->prefix == prefix) {
                action = own[static_cast<size_t>(checked[c])][cursor.route++];
                ++cursor.at;
            }
            cursor.by_depth[depth] = action;
            column[static_cast<size_t>(checked[c])] = action;
        }
        if (!tree.witness[i]) continue;
        auto graph = graphs.find(column);
        if (graph == graphs.end()) graph = graphs.emplace(column, faults_of(column, actions)).first;
        for (ForwardingFault fault : graph->second) {
            fault.prefix = prefix;
            faults.push_back(std::move(fault));
        }
    }
    return faults;
}

} // namespace forwarding
