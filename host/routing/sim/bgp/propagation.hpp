// Propagation: every router selects its best path per prefix among the
// usable ones and sends it to every peer it may. Routes learned over
// internal sessions go to no internal peer except through a route
// reflector (from a client to every internal peer, from a non-client to
// the clients; never back to the sender, cluster ID = router ID, the
// originator ID set on first reflection). External AS nodes send each peer
// the routes of that row's route file instead of their own best path for
// those prefixes. What a router receives is filtered: its own AS in the AS
// path, its router ID as originator or in the cluster list.
//
// Exchanges are synchronous: every router selects from what it held at the
// end of the previous exchange, then all send. A round runs exchanges until
// nothing changes; the tables of the previous round are fixed meanwhile.
#pragma once

#include <vector>

#include "../core/protocol.hpp"
#include "speakers.hpp"

namespace routesim {

// Exchanges until no best path changes, the ends in opened first sent
// every best path. When the exchanges come back to best paths they had (or
// the bound on exchanges comes first), what changed since changes for
// good under these tables: those best paths are frozen (Speaker::frozen)
// and the others go on.
void exchange(BgpSpeakers& bgp, const RoundContext& context, const std::vector<EndIndex>& opened);

} // namespace routesim
