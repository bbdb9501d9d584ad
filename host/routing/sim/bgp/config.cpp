/*
 * Reads one router's BGP settings through a NodeReader into a BgpConfig: its AS first, then the
 * neighbour rows, networks, redistribution and router-wide policy, in that order. Rows that cannot
 * be used are warned of and skipped, and each kept row records its own model row index for later
 * warnings. A router whose AS is absent, zero or negative gets a BgpConfig with nothing else
 * filled in.
 */
#include "config.hpp"

#include "../core/node_reader.hpp"
#include "../core/policy_reader.hpp"

namespace routesim {

BgpConfig read_bgp_config(const NodeReader& reader, const RouteFileSearch& search) {
    BgpConfig config;
    const Router& router = reader.router();
    // An unwritten AS reads as 0, so the router runs no BGP and no warning is given.
    config.as = reader.integer(kIpRouting + ".Autonomous System Number").value_or(0);
    const std::string bgp = "BGP Parameters [0]";
    if (config.as < 0) {
        reader.warn("\"" + kIpRouting + ".Autonomous System Number\" is " + std::to_string(config.as) +
                    "; the router runs no BGP");
        config.as = 0;
    }
    // Without an AS, neighbours, networks and redistribution are never read; only set neighbour
    // rows draw a warning here.
    if (config.as == 0) {
        if (reader.count(bgp + ".Neighbor Information") > 0)
            reader.warn("\"" + bgp + ".Neighbor Information\" is set but the router has no \"" + kIpRouting +
                        ".Autonomous System Number\"; it runs no BGP");
        return config;
    }
    const std::string neighbors = bgp + ".Neighbor Information";
    for (int k = 0, n = reader.count(neighbors); k < n; ++k) {
        const std::string row = row_path(neighbors, k);
        BgpNeighbor neighbor;
        // k is the model row, not the position in neighbors: with row 0 skipped, the first kept
        // neighbour has row 1.
        neighbor.row = k;
        const std::string address = reader.text(row + ".IP Address").value_or("");
        const std::optional<Address> parsed = parse_address(address);
        const std::optional<int> remote_as = reader.integer(row + ".Remote AS");
        // A remote AS of 0 or below counts as unusable, like a missing or unparsable address.
        if (!parsed || !remote_as || *remote_as <= 0) {
            reader.warn("\"" + row + "\" has no usable \"IP Address\" (\"" + address +
                        "\") and \"Remote AS\"; the neighbour is left out");
            continue;
        }
        neighbor.address = *parsed;
        neighbor.remote_as = *remote_as;
        neighbor.next_hop_self = reader.toggle(row + ".Next Hop Self");
        neighbor.route_reflector_client = reader.toggle(row + ".Route Reflector Client");
        neighbor.local_preference = reader.integer(row + ".Local Preference");
        neighbor.policy = read_neighbor_policy(reader, row);
        neighbor.route_file = reader.text(row + ".Route File").value_or("");
        // Route files are read only on external AS nodes, with the node's own AS passed in; on
        // other routers the name stays in route_file but announced stays empty.
        if (!neighbor.route_file.empty()) {
            if (router.external_as)
                neighbor.announced =
                    read_route_file(neighbor.route_file, search, config.as, router.name, reader.warnings());
            else
                reader.warn("\"" + row +
                            ".Route File\" is set on a router that is no external AS node; it is not read");
        }
        config.neighbors.push_back(std::move(neighbor));
    }
    // An absent field leaves the check on; only a written toggle can turn it off.
    config.network_import_check =
        !reader.exists(bgp + ".Network Import Check") || reader.toggle(bgp + ".Network Import Check");
    const std::string networks = bgp + ".Networks";
    for (int i = 0, n = reader.count(networks); i < n; ++i) {
        const std::string row = row_path(networks, i);
        const std::string address = reader.text(row + ".Address").value_or("");
        const std::string mask = reader.text(row + ".Subnet Mask").value_or("");
        const std::optional<Address> parsed = parse_address(address);
        const std::optional<int> length = parse_mask(mask);
        if (!parsed || !length) {
            reader.warn("\"" + row + "\" (" + address + " " + mask +
                        ") is not a network; it is not announced");
            continue;
        }
        // i is again the model row, so warnings name the right row even after earlier rows were
        // skipped.
        config.networks.push_back(
            {i, Prefix::of(*parsed, *length), route_map_named(reader, row + ".Route Map")});
    }
    const std::string protocols = bgp + ".Redistribution [0].Routing Protocols [0]";
    // Only a Redistribution value of exactly 1 turns a protocol on; an absent field or any other
    // value leaves it off.
    config.redistribution.connected =
        reader.integer(protocols + ".Directly Connected [0].Redistribution").value_or(0) == 1;
    config.redistribution.static_routes =
        reader.integer(protocols + ".Static [0].Redistribution").value_or(0) == 1;
    config.redistribution.ospf = reader.integer(protocols + ".OSPF [0].Redistribution").value_or(0) == 1;
    config.redistribution.ospf_process = reader.integer(protocols + ".OSPF [0].Process Tag");
    // Policies are read only for protocols that are turned on, so the others keep default policies
    // and their rows draw no warnings from the policy readers.
    if (config.redistribution.connected)
        config.redistribution.connected_policy =
            read_redistribution_policy(reader, protocols + ".Directly Connected [0]");
    if (config.redistribution.static_routes)
        config.redistribution.static_policy = read_redistribution_policy(reader, protocols + ".Static [0]");
    if (config.redistribution.ospf)
        config.redistribution.ospf_policy = read_redistribution_policy(reader, protocols + ".OSPF [0]");
    config.policy = read_bgp_router_policy(reader, bgp);
    return config;
}

} // namespace routesim
