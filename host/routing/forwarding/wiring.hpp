// Where a trace's branches run in the model: the nodes and links each one
// crosses, the switches and hubs between two routers included, so that a
// path object drawn over the model can be connected through them (node,
// link, node, ..., node, as a path's route runs).
#pragma once

#include <map>
#include <vector>

#include "trace.hpp"
#include "xeqed.h"

namespace forwarding {

class Wiring {
public:
    // The model's links, and those on the interfaces of the routers of
    // forwarding's network (read from the same model); forwarding outlives
    // this.
    Wiring(XeqT_Model_Handle model, const Forwarding& forwarding);

    // The objects from node from to node to, through links and nodes that
    // bridge (routesim::bridges): from, link, node, link, ..., to, the
    // fewest links first. from leaves by from_link and to is reached by
    // to_link where they are given (not 0). Empty when nothing joins them
    // so, or from is to.
    std::vector<XeqT_Obj_Handle> between(XeqT_Obj_Handle from, XeqT_Obj_Handle from_link, XeqT_Obj_Handle to,
                                         XeqT_Obj_Handle to_link) const;

    // The objects branch runs through: from start (a host the trace began
    // at; 0 for a trace from its first router) to the node the packet last
    // reaches, end when it is delivered there (the host holding the
    // destination on a router's connected subnet; 0 for none). Each hop
    // goes the way its router's interface leads, to the interface of the
    // next router that holds the next hop; routers the model does not join
    // follow one another directly (node, node).
    std::vector<XeqT_Obj_Handle> route(const Branch& branch, XeqT_Obj_Handle start,
                                       XeqT_Obj_Handle end) const;

private:
    XeqT_Obj_Handle node_of(int router) const;
    // The link on the router's interface (an index into its interfaces);
    // 0 for a loopback, an interface without a link, or none.
    XeqT_Obj_Handle link_of(int router, int interface) const;
    void extend(std::vector<XeqT_Obj_Handle>& objects, XeqT_Obj_Handle to, XeqT_Obj_Handle from_link,
                XeqT_Obj_Handle to_link) const;

    const Forwarding& forwarding_;
    std::map<XeqT_Obj_Handle, std::vector<XeqT_Obj_Handle>> links_; // each node's links, in model order
    std::vector<std::vector<XeqT_Obj_Handle>> interface_links_;     // per router, per physical interface
};

} // namespace forwarding
