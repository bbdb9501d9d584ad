/*
 * Builds BGP settings into a TestNet's JSON attributes and runs BGP test cases against them. Every
 * helper reaches the router's first "BGP Parameters" object through bgp_params, which creates it
 * on first use, and appends rows to its arrays. Neighbour rows are therefore numbered in the order
 * sessions are made. peer links two routers and calls session, which reads each side's AS at that
 * moment, with 0 when none is set yet. check_bgp_case builds a case, writes its route files to a
 * fresh temporary directory, simulates, and compares route lines and warnings.
 */
#include "bgp_fixture.hpp"

#include <filesystem>
#include <fstream>

namespace routesim::test {

namespace {

// The address of a router's interface in subnet "a.b.c.d/len" given its
// host number.
std::string host_address(const std::string& subnet, int host) {
    const Address base = *parse_address(subnet.substr(0, subnet.find('/')));
    return dotted(base + static_cast<Address>(host));
}

// The remote end's AS as it stands when the session is made; a router with no AS set gives 0.
int as_of(TestNet& net, const std::string& router) {
    return net.ip(router).value("Autonomous System Number", 0);
}

} // namespace

void bgp_router(TestNet& net, const std::string& router, int as, const std::string& router_id) {
    net.router(router)["Autonomous System Number"] = as;
    // An empty ID leaves any Router ID already on the router as it was.
    if (!router_id.empty()) net.router(router)["Router ID"] = router_id;
}

json& bgp_params(TestNet& net, const std::string& router) {
    json& attributes = net.node_attributes(router);
    // Created once as a one-element array, so every helper and every caller shares element 0.
    if (!attributes.contains("BGP Parameters")) attributes["BGP Parameters"] = json::array({json::object()});
    return attributes["BGP Parameters"][0];
}

json& neighbor(TestNet& net, const std::string& router, const std::string& address, int remote_as) {
    json& rows = bgp_params(net, router)["Neighbor Information"];
    // A key not yet present reads as null through operator[], so it is turned into an array before
    // the first push.
    if (rows.is_null()) rows = json::array();
    rows.push_back({{"IP Address", address}, {"Remote AS", remote_as}});
    // The reference points into the array, and a later push_back on the same router's rows can
    // move it, so use it before adding another neighbour to that router.
    return rows.back();
}

std::pair<json*, json*> session(TestNet& net, const std::string& a, const std::string& a_address,
                                const std::string& b, const std::string& b_address) {
    // Each side's row names the other end: a's row gets b_address and b's AS, and b's row gets
    // a_address and a's AS.
    json* a_row = &neighbor(net, a, b_address, as_of(net, b));
    json* b_row = &neighbor(net, b, a_address, as_of(net, a));
    return {a_row, b_row};
}

std::pair<json*, json*> peer(TestNet& net, const std::string& a, const std::string& b,
                             const std::string& subnet) {
    net.connect(a, b, subnet);
    return session(net, a, host_address(subnet, 1), b, host_address(subnet, 2));
}

void bgp_network(TestNet& net, const std::string& router, const std::string& address,
                 const std::string& mask) {
    // Each call appends one row, and a repeated network is kept as a second row.
    json& rows = bgp_params(net, router)["Networks"];
    if (rows.is_null()) rows = json::array();
    rows.push_back({{"Address", address}, {"Subnet Mask", mask}});
}

void bgp_redistribute(TestNet& net, const std::string& router, const std::string& protocol, int process) {
    json& params = bgp_params(net, router);
    // The nested array of one object is built only on the first call; later calls add or replace a
    // protocol key in that same object.
    if (!params.contains("Redistribution"))
        params["Redistribution"] = json::array({{{"Routing Protocols", json::array({json::object()})}}});
    // A process tag is written only when it is positive, so the default 0 leaves it out.
    json entry = {{"Redistribution", 1}};
    if (process > 0) entry["Process Tag"] = process;
    // A second call for the same protocol replaces its entry rather than adding another.
    params["Redistribution"][0]["Routing Protocols"][0][protocol] = json::array({entry});
}

void external_peer(TestNet& net, RouteFiles& files, const std::string& name, int as,
                   const std::string& router_id, const std::string& router, const std::string& subnet,
                   const std::vector<std::string>& records) {
    net.external_as(name, as);
    if (!router_id.empty()) net.router(name)["Router ID"] = router_id;
    // The router is host .1 and the node .2; only the node's own row is changed, to name its route
    // file.
    auto [router_row, node_row] = peer(net, router, name, subnet);
    (void)router_row;
    (*node_row)["Route File"] = name;
    // Each file starts with the header line, then one record per line; files are keyed by node
    // name, so a second call with the same name replaces the text.
    std::string text = "# Network;Next Hop;Metric;LocPrf;Path;Origin\n";
    for (const std::string& line : records) text += line + "\n";
    files[name] = text;
}

std::string record(const std::string& network, const std::string& med, const std::string& as_path,
                   const std::string& origin) {
    // MED and AS path are taken as given, local preference is left empty, and the next hop is
    // always the same fixed address.
    return network + ";192.0.2.254;" + med + ";;" + as_path + ";" + origin + ";";
}

Result run_with_files(const TestNet& net, const RouteFiles& files, const std::string& directory_name) {
    // Each case gets a directory named after it under the test's temporary directory; it is
    // cleared first so files from an earlier run are not read.
    const std::filesystem::path directory =
        std::filesystem::path(testing::TempDir()) / ("routesim_bgp_" + directory_name);
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before the run reads it.
    for (const auto& [name, text] : files) std::ofstream(directory / (name + ".gdf")) << text;
    Options options;
    options.route_file_directories = {directory.string()};
    Result result = net.run(options);
    std::filesystem::remove_all(directory);
    return result;
}

void check_bgp_case(const BgpCase& c) {
    TestNet net;
    RouteFiles files;
    // build fills both the network and the route files before anything is written or run.
    c.build(net, files);
    const Result result = run_with_files(net, files, c.name);
    for (const Expected& e : c.routes)
        EXPECT_EQ(route_line(result, e.router, e.prefix), e.line) << "at " << e.router;
    const std::string warnings = warnings_text(result);
    // An empty expected warning requires the warnings to be empty; otherwise the expected text
    // only has to appear somewhere in them.
    if (c.warning.empty())
        EXPECT_EQ(warnings, "");
    else
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
}

} // namespace routesim::test
