// A model with the routing tables of its routers from a routing export
// file, as trace, routes and check --routes read them: the routers as the
// simulation reads them (interfaces, the address index) and each one's
// table, ready for forwarding.
#pragma once

#include <string>
#include <vector>

#include "export_file.hpp"
#include "forwarding.hpp"
#include "xeqed.h"

namespace xeqhost {

// The routing export file at path, read; HostError naming the file and the
// line of its first damage when it cannot be.
routeexport::ExportedTables read_routing_export(const std::string& path);

// The model's routing export file where the analysis finds it (as reach
// does): given, a file of the model's "<name>.atv.xml" anywhere, whose
// folder is searched first; else the model directories, then the model's
// own folder. HostError when there is none.
std::string find_routing_export(XeqT_Model_Handle model, const std::string& given);

class RoutingSnapshot {
public:
    // The model's routers with the tables of the file at path (HostError
    // when it cannot be read). Both outlive the snapshot's use.
    RoutingSnapshot(XeqT_Model_Handle model, const std::string& path);
    RoutingSnapshot(const RoutingSnapshot&) = delete;
    RoutingSnapshot& operator=(const RoutingSnapshot&) = delete;

    const std::string& path() const { return path_; }
    const routesim::Network& network() const { return network_; }
    const forwarding::Forwarding& forwarding() const { return forwarding_; }
    // The routers' hierarchical names, in model order.
    std::vector<std::string> router_names() const;

private:
    std::string path_;
    routesim::Network network_;
    std::vector<routesim::RoutingTable> tables_; // one per router, in model order
    forwarding::Forwarding forwarding_;
};

} // namespace xeqhost
