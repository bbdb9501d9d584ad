// Forwarding hop by hop against a brute-force walk of its own: random
// networks of routers on point-to-point links, each with a loopback and
// random static routes (to other loopbacks, some discards, some defaults),
// and internal BGP sessions between random loopbacks. The tables are then
// known without the simulation (connected and static routes only: no
// session carries a route), so the oracle follows every packet itself:
// which sessions come up, and which prefixes the forwarding check
// (host/routing/forwarding) finds looping or ending at a router without a
// route in the tables the run leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "bgp_fixture.hpp"
#include "loops.hpp"
#include "xeq_host.h"

namespace routesim::test {
namespace {

struct OracleRoute {
    Prefix prefix;
    enum class Kind { Connected, Static, Discard } kind = Kind::Static;
    int via = -1; // static: the neighbour router
};

struct Model {
    int routers = 0;
    std::vector<Address> loopback;                // per router
    std::map<Address, int> owner;                 // every address
    std::vector<std::vector<OracleRoute>> tables; // per router
    std::vector<std::pair<int, int>> sessions;    // a, b
    std::map<std::pair<int, int>, Address>
        neighbour_address; // (router, neighbour) -> the neighbour's link address
};

std::string name(int r) { return named("r", r); }

Model random_network(std::mt19937& random, TestNet& net) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Model m;
    m.routers = pick(3, 8);
    m.tables.resize(static_cast<size_t>(m.routers));
    for (int r = 0; r < m.routers; ++r) {
        bgp_router(net, name(r), 100, named("10.255.0.", r + 1));
        const Address loopback = (192u << 24) | (2u << 8) | static_cast<Address>(r + 1);
        m.loopback.push_back(loopback);
        m.owner[loopback] = r;
        net.loopback(name(r), "lo0", dotted(loopback) + "/32");
        m.tables[static_cast<size_t>(r)].push_back({Prefix::of(loopback, 32), OracleRoute::Kind::Connected});
    }
    // A chain keeps every router linked; a few more links make rings.
    std::vector<std::pair<int, int>> links;
    for (int r = 1; r < m.routers; ++r) links.push_back({pick(0, r - 1), r});
    for (int extra = pick(0, 3); extra > 0; --extra) {
        const int a = pick(0, m.routers - 1), b = pick(0, m.routers - 1);
        if (a != b &&
            std::find(links.begin(), links.end(), std::pair{std::min(a, b), std::max(a, b)}) == links.end())
            links.push_back({std::min(a, b), std::max(a, b)});
    }
    std::vector<std::vector<int>> neighbours(static_cast<size_t>(m.routers));
    for (size_t l = 0; l < links.size(); ++l) {
        const auto [a, b] = links[l];
        const Address base = (10u << 24) | static_cast<Address>(l << 2);
        net.connect(name(a), name(b), dotted(base) + "/30");
        m.owner[base + 1] = a;
        m.owner[base + 2] = b;
        m.neighbour_address[{a, b}] = base + 2;
        m.neighbour_address[{b, a}] = base + 1;
        for (int r : {a, b})
            m.tables[static_cast<size_t>(r)].push_back({Prefix::of(base, 30), OracleRoute::Kind::Connected});
        neighbours[static_cast<size_t>(a)].push_back(b);
        neighbours[static_cast<size_t>(b)].push_back(a);
    }
    for (int r = 0; r < m.routers; ++r) {
        const std::vector<int>& near = neighbours[static_cast<size_t>(r)];
        auto add_static = [&](const Prefix& prefix) {
            if (pick(0, 9) == 0) {
                net.static_route(name(r), dotted(prefix.address), dotted(prefix.mask()), "Null0");
                m.tables[static_cast<size_t>(r)].push_back({prefix, OracleRoute::Kind::Discard});
                return;
            }
            const int via = near[static_cast<size_t>(pick(0, static_cast<int>(near.size()) - 1))];
            net.static_route(name(r), dotted(prefix.address), dotted(prefix.mask()),
                             dotted(m.neighbour_address.at({r, via})));
            m.tables[static_cast<size_t>(r)].push_back({prefix, OracleRoute::Kind::Static, via});
        };
        for (int other = 0; other < m.routers; ++other)
            if (other != r && pick(0, 3) > 0)
                add_static(Prefix::of(m.loopback[static_cast<size_t>(other)], 32));
        if (pick(0, 2) == 0) add_static(kDefaultPrefix);
    }
    for (int s = pick(1, 5); s > 0; --s) {
        const int a = pick(0, m.routers - 1), b = pick(0, m.routers - 1);
        if (a == b || std::any_of(m.sessions.begin(), m.sessions.end(), [&](const auto& p) {
                return (p.first == a && p.second == b) || (p.first == b && p.second == a);
            }))
            continue;
        session(net, name(a), dotted(m.loopback[static_cast<size_t>(a)]), name(b),
                dotted(m.loopback[static_cast<size_t>(b)]));
        m.sessions.push_back({a, b});
    }
    return m;
}

// The route of router's table chosen for a destination: the longest
// prefix holding it (an address is a /32).
const OracleRoute* chosen(const Model& m, int router, const Prefix& destination) {
    const OracleRoute* best = nullptr;
    for (const OracleRoute& route : m.tables[static_cast<size_t>(router)])
        if (route.prefix.length <= destination.length && route.prefix.contains(destination.address) &&
            (best == nullptr || route.prefix.length > best->prefix.length))
            best = &route;
    return best;
}

enum class End { Delivered, Dropped, Loop };

// A packet from router to address: delivered at its owner, dropped at a
// router without a route or with a discard route, or looping.
End walk_to_address(const Model& m, int router, Address address, std::set<int>& on_the_way) {
    if (m.owner.contains(address) && m.owner.at(address) == router) return End::Delivered;
    if (!on_the_way.insert(router).second) return End::Loop;
    const OracleRoute* route = chosen(m, router, Prefix::of(address, 32));
    if (route == nullptr || route->kind == OracleRoute::Kind::Discard) return End::Dropped;
    const int next = route->kind == OracleRoute::Kind::Connected ? m.owner.at(address) : route->via;
    return walk_to_address(m, next, address, on_the_way);
}

// The loops and black holes as the forwarding check defines them: each
// prefix of any table stands for its addresses that no longer prefix of
// any table holds (none: the prefix is not checked), and every router
// forwards such an address by its longest match. A loop is a cycle of
// routers (in network order); a black hole a router without a route that
// another sends the packets to.
struct Faults {
    std::set<std::pair<Prefix, std::vector<int>>> loops;
    std::set<std::pair<Prefix, int>> black_holes;
};

uint64_t last_address(const Prefix& prefix) {
    return uint64_t{prefix.address} + (uint64_t{1} << (32 - prefix.length)) - 1;
}

// An address of prefix that no longer prefix of all holds: its first
// address, or the one after a longer prefix inside it.
std::optional<Address> witness(const std::set<Prefix>& all, const Prefix& prefix) {
    std::vector<uint64_t> candidates{prefix.address};
    for (const Prefix& inner : all)
        if (inner.length > prefix.length && prefix.contains(inner.address))
            candidates.push_back(last_address(inner) + 1);
    for (const uint64_t candidate : candidates) {
        if (candidate > last_address(prefix)) continue;
        const Address address = static_cast<Address>(candidate);
        if (std::none_of(all.begin(), all.end(), [&](const Prefix& inner) {
                return inner.length > prefix.length && inner.contains(address);
            }))
            return address;
    }
    return std::nullopt;
}

Faults oracle_faults(const Model& m) {
    std::set<Prefix> all;
    for (const std::vector<OracleRoute>& table : m.tables)
        for (const OracleRoute& route : table) all.insert(route.prefix);
    constexpr int kEnds = -1, kNoRoute = -2;
    Faults faults;
    for (const Prefix& prefix : all) {
        const std::optional<Address> address = witness(all, prefix);
        if (!address) continue;
        // Where each router sends the packets: a router, or neither.
        std::vector<int> next(static_cast<size_t>(m.routers), kEnds);
        for (int r = 0; r < m.routers; ++r) {
            const OracleRoute* route = chosen(m, r, Prefix::of(*address, 32));
            if (route == nullptr)
                next[static_cast<size_t>(r)] = kNoRoute;
            else if (route->kind == OracleRoute::Kind::Static)
                next[static_cast<size_t>(r)] = route->via;
        }
        for (int r = 0; r < m.routers; ++r) {
            std::vector<int> way;
            for (int at = r; at >= 0 && std::find(way.begin(), way.end(), at) == way.end();
                 at = next[static_cast<size_t>(at)])
                way.push_back(at);
            const int again = way.empty() ? -1 : next[static_cast<size_t>(way.back())];
            if (again >= 0) {
                std::vector<int> loop(std::find(way.begin(), way.end(), again), way.end());
                std::sort(loop.begin(), loop.end());
                faults.loops.insert({prefix, loop});
            }
            if (const int to = next[static_cast<size_t>(r)];
                to >= 0 && next[static_cast<size_t>(to)] == kNoRoute)
                faults.black_holes.insert({prefix, to});
        }
    }
    return faults;
}

// The same found by the forwarding check in the tables of the run of net.
Faults checked_faults(const TestNet& net, const Result& result) {
    char error[512] = "";
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(net.model_text().c_str(), "test", error, sizeof error);
    Warnings ignored;
    const Network network = read_network(model, {}, ignored);
    Xeq_Host_Model_Close(model);
    std::vector<const RoutingTable*> tables;
    for (const RouterResult& router : result.routers) tables.push_back(&router.table);
    Faults faults;
    for (const forwarding::ForwardingFault& fault :
         forwarding::find_forwarding_faults(forwarding::Forwarding(network, tables))) {
        if (fault.kind == forwarding::ForwardingFault::Kind::Loop)
            faults.loops.insert({fault.prefix, fault.routers});
        else
            faults.black_holes.insert({fault.prefix, fault.routers.front()});
    }
    return faults;
}

// Whether warnings say router's session with the neighbour at address does
// not come up.
bool warned_down(const std::string& warnings, int router, Address address) {
    const std::string start = "top." + name(router) + ": BGP neighbour " + dotted(address) + " (";
    for (size_t at = warnings.find(start); at != std::string::npos; at = warnings.find(start, at + 1))
        if (warnings.substr(at, warnings.find('\n', at) - at).find("does not come up") != std::string::npos)
            return true;
    return false;
}

TEST(ForwardingOracle, SessionsUpWhenPacketsGetThroughLoopsAndBlackHolesFound) {
    int down = 0, up = 0, loops = 0, black_holes = 0; // what the networks drawn exercised
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        TestNet net;
        const Model m = random_network(random, net);
        const Result result = net.run();
        const std::string warnings = warnings_text(result);
        int sessions_up = 0;
        for (const auto& [a, b] : m.sessions) {
            std::set<int> there, back;
            const bool session_up =
                walk_to_address(m, a, m.loopback[static_cast<size_t>(b)], there) == End::Delivered &&
                walk_to_address(m, b, m.loopback[static_cast<size_t>(a)], back) == End::Delivered;
            sessions_up += session_up;
            // Warned of at the end read first (the lower router).
            EXPECT_EQ(warned_down(warnings, std::min(a, b), m.loopback[static_cast<size_t>(std::max(a, b))]),
                      !session_up)
                << "seed " << seed << " session " << name(a) << "-" << name(b) << "\n"
                << warnings;
        }
        up += sessions_up;
        down += static_cast<int>(m.sessions.size()) - sessions_up;
        EXPECT_EQ(result.summary.at(Protocol::Bgp).sessions_up, sessions_up) << "seed " << seed;
        const Faults expected = oracle_faults(m);
        const Faults found = checked_faults(net, result);
        EXPECT_EQ(found.loops, expected.loops) << "seed " << seed;
        EXPECT_EQ(found.black_holes, expected.black_holes) << "seed " << seed;
        loops += static_cast<int>(expected.loops.size());
        black_holes += static_cast<int>(expected.black_holes.size());
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
    EXPECT_GT(loops, 0);
    EXPECT_GT(black_holes, 0);
}

} // namespace
} // namespace routesim::test
