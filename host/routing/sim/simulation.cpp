// simulate: the model's routers read with every protocol's configuration,
// then the rounds (core/rounds.cpp). The protocols, in the order they run
// in a round: directly connected, static, OSPF, BGP; a new protocol is one
// more entry here.
#include <algorithm>
#include <array>

#include "bgp/bgp.hpp"
#include "connected_static/connected.hpp"
#include "connected_static/static_routes.hpp"
#include "ospf/ospf.hpp"
#include "routesim.hpp"

namespace routesim {

Result simulate(XeqT_Model_Handle model, const Options& options, const Progress& progress) {
    RouteFileSearch search;
    search.directories = options.route_file_directories;
    if (search.directories.empty()) search = default_route_file_search(model);
    ConnectedProtocol connected;
    StaticProtocol statics;
    OspfProtocol ospf;
    BgpProtocol bgp(std::move(search));
    const std::array<RoutingProtocol*, 4> protocols{&connected, &statics, &ospf, &bgp};

    Warnings warnings;
    const int max_rounds = std::max(1, options.max_rounds);
    if (progress) progress("Reading the routing configuration", 0, max_rounds);
    const Network network = read_network(model, protocols, warnings);
    if (progress) progress("Reading the topology", 0, max_rounds);
    for (RoutingProtocol* protocol : protocols) protocol->prepare(network, warnings);
    return run_rounds(network, protocols, options, progress, std::move(warnings));
}

} // namespace routesim
