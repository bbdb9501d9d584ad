/*
 * Follows a packet hop by hop through the routers' tables as a depth-first walk that remembers
 * each router's outcome. to_address builds a Walk that borrows the Forwarding's per-router state
 * and results. visit marks a router as on the way and calls follow, which looks up the
 * destination, has expand turn the matched route's next hops into steps, and visits the router
 * each step leads to. A router met again while still on the way ends in a loop, one already done
 * returns its stored result, and the Walk's destructor clears only the routers it touched.
 */
#include "forwarding.hpp"

#include <algorithm>

namespace routesim {

namespace {

// Where one next hop of a route sends a packet.
struct Step {
    enum class Kind { Discard, Attached, Adjacent, Unresolved } kind;
    Address address = 0; // Adjacent: the neighbour's address
};

// A route's recursion through BGP and static next hops ends here.
constexpr int kMaxRecursion = 8;

} // namespace

struct Forwarding::Walk {
    Walk(const Forwarding& forwarding, Address address)
        : forwarding(forwarding), address(address), state(forwarding.walk_state_),
          results(forwarding.walk_results_) {
        // resize only adds entries, unvisited and empty, when the network has grown; entries from
        // earlier walks are already unvisited because each walk resets what it touched.
        state.resize(forwarding.network_.routers.size(), kUnvisited);
        results.resize(forwarding.network_.routers.size());
    }
    // The scratch the forwarding lends, handed back as it was found: a
    // session's walk touches few routers of a large network.
    ~Walk() {
        for (int router : visited) {
            state[static_cast<size_t>(router)] = kUnvisited;
            results[static_cast<size_t>(router)] = {};
        }
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    ForwardingResult visit(int router);

    const Forwarding& forwarding;
    const Address address;

private:
    enum State : char { kUnvisited, kOnTheWay, kDone };

    // The steps route's next hops take at router; through_default set when
    // a recursion passed a default route.
    void expand(int router, const Route& route, int depth, std::vector<Step>& steps,
                bool& through_default) const;
    ForwardingResult follow(int router);

    std::vector<char>& state;
    std::vector<ForwardingResult>& results; // of each router done: from it on
    std::vector<int> visited;
    std::vector<int> way; // the routers on the way now
};

void Forwarding::Walk::expand(int router, const Route& route, int depth, std::vector<Step>& steps,
                              bool& through_default) const {
    const Router& own = forwarding.network_.routers[static_cast<size_t>(router)];
    const RoutingTable& table = forwarding.tables_[static_cast<size_t>(router)];
    for (const NextHop& hop : route.next_hops) {
        // A static route's next hop of address 0 discards. A next hop the router owns marks a
        // connected route, so the packet goes straight to whoever holds the destination.
        if (route.protocol == Protocol::Static && hop.address == 0) {
            steps.push_back({Step::Kind::Discard});
        } else if (own.owns(hop.address)) {
            steps.push_back({Step::Kind::Attached});
        } else if (const Route* via = table.longest_match(hop.address, route.prefix); via == nullptr) {
            steps.push_back({Step::Kind::Unresolved});
        } else if (via->protocol == Protocol::Direct) {
            steps.push_back({Step::Kind::Adjacent, hop.address});
        } else if (depth == kMaxRecursion) {
            steps.push_back({Step::Kind::Unresolved});
        } else {
            through_default = through_default || via->prefix == kDefaultPrefix;
            // The resolving route's own next hops are expanded at this same router, so each of its
            // equal-cost hops becomes a step of its own.
            expand(router, *via, depth + 1, steps, through_default);
        }
    }
}

ForwardingResult Forwarding::Walk::visit(int router) {
    const size_t r = static_cast<size_t>(router);
    if (state[r] == kDone) return results[r];
    if (state[r] == kOnTheWay) {
        ForwardingResult loop;
        loop.end = ForwardingEnd::Loop;
        // The loop runs from where this router was first entered to the router that came back to
        // it: with way A, B, C and visit(B), it is B, C.
        loop.routers.assign(std::find(way.begin(), way.end(), router), way.end());
        return loop;
    }
    state[r] = kOnTheWay;
    visited.push_back(router);
    way.push_back(router);
    ForwardingResult result = follow(router);
    way.pop_back();
    state[r] = kDone;
    results[r] = result;
    return result;
}

ForwardingResult Forwarding::Walk::follow(int router) {
    const Network& network = forwarding.network_;
    ForwardingResult result;
    auto ended = [&](ForwardingEnd end, Address next_hop = 0) {
        result.end = end;
        result.routers = {router};
        result.next_hop = next_hop;
        return result;
    };
    // A router owning the destination delivers the packet, which is the default result, with an
    // empty router list.
    if (network.routers[static_cast<size_t>(router)].owns(address)) return result;
    const Route* route = forwarding.tables_[static_cast<size_t>(router)].longest_match(address);
    if (route == nullptr) return ended(ForwardingEnd::NoRoute);
    result.through_default = route->prefix == kDefaultPrefix;
    std::vector<Step> steps;
    expand(router, *route, 0, steps, result.through_default);
    for (const Step& step : steps) {
        int next = -1;
        switch (step.kind) {
        case Step::Kind::Discard:
            return ended(ForwardingEnd::Discarded);
        case Step::Kind::Unresolved:
            return ended(ForwardingEnd::NoRoute);
        case Step::Kind::Attached:
            next = network.owner_of(address);
            if (next < 0) return ended(ForwardingEnd::NotARouter, address);
            break;
        case Step::Kind::Adjacent:
            next = network.owner_of(step.address);
            if (next < 0) return ended(ForwardingEnd::NotARouter, step.address);
            break;
        }
        const ForwardingResult further = visit(next);
        result.through_default = result.through_default || further.through_default;
        // Every branch must deliver, so a delivered one only moves on to the next step; the first
        // branch that fails decides the result.
        if (further.end == ForwardingEnd::Delivered) continue;
        const bool through_default = result.through_default;
        result = further;
        result.through_default = through_default;
        // A loop already lists just its own routers. Other ends gain this router in front, which
        // builds the way from the start router.
        if (result.end != ForwardingEnd::Loop) result.routers.insert(result.routers.begin(), router);
        return result;
    }
    // Every step delivered: the result stays Delivered and carries the default flag gathered from
    // all branches.
    return result;
}

ForwardingResult Forwarding::to_address(int from, Address destination) const {
    // Each call lends the Forwarding's shared state arrays to its Walk, so calls on one Forwarding
    // must not overlap; no outcome is kept from one call to the next.
    Walk walk(*this, destination);
    return walk.visit(from);
}

std::string routers_text(const Network& network, const std::vector<int>& routers, bool loop) {
    std::string text;
    for (int router : routers)
        text += (text.empty() ? "" : " -> ") + network.routers[static_cast<size_t>(router)].name;
    if (loop && !routers.empty()) text += " -> " + network.routers[static_cast<size_t>(routers.front())].name;
    return text;
}

} // namespace routesim
