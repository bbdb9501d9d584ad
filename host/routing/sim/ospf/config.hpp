// A router's OSPF configuration: "OSPF Parameters" [0].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../core/routing_table.hpp"

namespace routesim {

class NodeReader;

struct OspfInterface {
    std::string name;
    int interface = -1; // index in Router::interfaces
    uint32_t area = 0;
    int cost = 10;
    bool passive = false;
};

struct OspfRedistribution {
    Protocol protocol = Protocol::Static; // Direct, Static or Bgp: the routes taken from the table
    int metric = 20;
    int metric_type = 2;
    std::string route_map; // "" none
};

// How the default route is originated: unconditionally, or only while
// the table holds a default route OSPF did not give (a router's
// `default-information originate` without `always`); its metric, type and
// route map.
struct OspfDefaultInformation {
    bool requires_default_route = false;
    int metric = 1;
    int metric_type = 2;
    std::string route_map; // "" none
};

struct OspfConfig {
    bool enabled = false; // the router has "OSPF Parameters"
    int process = 1;
    std::vector<OspfInterface> interfaces; // those naming an interface of the router, in row order
    // One per protocol at most (the last row counts), in Protocol's order.
    std::vector<OspfRedistribution> redistribution;
    bool default_originate = false;
    OspfDefaultInformation default_information;
};

// The configuration of the router node reads; what cannot be used is
// reported and left out.
OspfConfig read_ospf_config(const NodeReader& node);

} // namespace routesim
