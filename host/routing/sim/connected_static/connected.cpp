/*
 * Offers each router's connected routes every round, keyed by subnet so that several addresses in
 * one subnet give one route with a next hop added per address. Offers come in ascending prefix
 * order, and only context.network is read.
 */
#include "connected.hpp"

#include <map>

#include "../core/convergence.hpp"

namespace routesim {

void ConnectedProtocol::run_round(const RoundContext& context, RoundOutput& output) {
    const Network& network = context.network;
    for (size_t r = 0; r < network.routers.size(); ++r) {
        std::map<Prefix, Route> routes;
        for (const Interface& interface : network.routers[r].interfaces)
            for (const InterfaceAddress& address : interface.addresses()) {
                Route& route = routes[address.subnet()];
                route.prefix = address.subnet();
                route.protocol = Protocol::Direct;
                route.distance = kDistanceDirect;
                add_next_hop(route, {address.address, kConnectedTime});
            }
        for (auto& [prefix, route] : routes) output.offer(static_cast<int>(r), std::move(route));
    }
}

} // namespace routesim
