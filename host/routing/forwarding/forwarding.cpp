#include "forwarding.hpp"

#include <algorithm>

namespace forwarding {
namespace {

using routesim::Interface;
using routesim::InterfaceAddress;

// Next hops resolved through other routes: BGP over the IGP is two; deeper
// chains are cut here, which also ends next hops resolving through each
// other.
constexpr int kResolutionDepth = 8;

// Calls visit(address) on each address of an active interface, until it
// returns true; whether one did.
template <typename Visit>
bool any_address(const Interface& interface, Visit visit) {
    if (!interface.active || !interface.primary) return false;
    if (visit(*interface.primary)) return true;
    return std::any_of(interface.secondaries.begin(), interface.secondaries.end(), visit);
}

} // namespace

Forwarding::Forwarding(const routesim::Network& network, std::vector<const routesim::RoutingTable*> tables)
    : network_(network), tables_(std::move(tables)) {
    tables_.resize(network_.routers.size(), nullptr);
}

const Route* Forwarding::route_for(int router, Address destination) const {
    const routesim::RoutingTable* own = table(router);
    return own ? own->longest_match(destination) : nullptr;
}

int Forwarding::interface_holding(int router, Address address) const {
    const std::vector<Interface>& interfaces = network_.routers[static_cast<size_t>(router)].interfaces;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        const bool loopback = interfaces[i].loopback;
        if (any_address(interfaces[i], [&](const InterfaceAddress& own) {
                return loopback ? own.address == address : own.subnet().contains(address);
            }))
            return static_cast<int>(i);
    }
    return -1;
}

// The interface whose subnet is exactly subnet, else one holding its
// first address: a connected route's interface.
int Forwarding::interface_of_subnet(int router, const Prefix& subnet) const {
    const std::vector<Interface>& interfaces = network_.routers[static_cast<size_t>(router)].interfaces;
    for (size_t i = 0; i < interfaces.size(); ++i)
        if (any_address(interfaces[i], [&](const InterfaceAddress& own) { return own.subnet() == subnet; }))
            return static_cast<int>(i);
    return interface_holding(router, subnet.address);
}

std::vector<Step> Forwarding::steps(int router, const Route& route) const {
    std::vector<Step> out;
    if (route.protocol == routesim::Protocol::Direct) {
        out.push_back({Step::Kind::Connected, 0, interface_of_subnet(router, route.prefix), -1});
        return out;
    }
    if (route.next_hops.empty()) out.push_back({Step::Kind::Discard});
    for (const routesim::NextHop& hop : route.next_hops)
        resolve(router, hop.address, hop.address, route.prefix, 0, out);
    return out;
}

// Appends the steps next_hop of a route for resolving leads to: the
// address itself when a subnet of the router holds it, else the steps of
// the router's route to it (never a route of the prefix being resolved).
// route_next_hop is the next hop of the route the resolution started from.
void Forwarding::resolve(int router, Address route_next_hop, Address next_hop, const Prefix& resolving,
                         int depth, std::vector<Step>& out) const {
    const auto add = [&out, route_next_hop](Step step) {
        step.resolving = route_next_hop;
        if (std::none_of(out.begin(), out.end(), [&](const Step& had) { return had.same_way(step); }))
            out.push_back(step);
    };
    if (next_hop == 0) return add({Step::Kind::Discard});
    const int interface = interface_holding(router, next_hop);
    const std::vector<Interface>& interfaces = network_.routers[static_cast<size_t>(router)].interfaces;
    if (interface >= 0 && !interfaces[static_cast<size_t>(interface)].loopback)
        return add({Step::Kind::Forward, next_hop, interface, network_.owner_of(next_hop)});
    const routesim::RoutingTable* own = table(router);
    const Route* via = own && depth < kResolutionDepth ? own->longest_match(next_hop, resolving) : nullptr;
    if (via == nullptr) return add({Step::Kind::Unresolved, next_hop});
    if (via->protocol == routesim::Protocol::Direct)
        return add({Step::Kind::Forward, next_hop, interface_of_subnet(router, via->prefix),
                    network_.owner_of(next_hop)});
    if (via->next_hops.empty()) return add({Step::Kind::Discard});
    for (const routesim::NextHop& hop : via->next_hops)
        resolve(router, route_next_hop, hop.address, via->prefix, depth + 1, out);
}

} // namespace forwarding
