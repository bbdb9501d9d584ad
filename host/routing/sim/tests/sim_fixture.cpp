/*
 * Builds a test network as JSON objects and runs the simulation on it. Nodes are created the first
 * time any helper names them, always under a "top." prefix. Router attributes grow by appending
 * rows to lists that are created on demand, so helpers can be called in any order. run writes the
 * nodes and then the links into one model text, parses it through the host API, simulates it and
 * closes the model. The remaining helpers turn a Result back into text: one line per route, "none"
 * for an absent prefix, and one "object: text" line per warning, which the rule cases compare
 * against.
 */
#include "sim_fixture.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "format.hpp"
#include "xeq_host.h"

namespace routesim::test {

namespace {

// "a.b.c.d/len" split into the address and its dotted mask.
std::pair<std::string, std::string> split(const std::string& address) {
    // The text must carry a slash, and the part after it is the prefix length turned into a dotted
    // mask.
    const size_t slash = address.find('/');
    const int length = std::stoi(address.substr(slash + 1));
    return {address.substr(0, slash), dotted(mask_of(length))};
}

json address_row(const std::string& name, const std::string& address) {
    const auto [value, mask] = split(address);
    json row = {{"Name", name}, {"Address", value}, {"Subnet Mask", mask}};
    // Rows for secondary addresses are written without a Name.
    if (name.empty()) row.erase("Name");
    return row;
}

// Every node and link name gets this prefix, which is why warnings name objects as "top.r2".
std::string full(const std::string& name) { return "top." + name; }

} // namespace

// The lookup is linear, and a node is created on first mention, so any helper may be the first to
// name a router.
json& TestNet::node(const std::string& name) {
    for (json& n : nodes_)
        if (n["name"] == full(name)) return n;
    nodes_.push_back({{"name", full(name)}, {"type", "node"}, {"attributes", json::object()}});
    return nodes_.back();
}

json& TestNet::node_attributes(const std::string& router) { return node(router)["attributes"]; }

json& TestNet::router(const std::string& name) {
    json& attributes = node_attributes(name);
    // Both lists are created empty so that interface and loopback can append to them straight
    // away.
    if (!attributes.contains("IP Routing Parameters"))
        attributes["IP Routing Parameters"] =
            json::array({{{"Interface Information", json::array()}, {"Loopback Interfaces", json::array()}}});
    return attributes["IP Routing Parameters"][0];
}

json& TestNet::external_as(const std::string& name, int as) {
    json& ip_row = router(name);
    ip_row["Autonomous System Number"] = as;
    // The AS number goes into the IP routing row, and the node is also flagged as an external AS
    // node.
    node_attributes(name)["External AS Node"] = true;
    return ip_row;
}

void TestNet::bridge(const std::string& name) { node_attributes(name)["model"] = "switch"; }

void TestNet::host(const std::string& name, const std::string& address) {
    node_attributes(name)["IP Host Parameters"] =
        json::array({{{"Interface Information", json::array({address_row("IF0", address)})}}});
}

json& TestNet::interface(const std::string& r, const std::string& name, const std::string& address,
                         const std::vector<std::string>& secondaries) {
    json& list = router(r)["Interface Information"];
    json row = address_row(name, address);
    // Each secondary becomes an unnamed address row under the interface.
    if (!secondaries.empty()) {
        row["Secondary Address Information"] = json::array();
        for (const std::string& secondary : secondaries)
            row["Secondary Address Information"].push_back(address_row("", secondary));
    }
    list.push_back(row);
    return list.back();
}

json& TestNet::loopback(const std::string& r, const std::string& name, const std::string& address) {
    json& list = router(r)["Loopback Interfaces"];
    list.push_back(address_row(name, address));
    return list.back();
}

void TestNet::link(const std::string& a, const std::string& a_interface, const std::string& b,
                   const std::string& b_interface) {
    // The link name joins both ends and their interfaces, so each pair of interfaces gives a
    // distinct name.
    links_.push_back({{"name", full(a + "-" + a_interface + "-" + b + "-" + b_interface)},
                      {"type", "link"},
                      {"ends", json::array({{{"node", full(a)}, {"interface", a_interface}},
                                            {{"node", full(b)}, {"interface", b_interface}}})}});
}

void TestNet::connect(const std::string& a, const std::string& b, const std::string& subnet) {
    const auto [value, mask] = split(subnet);
    const Address base = *parse_address(value);
    const std::string length = subnet.substr(subnet.find('/'));
    interface(a, a + "-" + b, dotted(base + 1) + length);
    interface(b, b + "-" + a, dotted(base + 2) + length);
    link(a, a + "-" + b, b, b + "-" + a);
}

void TestNet::static_route(const std::string& r, const std::string& destination, const std::string& mask,
                           const std::string& next_hop, int distance) {
    json row = {{"Destination", destination}, {"Subnet Mask", mask}, {"Next Hop", next_hop}};
    // A distance of 0 or less writes no field, leaving the simulation's own distance.
    if (distance > 0) row["Administrative Distance"] = distance;
    json& ip_row = router(r);
    if (!ip_row.contains("Static Routing Table")) ip_row["Static Routing Table"] = json::array();
    ip_row["Static Routing Table"].push_back(row);
}

json& TestNet::ospf_params(const std::string& r) {
    json& attributes = node_attributes(r);
    if (!attributes.contains("OSPF Parameters"))
        attributes["OSPF Parameters"] = json::array({{{"Interface Information", json::array()}}});
    return attributes["OSPF Parameters"][0];
}

json& TestNet::ospf(const std::string& r, const std::string& interface, const std::string& area, int cost,
                    bool passive) {
    json row = {{"Name", interface}, {"Area", area}};
    // A cost of 0 or less writes no Cost field, and the area is always written.
    if (cost > 0) row["Cost"] = cost;
    if (passive) row["Passive"] = true;
    json& list = ospf_params(r)["Interface Information"];
    list.push_back(row);
    return list.back();
}

std::string TestNet::model_text() const {
    json objects = nodes_;
    // Nodes come before links in the single objects array.
    for (const json& l : links_) objects.push_back(l);
    return json{{"format", "xeq-model"}, {"version", 1}, {"name", "test"}, {"objects", objects}}.dump();
}

Result TestNet::run(const Options& options) const {
    char error[512] = "";
    const std::string text = model_text();
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(text.c_str(), "test", error, sizeof error);
    // A model that fails to parse records a failure showing the parser's error and the full model
    // text, then returns an empty Result.
    if (model == nullptr) {
        ADD_FAILURE() << error << "\n" << text;
        return {};
    }
    Result result = simulate(model, options);
    // The handle is closed once simulate returns, and the Result is returned on its own.
    Xeq_Host_Model_Close(model);
    return result;
}

const RouterResult& router_result(const Result& result, const std::string& router) {
    for (const RouterResult& r : result.routers)
        if (r.name == full(router)) return r;
    // An unknown router records a failure and yields an empty static result, so route_line then
    // reports "none" instead of stopping.
    static const RouterResult none;
    ADD_FAILURE() << "no router " << router;
    return none;
}

namespace {

std::string line_of(const Route& route) {
    // The line reads as "prefix protocol metric via hop,hop", with next hops in the route's order.
    std::string line = to_string(route.prefix) + " " + routeexport::protocol_name(route.protocol) + " " +
                       std::to_string(route.metric) + " via ";
    for (size_t i = 0; i < route.next_hops.size(); ++i)
        line += std::string(i ? "," : "") + dotted(route.next_hops[i].address);
    return line;
}

} // namespace

std::string route_line(const Result& result, const std::string& router, const std::string& prefix) {
    for (const Route& route : router_result(result, router).table.routes())
        if (to_string(route.prefix) == prefix) return line_of(route);
    return "none";
}

std::string table_text(const Result& result, const std::string& router) {
    std::string text;
    for (const Route& route : router_result(result, router).table.routes()) text += line_of(route) + "\n";
    return text;
}

std::string warnings_text(const Result& result) {
    std::string text;
    // Each warning becomes one "object: text" line, so an empty string means there were no
    // warnings.
    for (const Warning& warning : result.warnings) text += warning.object + ": " + warning.text + "\n";
    return text;
}

} // namespace routesim::test
