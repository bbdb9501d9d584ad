// OSPFv2: adjacencies over links and through switches and hubs, areas with
// area border routers, shortest paths with every equal-cost next hop
// (RFC 2328 16.1.1), inter-area routes, and external routes of type 1 and
// 2 with forwarding addresses.
#pragma once

#include <memory>

#include "round.hpp"

namespace routesim {

class OspfProcess {
public:
    // Works out adjacencies and the intra- and inter-area routes, which
    // depend on the configuration alone; what cannot be honoured (two
    // neighbours in different areas) is reported to warnings.
    OspfProcess(const Network& network, Warnings& warnings);
    ~OspfProcess();
    OspfProcess(const OspfProcess&) = delete;
    OspfProcess& operator=(const OspfProcess&) = delete;

    // One round: the external routes of the previous round's tables
    // (redistribution, the default originated), and every router's OSPF
    // routes offered to output.
    void run_round(const RoundContext& context, RoundOutput& output);

    struct State; // the areas, trees and tables, kept in ospf.cpp

private:
    std::unique_ptr<State> state_;
};

} // namespace routesim
