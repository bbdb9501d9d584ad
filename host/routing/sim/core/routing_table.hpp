// A router's routing table: for each prefix the one selected route, with
// all its equal-cost next hops.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "prefix.hpp"

namespace routesim {

// Protocols in the order that breaks a tie of administrative distances
// (common routers never configure one; the order keeps runs deterministic).
// The simulation runs the first four; the others come only from tables
// captured on real routers.
enum class Protocol { Direct, Static, Ospf, Bgp, Isis, Rip, Igrp, Eigrp, None };

// Administrative distances of the protocols whose distance is fixed.
inline constexpr int kDistanceDirect = 0;
inline constexpr int kDistanceExternalBgp = 20;
inline constexpr int kDistanceOspf = 110;
inline constexpr int kDistanceInternalBgp = 200;
// A route of this distance is never installed: routers take it as unusable.
inline constexpr int kDistanceNeverInstalled = 255;

// Kinds of OSPF route, best first.
enum class OspfPathType { IntraArea, InterArea, External1, External2 };

struct NextHop {
    Address address = 0;
    double time = -1.0; // insert time, seconds; negative: none recorded

    bool operator==(const NextHop&) const = default;
};

struct Route {
    Prefix prefix;
    Protocol protocol = Protocol::Direct;
    int process = -1; // OSPF process tag, the router's AS for BGP, else -1
    int distance = kDistanceDirect;
    int metric = 0;                 // as written to the file
    std::vector<NextHop> next_hops; // ascending address, no address twice
    // What redistribution needs to know of the route.
    OspfPathType ospf_type = OspfPathType::IntraArea; // OSPF routes only
    bool internal_bgp = false;                        // BGP routes only

    bool operator==(const Route&) const = default;
};

// Adds next_hop to route's next hops, keeping them ordered and unique (an
// address already there keeps its earlier time).
void add_next_hop(Route& route, NextHop next_hop);

class RoutingTable {
public:
    // Offers a candidate: it replaces the route of its prefix when its
    // administrative distance is lower (on a tie, the protocol earlier in
    // Protocol's order); otherwise the table keeps its route.
    void offer(Route route);

    const Route* find(const Prefix& prefix) const;
    // The route of the longest prefix holding address, or null. With
    // excluded, routes for that prefix are skipped: a route is never
    // resolved through itself or another route of its own prefix.
    const Route* longest_match(Address address) const;
    const Route* longest_match(Address address, const Prefix& excluded) const;

    // In prefix order (address, then length), the order of the export file.
    const std::map<Prefix, Route>& routes() const { return routes_; }
    // The routes taken out, the table left empty.
    std::map<Prefix, Route> take_routes() && {
        lengths_ = 0;
        return std::exchange(routes_, {});
    }
    size_t size() const { return routes_.size(); }
    bool operator==(const RoutingTable& other) const { return routes_ == other.routes_; }

private:
    std::map<Prefix, Route> routes_;
    uint64_t lengths_ = 0; // bit n set: a route of length n is present
};

} // namespace routesim
