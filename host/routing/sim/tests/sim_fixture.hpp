// Small networks for the simulation's tests, built as model files: routers
// with interfaces, links, switches, and their routing configuration as
// attribute rows, simulated through the host's model interface.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "routesim.hpp"

namespace routesim::test {

using nlohmann::json;

class TestNet {
public:
    // A router "top.<name>"; its "IP Routing Parameters" row is returned for
    // further attributes.
    json& router(const std::string& name);
    json& external_as(const std::string& name, int as);
    // A switch or hub: a node that is neither router nor host.
    void bridge(const std::string& name);
    void host(const std::string& name, const std::string& address);
    // An interface "a.b.c.d/len" (secondaries after it, also with lengths).
    json& interface(const std::string& router, const std::string& name, const std::string& address,
                    const std::vector<std::string>& secondaries = {});
    json& loopback(const std::string& router, const std::string& name, const std::string& address);
    // A link between two interfaces; a bridge's end names a port of its own.
    void link(const std::string& a, const std::string& a_interface, const std::string& b,
              const std::string& b_interface);
    // Links two routers' interfaces in one subnet: "r1", "r2", "10.0.0.0/30"
    // gives r1 .1 and r2 .2 on interfaces "<r>-<peer>".
    void connect(const std::string& a, const std::string& b, const std::string& subnet);
    void static_route(const std::string& router, const std::string& destination, const std::string& mask,
                      const std::string& next_hop, int distance = 0);
    // An OSPF interface row (cost 0: none given).
    json& ospf(const std::string& router, const std::string& interface, const std::string& area = "0.0.0.0",
               int cost = 0, bool passive = false);
    json& ospf_params(const std::string& router);
    json& node_attributes(const std::string& router);
    json& ip(const std::string& router) { return node_attributes(router)["IP Routing Parameters"][0]; }

    std::string model_text() const;
    // Loads the model and simulates it; fails the test when it does not load.
    Result run(const Options& options = {}) const;

private:
    json& node(const std::string& name);
    json nodes_ = json::array();
    json links_ = json::array();
};

// One route as a line: "10.0.1.0/24 ospf 20 via 10.0.0.2,10.0.0.6", or
// "none".
std::string route_line(const Result& result, const std::string& router, const std::string& prefix);
// Every route of a router, one line each.
std::string table_text(const Result& result, const std::string& router);
const RouterResult& router_result(const Result& result, const std::string& router);
// The warnings' texts ("<object>: <text>"), one a line.
std::string warnings_text(const Result& result);

} // namespace routesim::test
