// A router's BGP configuration: its AS ("IP Routing Parameters" [0].
// "Autonomous System Number") and "BGP Parameters" [0].
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../core/routing_table.hpp"
#include "policy_config.hpp"
#include "route_file.hpp"

namespace routesim {

class NodeReader;

struct BgpNeighbor {
    int row = 0; // in "Neighbor Information", for warnings
    Address address = 0;
    int remote_as = 0;
    bool next_hop_self = false;
    bool route_reflector_client = false;
    std::optional<int> local_preference;   // none: 100
    std::string route_file;                // "" when none
    std::vector<AnnouncedRoute> announced; // from the route file, in file order
    NeighborPolicy policy;
};

struct BgpRedistribution {
    bool connected = false;
    bool static_routes = false;
    bool ospf = false;
    std::optional<int> ospf_process; // none: the router's OSPF process, whatever its tag
    RedistributionPolicy connected_policy;
    RedistributionPolicy static_policy;
    RedistributionPolicy ospf_policy;

    // Of a protocol redistributed: Direct, Static or Ospf.
    const RedistributionPolicy& policy_of(Protocol protocol) const {
        return protocol == Protocol::Direct   ? connected_policy
               : protocol == Protocol::Static ? static_policy
                                              : ospf_policy;
    }
};

// A network announced, its row of "Networks" (for warnings), and the
// route map it passes ("" none).
struct BgpNetwork {
    int row = 0;
    Prefix prefix;
    std::string route_map;
};

struct BgpConfig {
    int as = 0; // 0: the router runs no BGP
    std::vector<BgpNeighbor> neighbors;
    std::vector<BgpNetwork> networks;
    bool network_import_check = true; // networks only while the table holds them
    BgpRedistribution redistribution;
    BgpRouterPolicy policy;
};

// The configuration of the router node reads, an external AS node's route
// files read from search; what cannot be used is reported and left out.
BgpConfig read_bgp_config(const NodeReader& node, const RouteFileSearch& search);

} // namespace routesim
