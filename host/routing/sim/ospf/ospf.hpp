// OSPFv2: adjacencies over links and through switches and hubs, areas with
// area border routers, shortest paths with every equal-cost next hop
// (RFC 2328 16.1.1), inter-area routes, and external routes of type 1 and
// 2 with forwarding addresses. Where each part lives: README.md.
#pragma once

#include <memory>
#include <vector>

#include "../core/protocol.hpp"
#include "config.hpp"
#include "externals.hpp"

namespace routesim {

class OspfProtocol final : public RoutingProtocol {
public:
    OspfProtocol();
    ~OspfProtocol() override;
    OspfProtocol(const OspfProtocol&) = delete;
    OspfProtocol& operator=(const OspfProtocol&) = delete;

    void read_router(const NodeReader& node) override;
    // Works out adjacencies and the intra- and inter-area routes, which
    // depend on the configuration alone; what cannot be honoured (two
    // neighbours in different areas) is reported to warnings.
    void prepare(const Network& network, Warnings& warnings) override;
    // One round: the external routes of the previous round's tables
    // (redistribution, the default originated).
    void run_round(const RoundContext& context, RoundOutput& output) override;
    // The router's intra-area, inter-area and external routes.
    void add_candidates(int router, std::vector<Route>& candidates) const override;

    // The configuration read of each router, in model order.
    const std::vector<OspfConfig>& configs() const { return configs_; }

private:
    std::vector<OspfConfig> configs_;
    std::unique_ptr<OspfDomain> domain_;
    std::vector<ExternalRoute> externals_; // of the round
};

} // namespace routesim
