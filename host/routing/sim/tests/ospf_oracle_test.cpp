// OSPF against a brute-force computation of its own: random networks of
// routers, point-to-point links and switched segments in a backbone and
// up to three other areas, random costs. Distances by Floyd-Warshall per
// area; next hops as every first hop that lies on some shortest path;
// inter-area costs through the border routers as RFC 2328 16.2 adds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "sim_fixture.hpp"

namespace routesim::test {
namespace {

constexpr long kInfinity = 1L << 40;

// A first hop of a router in an area: to router `to` at `cost`, through
// the address `address` of `to`.
struct Hop {
    int to;
    long cost;
    Address address;
};

struct Stub {
    Prefix prefix;
    int router;
    long cost;
};

struct Model {
    int routers = 0;
    std::map<int, std::set<int>> area_routers;         // area -> routers
    std::map<int, std::vector<std::vector<Hop>>> hops; // area -> per router
    std::map<int, std::vector<Stub>> stubs;            // area -> stubs
    std::vector<std::set<Prefix>> connected;           // per router
};

std::string name(int r) { return std::string("r") + std::to_string(r); }
std::string area_id(int a) { return "0.0.0." + std::to_string(a); }

// Builds a random network both as a model and as the oracle's description.
Model random_network(std::mt19937& random, TestNet& net, int max_areas = 3) {
    Model m;
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    m.routers = pick(4, 12);
    m.connected.resize(static_cast<size_t>(m.routers));
    const int areas = pick(0, max_areas);
    std::vector<std::set<int>> areas_of(static_cast<size_t>(m.routers));
    for (int r = 0; r < m.routers; ++r) {
        const int home = pick(0, areas);
        areas_of[static_cast<size_t>(r)].insert(home);
        if (home != 0 && pick(0, 2) == 0) areas_of[static_cast<size_t>(r)].insert(0); // a border router
        net.router(name(r));
    }
    for (int r = 0; r < m.routers; ++r)
        for (int a : areas_of[static_cast<size_t>(r)]) {
            m.area_routers[a].insert(r);
            m.hops[a].resize(static_cast<size_t>(m.routers));
        }
    int interface_count = 0;
    auto add_interface = [&](int r, Address address, int length, int area, long cost, bool passive) {
        const std::string interface = std::string("if") + std::to_string(interface_count++);
        net.interface(name(r), interface, dotted(address) + "/" + std::to_string(length));
        net.ospf(name(r), interface, area_id(area), static_cast<int>(cost), passive);
        m.stubs[area].push_back({Prefix::of(address, length), r, cost});
        m.connected[static_cast<size_t>(r)].insert(Prefix::of(address, length));
        return interface;
    };
    // A LAN per router and area.
    for (int r = 0; r < m.routers; ++r)
        for (int a : areas_of[static_cast<size_t>(r)])
            add_interface(r,
                          (172u << 24) | ((16u + static_cast<uint32_t>(a)) << 16) |
                              (static_cast<uint32_t>(r) << 8) | 1,
                          24, a, pick(1, 20), true);
    // Point-to-point links and switched segments inside each area.
    Address next_link = 10u << 24;
    int switches = 0;
    for (const auto& [a, members] : m.area_routers) {
        const std::vector<int> list(members.begin(), members.end());
        if (list.size() < 2) continue;
        const int links = pick(static_cast<int>(list.size()) - 1, static_cast<int>(list.size()) * 2);
        for (int l = 0; l < links; ++l) {
            const int x = list[static_cast<size_t>(pick(0, static_cast<int>(list.size()) - 1))];
            const int y = list[static_cast<size_t>(pick(0, static_cast<int>(list.size()) - 1))];
            if (x == y) continue;
            const long cx = pick(1, 30);
            const long cy = pick(1, 30);
            const std::string ix = add_interface(x, next_link + 1, 30, a, cx, false);
            const std::string iy = add_interface(y, next_link + 2, 30, a, cy, false);
            net.link(name(x), ix, name(y), iy);
            m.hops[a][static_cast<size_t>(x)].push_back({y, cx, next_link + 2});
            m.hops[a][static_cast<size_t>(y)].push_back({x, cy, next_link + 1});
            next_link += 4;
        }
        if (list.size() >= 3 && pick(0, 1) == 1) {
            const std::string sw = std::string("sw") + std::to_string(switches);
            net.bridge(sw);
            const Address base = (192u << 24) | (168u << 16) | (static_cast<uint32_t>(switches) << 8);
            ++switches;
            std::vector<std::pair<int, long>> on_segment;
            for (int r : list)
                if (pick(0, 2) > 0 && on_segment.size() < 4) on_segment.push_back({r, pick(1, 30)});
            for (const auto& [r, cost] : on_segment) {
                const std::string i =
                    add_interface(r, base + 1 + static_cast<uint32_t>(r), 24, a, cost, false);
                net.link(name(r), i, sw, std::string("p") + std::to_string(r));
            }
            if (on_segment.size() >= 2)
                for (const auto& [r, cost] : on_segment)
                    for (const auto& [s, unused] : on_segment)
                        if (r != s)
                            m.hops[a][static_cast<size_t>(r)].push_back(
                                {s, cost, base + 1 + static_cast<uint32_t>(s)});
        }
    }
    return m;
}

// Distances between the routers of one area.
std::vector<std::vector<long>> distances(const Model& m, int area) {
    const size_t n = static_cast<size_t>(m.routers);
    std::vector<std::vector<long>> d(n, std::vector<long>(n, kInfinity));
    for (size_t r = 0; r < n; ++r) {
        d[r][r] = 0;
        for (const Hop& hop : m.hops.at(area)[r])
            d[r][static_cast<size_t>(hop.to)] = std::min(d[r][static_cast<size_t>(hop.to)], hop.cost);
    }
    for (size_t k = 0; k < n; ++k)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) d[i][j] = std::min(d[i][j], d[i][k] + d[k][j]);
    return d;
}

struct Want {
    long cost = kInfinity;
    std::set<Address> hops;
    bool intra = false;
};

// The first hops of r towards target in area that lie on a shortest path.
std::set<Address> first_hops(const Model& m, int area, const std::vector<std::vector<long>>& d, int r,
                             int target) {
    std::set<Address> hops;
    for (const Hop& hop : m.hops.at(area)[static_cast<size_t>(r)])
        if (hop.cost + d[static_cast<size_t>(hop.to)][static_cast<size_t>(target)] ==
            d[static_cast<size_t>(r)][static_cast<size_t>(target)])
            hops.insert(hop.address);
    return hops;
}

void offer(Want& want, long cost, const std::set<Address>& hops) {
    if (cost < want.cost) {
        want.cost = cost;
        want.hops = hops;
    } else if (cost == want.cost) {
        want.hops.insert(hops.begin(), hops.end());
    }
}

using Distances = std::map<int, std::vector<std::vector<long>>>; // per area

Distances all_distances(const Model& m) {
    Distances d;
    for (const auto& [a, members] : m.area_routers) d[a] = distances(m, a);
    return d;
}

bool in_area(const Model& m, int r, int a) {
    return m.area_routers.contains(a) && m.area_routers.at(a).contains(r);
}

// Area border routers: in the backbone and another area.
std::vector<bool> border_routers(const Model& m) {
    std::vector<bool> border(static_cast<size_t>(m.routers), false);
    for (int r = 0; r < m.routers; ++r) {
        int count = 0;
        for (const auto& [a, members] : m.area_routers) count += members.contains(r);
        border[static_cast<size_t>(r)] = in_area(m, r, 0) && count > 1;
    }
    return border;
}

// Every router's intra- and inter-area paths to networks, its own
// networks included (no next hops).
std::vector<std::map<Prefix, Want>> ospf_tables(const Model& m) {
    const size_t n = static_cast<size_t>(m.routers);
    const Distances d = all_distances(m);
    const std::vector<bool> border = border_routers(m);
    // Intra-area costs (with the router's own networks, for border routers'
    // summaries) and the area each lies in.
    std::vector<std::map<Prefix, Want>> intra(n);
    std::map<Prefix, int> area_of;
    for (const auto& [a, stubs] : m.stubs)
        for (const Stub& stub : stubs) {
            area_of[stub.prefix] = a;
            for (int r : m.area_routers.at(a)) {
                const long to = d.at(a)[static_cast<size_t>(r)][static_cast<size_t>(stub.router)];
                if (to >= kInfinity) continue;
                offer(intra[static_cast<size_t>(r)][stub.prefix], to + stub.cost,
                      r == stub.router ? std::set<Address>{} : first_hops(m, a, d.at(a), r, stub.router));
                intra[static_cast<size_t>(r)][stub.prefix].intra = true;
            }
        }
    std::vector<std::map<Prefix, Want>> table = intra;
    // Inter-area through the border routers of an area: cost to the border
    // router plus what it announces.
    auto read = [&](int r, int a, const std::map<int, std::map<Prefix, long>>& announced) {
        std::map<Prefix, Want> found;
        for (const auto& [b, prefixes] : announced) {
            if (b == r) continue;
            const long to = d.at(a)[static_cast<size_t>(r)][static_cast<size_t>(b)];
            if (to >= kInfinity) continue;
            for (const auto& [prefix, cost] : prefixes)
                if (!intra[static_cast<size_t>(r)].contains(prefix))
                    offer(found[prefix], to + cost, first_hops(m, a, d.at(a), r, b));
        }
        for (auto& [prefix, want] : found) table[static_cast<size_t>(r)][prefix] = want;
    };
    if (m.area_routers.contains(0)) {
        std::map<int, std::map<Prefix, long>> into_backbone;
        for (size_t b = 0; b < n; ++b)
            if (border[b])
                for (const auto& [prefix, want] : intra[b])
                    if (area_of[prefix] != 0) into_backbone[static_cast<int>(b)][prefix] = want.cost;
        for (int r : m.area_routers.at(0)) read(r, 0, into_backbone);
        for (const auto& [a, members] : m.area_routers) {
            if (a == 0) continue;
            std::map<int, std::map<Prefix, long>> into_area;
            for (int b : members)
                if (border[static_cast<size_t>(b)])
                    for (const auto& [prefix, want] : table[static_cast<size_t>(b)])
                        if (!(want.intra && area_of[prefix] == a)) into_area[b][prefix] = want.cost;
            for (int r : members)
                if (!border[static_cast<size_t>(r)]) read(r, a, into_area);
        }
    }
    return table;
}

// Every router's expected OSPF routes (own networks left out).
std::vector<std::map<Prefix, Want>> oracle(const Model& m) {
    std::vector<std::map<Prefix, Want>> table = ospf_tables(m);
    for (size_t r = 0; r < table.size(); ++r)
        std::erase_if(table[r], [&](const auto& entry) { return m.connected[r].contains(entry.first); });
    return table;
}

// The paths of a router to a boundary router, one per area: intra-area
// where there is one, else through the summaries of that area's border
// routers.
using PerArea = std::map<int, Want>;

// The path used of one per area: the least cost, on a tie the highest area.
std::pair<int, const Want*> used_path(const PerArea& per_area) {
    std::pair<int, const Want*> used{-1, nullptr};
    for (const auto& [a, want] : per_area)
        if (used.second == nullptr || want.cost <= used.second->cost) used = {a, &want};
    return used;
}

// Every router's paths to each boundary router, by area, as RFC 2328 16.2
// and 16.4 have them: border routers announce the path they use into
// every other area (into the backbone only an intra-area one), and a
// router takes a summary only in an area where it has no intra-area path.
std::vector<std::map<int, PerArea>> boundary_paths(const Model& m, const std::set<int>& boundary) {
    const size_t n = static_cast<size_t>(m.routers);
    const Distances d = all_distances(m);
    const std::vector<bool> border = border_routers(m);
    std::vector<std::map<int, PerArea>> paths(n);
    for (const auto& [a, members] : m.area_routers)
        for (int r : members)
            for (int b : boundary)
                if (members.contains(b) &&
                    d.at(a)[static_cast<size_t>(r)][static_cast<size_t>(b)] < kInfinity) {
                    Want& want = paths[static_cast<size_t>(r)][b][a];
                    want.cost = d.at(a)[static_cast<size_t>(r)][static_cast<size_t>(b)];
                    want.intra = true;
                    if (r != b) want.hops = first_hops(m, a, d.at(a), r, b);
                }
    // Summaries into area `into` from its border routers, read by readers.
    auto read = [&](int into, const std::vector<int>& readers) {
        std::map<int, std::map<int, long>> announced; // border router -> boundary router -> cost
        for (int b : m.area_routers.at(into))
            if (border[static_cast<size_t>(b)])
                for (const auto& [asbr, per_area] : paths[static_cast<size_t>(b)]) {
                    const auto [area, want] = used_path(per_area);
                    if (area != into && (into != 0 || want->intra)) announced[b][asbr] = want->cost;
                }
        for (int r : readers) {
            std::map<int, Want> found;
            for (const auto& [b, list] : announced) {
                const long to = d.at(into)[static_cast<size_t>(r)][static_cast<size_t>(b)];
                if (b == r || to >= kInfinity) continue;
                for (const auto& [asbr, cost] : list)
                    if (!paths[static_cast<size_t>(r)][asbr].contains(into))
                        offer(found[asbr], to + cost, first_hops(m, into, d.at(into), r, b));
            }
            for (auto& [asbr, want] : found) paths[static_cast<size_t>(r)][asbr][into] = want;
        }
    };
    if (!m.area_routers.contains(0)) return paths;
    const std::set<int>& backbone = m.area_routers.at(0);
    read(0, std::vector<int>(backbone.begin(), backbone.end()));
    for (const auto& [a, members] : m.area_routers) {
        if (a == 0) continue;
        std::vector<int> readers;
        for (int r : members)
            if (!border[static_cast<size_t>(r)]) readers.push_back(r);
        read(a, readers);
    }
    return paths;
}

TEST(OspfOracle, ShortestPathsAndEveryEqualCostNextHop) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        TestNet net;
        const Model m = random_network(random, net);
        const Result result = net.run();
        const std::vector<std::map<Prefix, Want>> want = oracle(m);
        for (int r = 0; r < m.routers; ++r) {
            std::map<Prefix, Want> got;
            for (const Route& route : router_result(result, name(r)).table.routes()) {
                const Prefix& prefix = route.prefix;
                if (route.protocol != Protocol::Ospf) continue;
                Want& w = got[prefix];
                w.cost = route.metric;
                for (const NextHop& hop : route.next_hops) w.hops.insert(hop.address);
            }
            ASSERT_EQ(got.size(), want[static_cast<size_t>(r)].size())
                << "seed " << seed << " router " << name(r) << "\n"
                << table_text(result, name(r));
            for (const auto& [prefix, w] : want[static_cast<size_t>(r)]) {
                ASSERT_TRUE(got.contains(prefix))
                    << "seed " << seed << " " << name(r) << " " << to_string(prefix);
                EXPECT_EQ(got[prefix].cost, w.cost)
                    << "seed " << seed << " " << name(r) << " " << to_string(prefix);
                EXPECT_EQ(got[prefix].hops, w.hops)
                    << "seed " << seed << " " << name(r) << " " << to_string(prefix);
            }
        }
    }
}

// External routes: random boundary routers redistribute discard routes
// and routes whose next hop lies on one of their OSPF networks (a
// forwarding address), as type 1 or 2 with random metrics.
struct Redistributed {
    Prefix prefix;
    int router;
    long metric;
    int type;
    Address forwarding; // 0: none
};

// What the oracle counted of the networks drawn, to show they exercise
// the rules at all.
struct Exercised {
    int forwarding_addresses = 0; // externals weighed through a forwarding address
    int through_summaries = 0;    // through an inter-area path to the boundary router
};

// The cost and first hops to forwarding address f at router r: through the
// longest network of its table holding f (its own included, where it sends
// to f itself); cost kInfinity when there is none.
Want to_forwarding_address(const Model& m, const Distances& d, const std::map<Prefix, Want>& table, int r,
                           Address f) {
    const std::map<Prefix, Want>::const_iterator none = table.end();
    std::map<Prefix, Want>::const_iterator longest = none;
    for (auto at = table.begin(); at != table.end(); ++at)
        if (at->first.contains(f) && (longest == none || at->first.length > longest->first.length))
            longest = at;
    Want want;
    if (longest == none) return want;
    if (!longest->second.intra) return longest->second;
    for (const auto& [a, stubs] : m.stubs)
        for (const Stub& stub : stubs) {
            if (stub.prefix != longest->first) continue;
            const long to = d.at(a)[static_cast<size_t>(r)][static_cast<size_t>(stub.router)];
            if (to >= kInfinity) continue;
            offer(want, to + stub.cost,
                  stub.router == r ? std::set<Address>{f} : first_hops(m, a, d.at(a), r, stub.router));
        }
    return want;
}

void check_external_routes(int max_areas, unsigned seeds, Exercised& exercised) {
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        TestNet net;
        const Model m = random_network(random, net, max_areas);
        std::vector<Redistributed> externals;
        std::set<int> boundary;
        std::vector<std::set<Prefix>> statics(static_cast<size_t>(m.routers));
        for (int r = 0; r < m.routers; ++r) {
            if (pick(0, 2) != 0) continue;
            boundary.insert(r);
            const int type = pick(1, 2);
            const long metric = pick(1, 40);
            net.ospf_params(name(r))["Redistribution"] =
                json::array({{{"Protocol", "Static"}, {"Metric", metric}, {"Metric Type", type}}});
            for (int p = 0; p < 4; ++p) {
                const Prefix prefix = Prefix::of((100u << 24) | (static_cast<uint32_t>(pick(0, 5)) << 8), 24);
                if (!statics[static_cast<size_t>(r)].insert(prefix).second) continue;
                Address forwarding = 0;
                std::string next_hop = "Null0";
                if (pick(0, 1) == 1) {
                    // An address on one of its networks that is not its own.
                    std::vector<Stub> own;
                    for (const auto& [a, stubs] : m.stubs)
                        for (const Stub& stub : stubs)
                            if (stub.router == r) own.push_back(stub);
                    const Stub& on = own[static_cast<size_t>(pick(0, static_cast<int>(own.size()) - 1))];
                    forwarding =
                        on.prefix.address + (on.prefix.length == 30 ? static_cast<Address>(pick(1, 2)) : 9);
                    bool mine = false;
                    for (const json& row : net.ip(name(r))["Interface Information"])
                        mine = mine || row["Address"] == dotted(forwarding);
                    if (mine) forwarding = 0;
                    if (forwarding != 0) next_hop = dotted(forwarding);
                }
                net.static_route(name(r), dotted(prefix.address), "255.255.255.0", next_hop);
                externals.push_back({prefix, r, metric, type, forwarding});
            }
        }
        const Result result = net.run();
        const Distances d = all_distances(m);
        const std::vector<std::map<Prefix, Want>> tables = ospf_tables(m);
        const std::vector<std::map<int, PerArea>> to_boundary = boundary_paths(m, boundary);
        // Every router's own addresses, to leave out forwarding addresses it owns.
        std::vector<std::set<Address>> owned(static_cast<size_t>(m.routers));
        for (int r = 0; r < m.routers; ++r)
            for (const json& row : net.ip(name(r))["Interface Information"])
                owned[static_cast<size_t>(r)].insert(*parse_address(row["Address"].get<std::string>()));
        for (int r = 0; r < m.routers; ++r) {
            std::map<Prefix, std::pair<std::tuple<int, long, long>, Want>> best;
            for (const Redistributed& e : externals) {
                if (e.router == r || statics[static_cast<size_t>(r)].contains(e.prefix)) continue;
                Want base;
                if (e.forwarding != 0) {
                    if (owned[static_cast<size_t>(r)].contains(e.forwarding)) continue;
                    base = to_forwarding_address(m, d, tables[static_cast<size_t>(r)], r, e.forwarding);
                } else {
                    const auto paths = to_boundary[static_cast<size_t>(r)].find(e.router);
                    if (paths == to_boundary[static_cast<size_t>(r)].end()) continue;
                    const Want* used = used_path(paths->second).second;
                    base = *used;
                    exercised.through_summaries += !used->intra;
                }
                if (base.cost >= kInfinity || base.hops.empty()) continue;
                const auto rank = e.type == 1 ? std::make_tuple(1, base.cost + e.metric, 0L)
                                              : std::make_tuple(2, e.metric, base.cost);
                Want want;
                want.cost = e.type == 1 ? base.cost + e.metric : e.metric;
                want.hops = base.hops;
                exercised.forwarding_addresses += e.forwarding != 0;
                auto [at, added] = best.try_emplace(e.prefix, rank, want);
                if (!added && rank < at->second.first) {
                    at->second = {rank, want};
                } else if (!added && rank == at->second.first) {
                    at->second.second.hops.insert(want.hops.begin(), want.hops.end());
                }
            }
            std::map<Prefix, Want> got;
            for (const Route& route : router_result(result, name(r)).table.routes()) {
                const Prefix& prefix = route.prefix;
                if (route.protocol != Protocol::Ospf || (prefix.address >> 24) != 100) continue;
                got[prefix].cost = route.metric;
                for (const NextHop& hop : route.next_hops) got[prefix].hops.insert(hop.address);
            }
            ASSERT_EQ(got.size(), best.size()) << "seed " << seed << " " << name(r) << "\n"
                                               << table_text(result, name(r));
            for (const auto& [prefix, entry] : best) {
                EXPECT_EQ(got[prefix].cost, entry.second.cost)
                    << "seed " << seed << " " << name(r) << " " << to_string(prefix);
                EXPECT_EQ(got[prefix].hops, entry.second.hops)
                    << "seed " << seed << " " << name(r) << " " << to_string(prefix);
            }
        }
    }
}

TEST(OspfOracle, ExternalRoutesAndForwardingAddresses) {
    Exercised exercised;
    check_external_routes(0, 100, exercised);
    EXPECT_GT(exercised.forwarding_addresses, 0);
}

// Boundary routers in any area: the path to each is one per area
// (intra-area first whatever the costs), the least cost over the areas.
TEST(OspfOracle, ExternalRoutesThroughAreas) {
    Exercised exercised;
    check_external_routes(3, 200, exercised);
    EXPECT_GT(exercised.forwarding_addresses, 0);
    EXPECT_GT(exercised.through_summaries, 0);
}

} // namespace
} // namespace routesim::test
