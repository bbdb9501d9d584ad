// BGP-4: sessions, propagation over external and internal sessions with
// route reflection, and one best path per prefix.
#pragma once

#include <memory>

#include "config.hpp"
#include "round.hpp"

namespace routesim {

class BgpProcess {
public:
    // Reads what stays fixed for the whole run: who peers with whom, and
    // which sessions the configuration alone keeps down.
    explicit BgpProcess(const Network& network);
    ~BgpProcess();
    BgpProcess(const BgpProcess&) = delete;
    BgpProcess& operator=(const BgpProcess&) = delete;

    // One round: from the previous round's tables (sessions come up when
    // both ends reach each other, next hops resolve through them, networks
    // and redistribution take their routes), propagates until every
    // router's best paths settle and offers the learned best paths to
    // output, with the sessions counted in output.summary[Protocol::Bgp]
    // and warnings for neighbours and sessions that do not come up.
    //
    // What the routers have learned is kept from round to round. When the
    // paths keep changing within a round (BGP can oscillate), the process
    // goes on one exchange per round from then on, so that the run's loop
    // sees the tables change and reports the prefixes that do not settle.
    void run_round(const RoundContext& context, RoundOutput& output);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace routesim
