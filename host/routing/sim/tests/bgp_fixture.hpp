// BGP configuration for the simulation's test networks: ASes, neighbour
// rows, networks, redistribution, and external AS nodes with route files
// written to a directory of the test's own.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rule_case.hpp"

namespace routesim::test {

// stem followed by n ("r" 3: "r3"). Joined from a std::string: g++ 12 at
// -O3 misreads "literal" + std::string&& as an overlapping copy.
inline std::string named(std::string stem, int n) { return stem.append(std::to_string(n)); }

// The router's AS and, when given, its router ID.
void bgp_router(TestNet& net, const std::string& router, int as, const std::string& router_id = "");
json& bgp_params(TestNet& net, const std::string& router);
// A "Neighbor Information" row of router naming address in remote_as.
json& neighbor(TestNet& net, const std::string& router, const std::string& address, int remote_as);
// Both ends name each other: a speaks from a_address, b from b_address.
// Returns a's row and b's row.
std::pair<json*, json*> session(TestNet& net, const std::string& a, const std::string& a_address,
                                const std::string& b, const std::string& b_address);
// a and b linked in subnet (a .1, b .2) with a session between those
// addresses.
std::pair<json*, json*> peer(TestNet& net, const std::string& a, const std::string& b,
                             const std::string& subnet);
void bgp_network(TestNet& net, const std::string& router, const std::string& address,
                 const std::string& mask);
// "Directly Connected", "Static" or "OSPF" (with a process tag when > 0).
void bgp_redistribute(TestNet& net, const std::string& router, const std::string& protocol, int process = 0);

// Route files of a case, by name (without ".gdf").
using RouteFiles = std::map<std::string, std::string>;

// An external AS node linked to router in subnet (router .1, node .2),
// peering with it and announcing the route file called name to it.
void external_peer(TestNet& net, RouteFiles& files, const std::string& name, int as,
                   const std::string& router_id, const std::string& router, const std::string& subnet,
                   const std::vector<std::string>& records);
// One record line: network;next hop;MED;local preference;AS path;origin;
std::string record(const std::string& network, const std::string& med, const std::string& as_path,
                   const std::string& origin = "i");

struct BgpCase {
    const char* name;
    std::function<void(TestNet&, RouteFiles&)> build;
    std::vector<Expected> routes;
    std::string warning = ""; // part of the warnings' text; "" for no warning at all
};

// Writes the case's route files to a directory of its own and simulates.
Result run_with_files(const TestNet& net, const RouteFiles& files, const std::string& directory_name);
void check_bgp_case(const BgpCase& c);
inline std::string bgp_case_name(const testing::TestParamInfo<BgpCase>& info) { return info.param.name; }
inline void PrintTo(const BgpCase& c, std::ostream* out) { *out << c.name; }

} // namespace routesim::test
