// Directly connected routes: every address of every active interface and
// loopback gives its network, next hop the router's own address, metric 0,
// no insert time.
#pragma once

#include "../core/protocol.hpp"

namespace routesim {

class ConnectedProtocol final : public RoutingProtocol {
public:
    void read_router(const NodeReader&) override {}
    void prepare(const Network&, Warnings&) override {}
    void run_round(const RoundContext& context, RoundOutput& output) override;
};

} // namespace routesim
