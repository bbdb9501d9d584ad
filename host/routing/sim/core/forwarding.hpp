// Forwarding through the tables of a round, hop by hop: where a packet
// goes when every router on the way forwards it by its own longest match.
// BGP sessions come up only when their packets get through.
//
// A route's next hops are followed to the routers they belong to: a next
// hop on a subnet the router is attached to is the router holding that
// address; one further away (a BGP next hop) is resolved through the
// router's own table to the neighbours it is reached through; the
// router's own address (a connected route) hands the packet to whoever
// holds the destination on that subnet. Every equal-cost next hop is
// followed: a packet gets through only when it does on each of them, as a
// router may send any flow over any of them.
//
// The loops and black holes of the final tables are host/routing/forwarding's
// check, which reads any tables, a routing export file's too; that library
// is built on this one, so a run cannot call it, and a session wants one
// verdict per end each round (every router's outcome kept for the next
// session), not every branch traced.
#pragma once

#include <string>
#include <vector>

#include "network.hpp"
#include "routing_table.hpp"

namespace routesim {

enum class ForwardingEnd {
    Delivered, // reached the destination
    NoRoute,   // a router on the way has no route
    Discarded, // a router on the way has a discard route
    Loop,      // the next hops come back to a router already on the way
    NotARouter // a next hop (or the destination on an attached subnet) is no router's address
};

struct ForwardingResult {
    ForwardingEnd end = ForwardingEnd::Delivered;
    // NoRoute, Discarded, NotARouter: the routers from the start to the one
    // where it ends; Loop: the routers on the loop, in order.
    std::vector<int> routers;
    Address next_hop = 0;         // NotARouter: the address no router holds
    bool through_default = false; // some router on the way forwarded by a default route
};

class Forwarding {
public:
    // Both outlive it.
    Forwarding(const Network& network, const std::vector<RoutingTable>& tables)
        : network_(network), tables_(tables) {}

    // A packet from router from to destination, which a router holds.
    ForwardingResult to_address(int from, Address destination) const;

private:
    struct Walk;

    const Network& network_;
    const std::vector<RoutingTable>& tables_;
    // A walk's state of each router, lent to one walk at a time.
    mutable std::vector<char> walk_state_;
    mutable std::vector<ForwardingResult> walk_results_;
};

// "top.r1 -> top.r2 -> top.r1" for a loop (its first router repeated),
// "top.r1 -> top.r2" for a way.
std::string routers_text(const Network& network, const std::vector<int>& routers, bool loop);

} // namespace routesim
