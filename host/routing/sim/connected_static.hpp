// Directly connected and static routes.
#pragma once

#include "round.hpp"

namespace routesim {

// Every address of every active interface and loopback gives its network,
// next hop the router's own address, metric 0, no insert time.
void offer_connected_routes(const Network& network, RoundOutput& output);

// Static routes whose next hop resolves through the previous round's table
// (the longest match, never a route of the static route's own prefix),
// discard routes always; of one prefix the lowest distance, its routes'
// next hops together. Those that do not resolve are reported.
void offer_static_routes(const RoundContext& context, RoundOutput& output);

} // namespace routesim
