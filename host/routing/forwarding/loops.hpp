// Every loop and black hole of a network's tables at once: for each prefix
// of any table, the graph of where each router sends packets to it, and
// what in that graph cycles or ends at a router without a route.
//
// A prefix stands for the addresses of it that no longer prefix of any
// table holds (those whose packets every router forwards by its route for
// the prefix, or by a shorter one); a prefix that longer ones cover whole
// has none and is not checked. Prefixes whose routers all take the same
// steps share one graph, so that a thousand external routes behind one
// next hop cost one graph.
//
// External AS nodes stand for other networks: a packet handed to one has
// left, as in a trace, and their own tables are not checked; neither are
// the routers without a table (the check of the file names them).
#pragma once

#include <optional>
#include <vector>

#include "forwarding.hpp"

namespace forwarding {

struct ForwardingFault {
    enum class Kind {
        Loop,      // routers: those of the cycle, in network order
        BlackHole, // routers: the one router where packets end without a route
    };
    Kind kind = Kind::Loop;
    Prefix prefix;
    std::vector<int> routers;
    // BlackHole: the routers that forward to it, in network order.
    std::vector<int> from;
    // BlackHole: the next hop of its route that it has no route to; none
    // when it has no route to the prefix at all.
    std::optional<Address> unresolved;

    bool operator==(const ForwardingFault&) const = default;
};

// The faults of every prefix, in prefix order (address, then length);
// for one prefix, loops first, then black holes, each in network order.
std::vector<ForwardingFault> find_forwarding_faults(const Forwarding& forwarding);

} // namespace forwarding
