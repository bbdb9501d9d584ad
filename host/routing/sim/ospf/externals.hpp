// External routes (RFC 2328 16.4): what each AS boundary router
// redistributes from its table, and the default route it originates, as
// every other router of the domain reaches them: type 1 by the metric plus
// the cost to the advertising router (or to the forwarding address), type
// 2 by the metric first, then that cost.
#pragma once

#include <vector>

#include "../core/protocol.hpp"
#include "domain.hpp"

namespace routesim {

// An external route (AS-external LSA) of a round.
struct ExternalRoute {
    Prefix prefix;
    int boundary_router;
    int metric;
    int metric_type;
    Address forwarding = 0;
};

// The external routes of a round, from the previous round's tables: the
// routes each boundary router redistributes (the default route left out)
// and the default it originates, each through its route map
// (redistribution_policy.hpp).
std::vector<ExternalRoute> external_routes(const OspfDomain& domain, const RoundContext& context);

// Adds router's best external route of each prefix its intra- and
// inter-area paths do not reach to its candidates.
void add_external_routes(const OspfDomain& domain, int router, const std::vector<ExternalRoute>& externals,
                         std::vector<Route>& candidates);

} // namespace routesim
