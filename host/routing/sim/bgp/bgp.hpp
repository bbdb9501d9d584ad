// BGP-4: sessions, origination, propagation over external and internal
// sessions with route reflection, next hops resolved through the tables,
// and one best path per prefix. Where each part lives: README.md.
#pragma once

#include <memory>
#include <vector>

#include "../core/protocol.hpp"
#include "config.hpp"

namespace routesim {

struct BgpSpeakers;

class BgpProtocol final : public RoutingProtocol {
public:
    // Route files of external AS nodes are looked for in search.
    explicit BgpProtocol(RouteFileSearch search);
    ~BgpProtocol() override;
    BgpProtocol(const BgpProtocol&) = delete;
    BgpProtocol& operator=(const BgpProtocol&) = delete;

    void read_router(const NodeReader& node) override;
    // Pairs the sessions: who peers with whom, and which sessions the
    // configuration alone keeps down.
    void prepare(const Network& network, Warnings& warnings) override;
    // One round: from the previous round's tables (sessions come up when
    // both ends reach each other, next hops resolve through them, networks
    // and redistribution take their routes), propagates until every
    // router's best paths settle, with the sessions counted in
    // output.summary[Protocol::Bgp] and warnings for neighbours and
    // sessions that do not come up.
    //
    // What the routers have learned is kept from round to round.
    void run_round(const RoundContext& context, RoundOutput& output) override;
    // The router's learned best paths.
    void add_candidates(int router, std::vector<Route>& candidates) const override;

    // The configuration read of each router, in model order.
    const std::vector<BgpConfig>& configs() const { return configs_; }

private:
    RouteFileSearch search_;
    std::vector<BgpConfig> configs_;
    std::unique_ptr<BgpSpeakers> speakers_;
};

} // namespace routesim
