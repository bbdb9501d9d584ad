// The hosts of a model (workstations, servers: nodes with "IP Host
// Parameters") and the router each sends through: its default gateway.
// host/MODEL_FORMAT.md, "Hosts and their default gateway", gives the rules.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/network.hpp"
#include "xeqed.h"

namespace forwarding {

struct Host {
    std::string name; // hierarchical
    // The first interface's address; none when it has none that can be
    // read (why is in fault).
    std::optional<routesim::InterfaceAddress> address;
    // "Default Gateway" as written; none when not given.
    std::optional<routesim::Address> default_gateway;
    int segment = -1; // the layer-2 segment of its link, -1 without one
    std::string fault;
};

// The model's hosts, in model order. Segments are numbered as
// routesim::read_network numbers its routers' (routesim::Segments).
std::vector<Host> read_hosts(XeqT_Model_Handle model);

struct Gateway {
    int router = -1; // in network.routers
    routesim::Address address = 0;
};

struct GatewayError {
    std::string reason;
};

// The host's default gateway: the router holding "Default Gateway", which
// must lie in the host's subnet; without one, the one router with an
// address in the host's subnet on the host's layer-2 segment (for a host
// without a link, anywhere but on a loopback).
std::variant<Gateway, GatewayError> gateway_of(const Host& host, const routesim::Network& network);

} // namespace forwarding
