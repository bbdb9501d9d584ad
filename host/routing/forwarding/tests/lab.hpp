// Networks for the forwarding tests, written as text: routers with their
// interfaces, and the routes of their tables as an export file gives them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forwarding.hpp"
#include "loops.hpp"
#include "trace.hpp"

namespace forwarding::test {

class Lab {
public:
    // Interfaces "NAME A.B.C.D/LEN", "lo NAME A.B.C.D/LEN" for a loopback,
    // "down NAME A.B.C.D/LEN" for one shut.
    void router(const std::string& name, const std::vector<std::string>& interfaces, bool external = false);
    // Routes "PREFIX PROTOCOL METRIC [NEXT_HOP...]" added to the router's
    // table, which it then has (an empty list: an empty one).
    void routes(const std::string& router, const std::vector<std::string>& routes);

    // The network as built so far; routers and routes added later are not seen.
    const Forwarding& forwarding();
    int index(const std::string& name) const;

    // One line a branch: "a[PREFIX > NEXT_HOP INTERFACE] b[...] => FATE at ROUTER [cycle ...]",
    // then "(truncated)" when it was.
    std::vector<std::string> describe(const Trace& trace) const;
    // One line a fault: "PREFIX loop a b c", "PREFIX black hole b from a", "... lacks A.B.C.D".
    std::vector<std::string> describe(const std::vector<ForwardingFault>& faults) const;

private:
    std::string name(int router) const;

    routesim::Network network_;
    // Per router, the routes given (none: no table), made tables once the
    // lab is asked to forward.
    std::vector<std::optional<std::vector<routesim::Route>>> routes_;
    std::vector<std::optional<routesim::RoutingTable>> tables_;
    std::optional<Forwarding> forwarding_;
};

// The network most tests trace through (lab.cpp draws it).
Lab triangle();

} // namespace forwarding::test
