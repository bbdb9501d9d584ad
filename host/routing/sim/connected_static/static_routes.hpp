// Static routes: "IP Routing Parameters" [0]."Static Routing Table".
#pragma once

#include <vector>

#include "../core/protocol.hpp"

namespace routesim {

struct StaticRoute {
    int row = 0; // in "Static Routing Table", for warnings
    Prefix prefix;
    bool discard = false; // "Null0"
    Address next_hop = 0;
    int distance = 1;
};

// The rows of a router's table that are a destination, mask and next hop,
// in row order; the others are reported.
std::vector<StaticRoute> read_static_routes(const NodeReader& node);

// Static routes whose next hop resolves through the previous round's table
// (the longest match, never a route of the static route's own prefix),
// discard routes always; of one prefix the lowest distance, its routes'
// next hops together. Those that do not resolve are reported; those of
// distance 255 are never installed (routers take them as unusable).
class StaticProtocol final : public RoutingProtocol {
public:
    void read_router(const NodeReader& node) override;
    void prepare(const Network&, Warnings&) override {}
    void run_round(const RoundContext& context, RoundOutput& output) override;

private:
    std::vector<std::vector<StaticRoute>> routes_; // per router
};

} // namespace routesim
