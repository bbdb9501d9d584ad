// BGP-4: sessions, propagation over external and internal sessions with
// route reflection, and one best path per prefix.
#pragma once

#include "config.hpp"
#include "round.hpp"

namespace routesim {

class BgpProcess {
public:
    // Reads what stays fixed for the whole run (who peers with whom).
    explicit BgpProcess(const Network& network);

    // One round: from the previous round's tables (next hops resolve
    // through them, networks and redistribution take their routes), offers
    // every router's best BGP routes to output, with the sessions counted in
    // output.summary[Protocol::Bgp] and warnings for sessions that do not
    // come up.
    void run_round(const RoundContext& context, RoundOutput& output);

private:
    const Network& network_;
};

} // namespace routesim
