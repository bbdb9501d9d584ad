// Where packets go: the routers' tables read as a router's forwarding reads
// them. A packet takes the longest route holding its destination; a route's
// next hop that lies on none of the router's subnets is resolved through the
// router's own table (a BGP next hop through the IGP route to it), so each
// step leaves by an interface towards a neighbour on a shared subnet. The
// router holding that neighbour's address is found through the network's
// address index (routesim::Network::owner_of), built once from the model.
//
// The trace of one destination (trace.hpp) and the check of every prefix
// for loops and black holes (loops.hpp) both walk these steps, on a
// routing export file's tables or on a simulation's.
#pragma once

#include <vector>

#include "core/network.hpp"
#include "core/routing_table.hpp"

namespace forwarding {

using routesim::Address;
using routesim::Prefix;
using routesim::Route;

// One way out of a router for packets matching one of its routes.
struct Step {
    enum class Kind {
        Forward,    // handed to next_hop, an address on a subnet of the router
        Connected,  // the route is the router's own subnet: onto it, to the destination itself
        Discard,    // a route to nowhere: Null0, a blackhole (next hop 0.0.0.0), or no next hop at all
        Unresolved, // the route's next_hop lies on no subnet of the router and no route of its reaches it
    };
    Kind kind = Kind::Forward;
    Address next_hop = 0; // Forward, Unresolved
    int interface =
        -1; // Forward, Connected: the router's interface it leaves by; -1 when the model has none there
    int router = -1; // Forward: the router holding next_hop; -1 when no router of the model holds it
    // The route's own next hop the step was resolved from: next_hop itself
    // when a subnet of the router holds it (Forward, Unresolved, Discard).
    Address resolving = 0;

    // The same way out, whichever of the route's next hops led to it.
    bool same_way(const Step& other) const {
        return kind == other.kind && next_hop == other.next_hop && interface == other.interface &&
               router == other.router;
    }
};

// The routers of a network and their tables, as forwarding reads them.
class Forwarding {
public:
    // tables[i] is the table of network.routers[i], null for a router the
    // tables leave out; both outlive this.
    Forwarding(const routesim::Network& network, std::vector<const routesim::RoutingTable*> tables);

    const routesim::Network& network() const { return network_; }
    int router_count() const { return static_cast<int>(tables_.size()); }
    const routesim::RoutingTable* table(int router) const { return tables_[static_cast<size_t>(router)]; }
    bool external(int router) const { return network_.routers[static_cast<size_t>(router)].external_as; }

    // The route router forwards destination by (the longest holding it);
    // null when it has none, or no table.
    const Route* route_for(int router, Address destination) const;

    // The ways out of router for packets matching its route, in the order
    // of the route's next hops (each resolved in turn), none twice.
    std::vector<Step> steps(int router, const Route& route) const;

    // The interface of router whose subnet holds address (a loopback's
    // only when it is the address itself); -1 for none.
    int interface_holding(int router, Address address) const;

private:
    void resolve(int router, Address route_next_hop, Address next_hop, const Prefix& resolving, int depth,
                 std::vector<Step>& out) const;
    int interface_of_subnet(int router, const Prefix& subnet) const;

    const routesim::Network& network_;
    std::vector<const routesim::RoutingTable*> tables_;
};

} // namespace forwarding
