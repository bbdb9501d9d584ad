// The trace of one destination from one router, hop by hop, down every
// equal-cost branch, each to its fate.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "forwarding.hpp"

namespace forwarding {

// How a branch ends.
enum class Fate {
    Delivered,    // at the router holding the address, or onto a connected subnet holding it
    ExitsNetwork, // handed to an external AS node, or to an address no router of the model holds
    NoRoute, // a router without a route to the destination (or without a table), or to its route's next hop
    NullRouted, // a route to nowhere: Null0, a blackhole
    Loop,       // back at a router the branch passed
    HopLimit,   // kHopLimit hops without an end
};

// "delivered", "exits network", "no route", "null routed", "loop", "hop limit".
const char* fate_name(Fate fate);

// A packet's time to live; and how many branches are followed before the
// trace stops (equal-cost splits double them at each router).
inline constexpr size_t kHopLimit = 64;
inline constexpr size_t kBranchLimit = 1024;

// A router forwarding the packet: the route it matched and the step it took.
struct Hop {
    int router = -1;
    const Route* route = nullptr;
    // Forward: next_hop the address handed to; Connected: next_hop the
    // destination itself; Discard and Unresolved as Step says.
    Step step;
};

struct Branch {
    std::vector<Hop> hops;
    Fate fate = Fate::Delivered;
    // Where the branch ends: the router holding the destination or putting
    // it onto its subnet (-1: a host delivered on its own subnet, no router
    // crossed), the external AS node it was handed to, else the router
    // where it stopped (the last one passed for a loop).
    int at = -1;
    std::vector<int> cycle; // Loop: the routers of the cycle, from the one met again
};

struct Trace {
    std::vector<Branch> branches; // in the order of each router's next hops
    bool truncated = false;       // kBranchLimit branches and more not followed
};

// The trace of destination from router (an external AS node it starts at
// forwards like any router; one it reaches ends the branch).
Trace trace(const Forwarding& forwarding, int router, Address destination);

// The trace from a host: delivered straight on its own subnet (no router
// crossed), else from its default gateway router.
Trace trace_from_host(const Forwarding& forwarding, const routesim::InterfaceAddress& host, int gateway,
                      Address destination);

} // namespace forwarding
