// A router's routing table: for each prefix the one selected route, with
// all its equal-cost next hops. Tables are built whole from their routes and
// only read afterwards, so they are kept in flat sorted storage: a network
// of 10,000 routers holds tens of millions of routes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "flat_map.hpp"
#include "inline_vector.hpp"
#include "prefix.hpp"

namespace routesim {

// Protocols in the order that breaks a tie of administrative distances
// (common routers never configure one; the order keeps runs deterministic).
// The simulation runs the first four; the others come only from tables
// captured on real routers.
enum class Protocol : uint8_t { Direct, Static, Ospf, Bgp, Isis, Rip, Igrp, Eigrp, None };

// Administrative distances of the protocols whose distance is fixed.
inline constexpr int kDistanceDirect = 0;
inline constexpr int kDistanceExternalBgp = 20;
inline constexpr int kDistanceOspf = 110;
inline constexpr int kDistanceInternalBgp = 200;
// A route of this distance is never installed: routers take it as unusable.
inline constexpr int kDistanceNeverInstalled = 255;

// Kinds of OSPF route, best first.
enum class OspfPathType : uint8_t { IntraArea, InterArea, External1, External2 };

struct NextHop {
    Address address = 0;
    double time = -1.0; // insert time, seconds; negative: none recorded

    bool operator==(const NextHop&) const = default;
};

// A route's next hops: nearly every route has one, kept inside the route.
using NextHops = InlineVector<NextHop, 1>;

struct Route {
    Prefix prefix;
    Protocol protocol = Protocol::Direct;
    // What redistribution needs to know of the route.
    OspfPathType ospf_type = OspfPathType::IntraArea; // OSPF routes only
    bool internal_bgp = false;                        // BGP routes only
    int process = -1;                                 // OSPF process tag, the router's AS for BGP, else -1
    int distance = kDistanceDirect;
    int metric = 0;     // as written to the file
    NextHops next_hops; // ascending address, no address twice

    bool operator==(const Route&) const = default;
};

// Adds next_hop to route's next hops, keeping them ordered and unique (an
// address already there keeps its earlier time).
void add_next_hop(Route& route, NextHop next_hop);

struct PrefixOfRoute {
    const Prefix& operator()(const Route& route) const { return route.prefix; }
};

// Routes by prefix, in prefix order (address, then length), the order of
// the export file. The routes are their own entries: a prefix held beside
// each would be a seventh of the tables' memory.
using RouteMap = SortedEntries<Route, PrefixOfRoute>;

// The routes, one per prefix: where several have one prefix, the first is
// kept and each later one handed to fold(kept, later, its index in routes)
// in turn.
template <typename Fold>
RouteMap route_map_of(std::vector<Route> routes, Fold fold) {
    // Sorting (prefix, position) pairs rather than routes keeps the routes
    // where they are, the first of a prefix first, and the comparisons
    // within the pairs.
    std::vector<std::pair<uint64_t, uint32_t>> order(routes.size());
    for (size_t i = 0; i < routes.size(); ++i)
        order[i] = {uint64_t{routes[i].prefix.address} << 8 | static_cast<uint8_t>(routes[i].prefix.length),
                    static_cast<uint32_t>(i)};
    std::sort(order.begin(), order.end());
    size_t distinct = 0;
    for (size_t i = 0; i < order.size(); ++i) distinct += i == 0 || order[i].first != order[i - 1].first;
    std::vector<Route> entries;
    entries.reserve(distinct);
    for (const auto& [prefix, i] : order) {
        Route& route = routes[i];
        if (entries.empty() || entries.back().prefix != route.prefix)
            entries.push_back(std::move(route));
        else
            fold(entries.back(), std::move(route), i);
    }
    return RouteMap(std::move(entries));
}

class RoutingTable {
public:
    RoutingTable() = default;
    // The table of a router's candidate routes: per prefix the one of the
    // lowest administrative distance (on a tie, the protocol earlier in
    // Protocol's order, then the candidate offered first).
    explicit RoutingTable(std::vector<Route> candidates);
    // A table of routes already one per prefix.
    explicit RoutingTable(RouteMap routes);

    const Route* find(const Prefix& prefix) const;
    // The route of the longest prefix holding address, or null. With
    // excluded, routes for that prefix are skipped: a route is never
    // resolved through itself or another route of its own prefix.
    const Route* longest_match(Address address) const;
    const Route* longest_match(Address address, const Prefix& excluded) const;

    const RouteMap& routes() const { return routes_; }
    // The routes taken out, the table left empty.
    RouteMap take_routes() && {
        lengths_ = 0;
        return std::exchange(routes_, {});
    }
    size_t size() const { return routes_.size(); }

private:
    RouteMap routes_;
    uint64_t lengths_ = 0; // bit n set: a route of length n is present
};

} // namespace routesim
