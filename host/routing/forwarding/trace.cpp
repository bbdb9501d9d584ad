/*
 * Follows one destination depth-first through the routers' tables. A Walk keeps the hops of the
 * branch being walked on a stack, along with each router's place on that stack. visit decides
 * whether the current router ends the branch or forwards; for each step of its matched route it
 * pushes one hop and hands the step to take, which visits the next router or ends the branch. end
 * copies the stack into the Trace until kBranchLimit branches are kept. trace runs a fresh Walk
 * for each call, while trace_from_host answers destinations on the host's own subnet without one.
 */
#include "trace.hpp"

namespace forwarding {
namespace {

// A depth-first walk: each router's steps in order, the hops of the branch
// being walked kept on a stack, so that branches come out in a stable
// order and a router met again is known at once.
class Walk {
public:
    Walk(const Forwarding& forwarding, Address destination)
        : forwarding_(forwarding), destination_(destination),
          position_(static_cast<size_t>(forwarding.router_count()), -1) {}

    // first is true only for the starting router, so an external node the trace begins at forwards
    // instead of ending at once; trace_ is moved out, so a Walk serves one run.
    Trace run(int router) {
        visit(router, true);
        return std::move(trace_);
    }

private:
    void visit(int router, bool first) {
        if (trace_.truncated) return;
        const routesim::Network& network = forwarding_.network();
        // A router already on the stack closes a loop, and the cycle runs from its hop to the top.
        // For example, a, b, c met again at a gives cycle a b c, ending at c, the last router
        // passed.
        if (const int seen = position_[static_cast<size_t>(router)]; seen >= 0) {
            std::vector<int> cycle;
            for (size_t i = static_cast<size_t>(seen); i < hops_.size(); ++i)
                cycle.push_back(hops_[i].router);
            return end(Fate::Loop, hops_.back().router, std::move(cycle));
        }
        // Ownership is tested before the table, so the holder takes the packet whatever its routes
        // say; the loop test comes first, so a holder met twice is still a loop.
        if (network.owner_of(destination_) == router) return end(Fate::Delivered, router);
        if (!first && forwarding_.external(router)) return end(Fate::ExitsNetwork, router);
        // With kHopLimit hops already on the stack, the next router ends the branch here before
        // its table is read.
        if (hops_.size() >= kHopLimit) return end(Fate::HopLimit, router);
        const Route* route = forwarding_.route_for(router, destination_);
        if (route == nullptr) return end(Fate::NoRoute, router);
        // The router is marked while its steps are walked and cleared after, so equal-cost
        // siblings may both pass it without either being counted a loop.
        position_[static_cast<size_t>(router)] = static_cast<int>(hops_.size());
        for (const Step& step : forwarding_.steps(router, *route)) {
            if (trace_.truncated) break;
            // The hop is pushed before take so that end copies it into the branch, and popped so
            // the next step starts from the same stack.
            hops_.push_back({router, route, step});
            take(router, step);
            hops_.pop_back();
        }
        position_[static_cast<size_t>(router)] = -1;
    }

    void take(int router, const Step& step) {
        switch (step.kind) {
        case Step::Kind::Connected: {
            // The hop's next hop on the stack becomes the destination itself; a router of the
            // model holding it continues the walk, else the packet is delivered here.
            hops_.back().step.next_hop = destination_;
            // Onto the subnet: a router there holding the address takes it.
            const int holder = forwarding_.network().owner_of(destination_);
            return holder >= 0 ? visit(holder, false) : end(Fate::Delivered, router);
        }
        case Step::Kind::Forward:
            // A next hop that no router holds (-1) leaves the model at this router.
            return step.router >= 0 ? visit(step.router, false) : end(Fate::ExitsNetwork, router);
        case Step::Kind::Discard:
            return end(Fate::NullRouted, router);
        case Step::Kind::Unresolved:
            return end(Fate::NoRoute, router);
        }
    }

    void end(Fate fate, int at, std::vector<int> cycle = {}) {
        // Once kBranchLimit branches are kept, the next ending is dropped and only marks the trace
        // truncated, which stops every visit and step still pending.
        if (trace_.branches.size() == kBranchLimit) {
            trace_.truncated = true;
            return;
        }
        trace_.branches.push_back({hops_, fate, at, std::move(cycle)});
    }

    const Forwarding& forwarding_;
    const Address destination_;
    std::vector<int> position_; // per router, its hop on the branch being walked, -1 when not on it
    std::vector<Hop> hops_;
    Trace trace_;
};

} // namespace

const char* fate_name(Fate fate) {
    switch (fate) {
    case Fate::Delivered:
        return "delivered";
    case Fate::ExitsNetwork:
        return "exits network";
    case Fate::NoRoute:
        return "no route";
    case Fate::NullRouted:
        return "null routed";
    case Fate::Loop:
        return "loop";
    case Fate::HopLimit:
        return "hop limit";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

Trace trace(const Forwarding& forwarding, int router, Address destination) {
    return Walk(forwarding, destination).run(router);
}

Trace trace_from_host(const Forwarding& forwarding, const routesim::InterfaceAddress& host, int gateway,
                      Address destination) {
    // On the host's subnet the result is one branch with no hops, at the holder of the
    // destination, or -1 when no router holds it.
    if (!host.subnet().contains(destination)) return trace(forwarding, gateway, destination);
    Trace direct;
    direct.branches.push_back({{}, Fate::Delivered, forwarding.network().owner_of(destination), {}});
    return direct;
}

} // namespace forwarding
