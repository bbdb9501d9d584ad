// The host's routing tables put into the analysis side's own data model, so
// that its writer can be set against the host's (the export test compares
// the files, the benchmark the times).
#pragma once

#include "export_file.hpp"
#include "routing/ra_net_data.hpp"

namespace routesim::test {

inline int protocol_code(Protocol protocol) {
    switch (protocol) {
    case Protocol::Direct:
        return RAC_PROTOCOL_DIRECT;
    case Protocol::Static:
        return RAC_PROTOCOL_STATIC;
    case Protocol::Ospf:
        return RAC_PROTOCOL_OSPF;
    case Protocol::Bgp:
        return RAC_PROTOCOL_BGP;
    case Protocol::Isis:
        return RAC_PROTOCOL_ISIS;
    case Protocol::Rip:
        return RAC_PROTOCOL_RIP;
    case Protocol::Igrp:
        return RAC_PROTOCOL_IGRP;
    case Protocol::Eigrp:
        return RAC_PROTOCOL_EIGRP;
    case Protocol::None:
        break;
    }
    return RAC_PROTOCOL_NONE;
}

inline void fill_analysis_data(const routeexport::Tables& tables, RaNetData& data) {
    RaIpNetwork* network = data.add_ip_network();
    for (const routeexport::RouterTable& router : tables) {
        RaIpNode* node = network->add_ip_node();
        node->set_name(router.name.c_str());
        for (const Route& route : router.routes) {
            RaIpRouteEntry* entry = node->add_ip_route();
            entry->set_destination(route.prefix.address, route.prefix.mask());
            entry->set_protocol(protocol_code(route.protocol));
            entry->set_process(route.process);
            for (const NextHop& hop : route.next_hops) {
                RaIpRouteNextHop* next = entry->add_next_hop();
                next->set_next_hop_addr(KplT_IP_Address{hop.address, 0xFFFFFFFFu});
                next->set_metric(route.metric);
                next->set_insert_time(hop.time);
            }
        }
    }
}

} // namespace routesim::test
