/*
 * Lays trace branches over the model's topology. The constructor indexes every node's links and
 * each router's interface links once. between finds, breadth-first, the way with the fewest links
 * between two nodes through bridging nodes. extend appends one node to a growing object list,
 * inserting that way when there is one. route calls extend for each hop's router and for the
 * router or host it hands the packet to.
 */
#include "wiring.hpp"

#include <algorithm>
#include <deque>

#include "xeq_host.h"

namespace forwarding {
namespace {

// Returns the end of link that is not node; a node that is neither end gets end 0.
XeqT_Obj_Handle other_end(XeqT_Obj_Handle link, XeqT_Obj_Handle node) {
    const XeqT_Obj_Handle first = Xeq_Host_Link_End_Get(link, 0);
    return first == node ? Xeq_Host_Link_End_Get(link, 1) : first;
}

} // namespace

Wiring::Wiring(XeqT_Model_Handle model, const Forwarding& forwarding) : forwarding_(forwarding) {
    for (int i = 0, n = Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_LINK); i < n; ++i) {
        const XeqT_Obj_Handle link = Xeq_Topo_Object_Get(model, XEQC_OBJ_LINK, i);
        const XeqT_Obj_Handle a = Xeq_Host_Link_End_Get(link, 0), b = Xeq_Host_Link_End_Get(link, 1);
        // Links missing an end or joining a node to itself are never indexed, so between never
        // follows them.
        if (a == 0 || b == 0 || a == b) continue;
        links_[a].push_back(link);
        links_[b].push_back(link);
    }
    // There is one entry per router, in network order; a router without a node gets no links, so
    // link_of gives 0 for it.
    for (const routesim::Router& router : forwarding.network().routers)
        interface_links_.push_back(router.node != 0 ? routesim::interface_links(router.node)
                                                    : std::vector<XeqT_Obj_Handle>{});
}

std::vector<XeqT_Obj_Handle> Wiring::between(XeqT_Obj_Handle from, XeqT_Obj_Handle from_link,
                                             XeqT_Obj_Handle to, XeqT_Obj_Handle to_link) const {
    struct Came {
        XeqT_Obj_Handle node, link;
    };
    // Each node reached maps to the node and link it was reached by; from maps to zeros, which
    // stops the walk back through came.
    std::map<XeqT_Obj_Handle, Came> came{{from, {0, 0}}};
    std::deque<XeqT_Obj_Handle> waiting{from};
    // The search is breadth-first, so the first link found onto to lies on a way with the fewest
    // links; when from equals to, the loop never runs and the result is empty.
    for (; !waiting.empty() && from != to; waiting.pop_front()) {
        const XeqT_Obj_Handle node = waiting.front();
        const auto links = links_.find(node);
        if (links == links_.end()) continue;
        for (const XeqT_Obj_Handle link : links->second) {
            // from_link restricts only the first step out of from.
            if (node == from && from_link != 0 && link != from_link) continue;
            const XeqT_Obj_Handle next = other_end(link, node);
            if (next == to && (to_link == 0 || link == to_link)) {
                // The way is built backwards and then reversed. R1 by L1 to switch S by L2 to R2
                // gives R2 L2 S L1 R1, then R1 L1 S L2 R2; from's zero link is never pushed.
                std::vector<XeqT_Obj_Handle> way{to, link};
                for (XeqT_Obj_Handle at = node; at != 0; at = came.at(at).node) {
                    way.push_back(at);
                    if (came.at(at).link != 0) way.push_back(came.at(at).link);
                }
                std::reverse(way.begin(), way.end());
                return way;
            }
            // Only nodes that bridge are passed through, each at most once; to itself is matched
            // by the test above without needing to bridge.
            if (!came.count(next) && routesim::bridges(next)) {
                came.emplace(next, Came{node, link});
                waiting.push_back(next);
            }
        }
    }
    return {};
}

XeqT_Obj_Handle Wiring::node_of(int router) const {
    return router < 0 ? 0 : forwarding_.network().routers[static_cast<size_t>(router)].node;
}

XeqT_Obj_Handle Wiring::link_of(int router, int interface) const {
    if (router < 0 || interface < 0) return 0;
    const std::vector<XeqT_Obj_Handle>& links = interface_links_[static_cast<size_t>(router)];
    return static_cast<size_t>(interface) < links.size() ? links[static_cast<size_t>(interface)] : 0;
}

void Wiring::extend(std::vector<XeqT_Obj_Handle>& objects, XeqT_Obj_Handle to, XeqT_Obj_Handle from_link,
                    XeqT_Obj_Handle to_link) const {
    // A null node, or the node already last, adds nothing, so a router reached by consecutive hops
    // appears once.
    if (to == 0 || (!objects.empty() && objects.back() == to)) return;
    if (objects.empty()) {
        objects.push_back(to);
        return;
    }
    // way starts with objects.back(), which is already in the list; when there is no way, the node
    // follows directly (node, node).
    const std::vector<XeqT_Obj_Handle> way = between(objects.back(), from_link, to, to_link);
    if (way.empty())
        objects.push_back(to);
    else
        objects.insert(objects.end(), way.begin() + 1, way.end());
}

std::vector<XeqT_Obj_Handle> Wiring::route(const Branch& branch, XeqT_Obj_Handle start,
                                           XeqT_Obj_Handle end) const {
    const routesim::Network& network = forwarding_.network();
    std::vector<XeqT_Obj_Handle> objects;
    extend(objects, start, 0, 0);
    if (branch.hops.empty()) { // from a host, straight onto its own subnet
        // An empty branch comes from a host on its own subnet: it runs to the holding router, or
        // to end when no router holds the destination.
        extend(objects, branch.at >= 0 ? node_of(branch.at) : end, 0, 0);
        return objects;
    }
    for (size_t i = 0; i < branch.hops.size(); ++i) {
        const Hop& hop = branch.hops[i];
        // On the first hop this joins start to the gateway; on later hops the router is already
        // last, so nothing is added.
        extend(objects, node_of(hop.router), 0, 0); // a host to its gateway
        const XeqT_Obj_Handle leaving = link_of(hop.router, hop.step.interface);
        // Onto a connected subnet, the destination's holder takes it: a
        // router, or the host the branch is delivered to.
        const int next = hop.step.kind == Step::Kind::Forward     ? hop.step.router
                         : hop.step.kind == Step::Kind::Connected ? network.owner_of(hop.step.next_hop)
                                                                  : -1;
        // The next router is entered by the link on its interface holding next_hop. A connected
        // last hop with no holding router runs to the end host by the leaving link, while discard
        // and unresolved hops add nothing.
        if (next >= 0)
            extend(objects, node_of(next), leaving,
                   link_of(next, forwarding_.interface_holding(next, hop.step.next_hop)));
        else if (hop.step.kind == Step::Kind::Connected && i + 1 == branch.hops.size())
            extend(objects, end, leaving, 0);
    }
    return objects;
}

} // namespace forwarding
