// Forwarding over routing tables.
//
// BM_TraceChain/0 and /1: a trace across a chain of 31 routers (30 hops to
// the router that delivers it), each with 5,000 routes besides those of the
// chain; /1 through a BGP route whose next hop, the last router's loopback,
// every router resolves through its OSPF route to it. Time per hop (aim:
// well under a millisecond), and against the floor of one longest match a
// hop on the same tables, back to back in pairs, the median ratio reported.
//
// BM_FaultsEnterprise/N: every loop and black hole of the simulated tables
// of the generated enterprise of N routers (../routesim), against the floor
// of visiting every next hop of every table once (aim: seconds at 1,000
// routers).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "generated_enterprise.hpp"
#include "loops.hpp"
#include "routesim.hpp"
#include "trace.hpp"
#include "xeq_host.h"

namespace {

using routesim::Address;
using routesim::Prefix;
using routesim::Route;

// Router 0 starts each trace and router 30 delivers it.
constexpr int kChain = 31;        // routers; the last one delivers
constexpr int kFiller = 5000;     // routes of every router besides the chain's
// Each pair times this many traces and this many rounds of one longest match per router.
constexpr int kTracesTimed = 200; // traces a pair of the ratio times

// For example address(10, 0, 3, 2) is 0x0A000302.
Address address(int a, int b, int c, int d) {
    return static_cast<Address>(a) << 24 | static_cast<Address>(b) << 16 | static_cast<Address>(c) << 8 |
           static_cast<Address>(d);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each next hop is added with the fixed value 13.75 as its second member.
Route route(Prefix prefix, routesim::Protocol protocol, std::vector<Address> next_hops, int metric = 0) {
    Route made;
    made.prefix = prefix;
    made.protocol = protocol;
    made.metric = metric;
    for (Address hop : next_hops) routesim::add_next_hop(made, {hop, 13.75});
    return made;
}

// Router i: "down" 10.0.i.1/30 to router i + 1, "up" 10.0.i-1.2/30 to
// router i - 1, a loopback 192.168.0.i; the last one holds 198.51.100.0/24.
struct Chain {
    // recursive selects a BGP route to the destination through the last router's loopback instead
    // of a static route through the next router.
    explicit Chain(bool recursive) {
        routesim::Warnings warnings;
        for (int i = 0; i < kChain; ++i) {
            routesim::Router& router = network.routers.emplace_back();
            router.name = "top.r" + std::to_string(i);
            const auto add = [&](const char* name, Address own, int length, bool loopback) {
                routesim::Interface& interface = router.interfaces.emplace_back();
                interface.name = name;
                interface.loopback = loopback;
                interface.primary = routesim::InterfaceAddress{own, length};
            };
            // Router 0 has no up interface and the last router has no down interface.
            if (i + 1 < kChain) add("down", address(10, 0, i, 1), 30, false);
            if (i > 0) add("up", address(10, 0, i - 1, 2), 30, false);
            add("lo", address(192, 168, 0, i), 32, true);
            if (i + 1 == kChain) add("lan", address(198, 51, 100, 1), 24, false);
        }
        // Indexed after all interfaces of all routers exist.
        network.index_addresses(warnings);
        tables.resize(kChain);
        const Prefix destination = Prefix::of(address(198, 51, 100, 0), 24);
        const Address last_loopback = address(192, 168, 0, kChain - 1);
        for (int i = 0; i < kChain; ++i) {
            std::vector<routesim::Route> table;
            const bool last = i + 1 == kChain;
            // The last router has no next router, so next is 0 there; its filler routes use back
            // instead.
            const Address next = last ? 0 : address(10, 0, i, 2);
            // Router 0 has no previous router, so back falls back to next.
            const Address back = i > 0 ? address(10, 0, i - 1, 1) : next;
            for (int f = 0; f < kFiller; ++f)
                table.push_back(route(Prefix::of(address(20 + f / 65536, f / 256 % 256, f % 256, 0), 24),
                                      routesim::Protocol::Bgp, {f % 2 || last ? back : next}));
            // OSPF host routes to every other loopback, pointing toward it with metric 10 per
            // router of distance; these resolve the recursive BGP next hop.
            for (int j = 0; j < kChain; ++j)
                if (j != i)
                    table.push_back(route(Prefix::of(address(192, 168, 0, j), 32), routesim::Protocol::Ospf,
                                          {j > i ? next : back}, 10 * std::abs(j - i)));
            if (last)
                table.push_back(route(destination, routesim::Protocol::Direct, {address(198, 51, 100, 1)}));
            else if (recursive)
                table.push_back(route(destination, routesim::Protocol::Bgp, {last_loopback}));
            else
                table.push_back(route(destination, routesim::Protocol::Static, {next}));
            // tables was sized before this loop and is never resized afterward, so the pointers
            // taken below stay valid.
            tables[static_cast<size_t>(i)] = routesim::RoutingTable(std::move(table));
        }
        std::vector<const routesim::RoutingTable*> pointers;
        for (const routesim::RoutingTable& table : tables) pointers.push_back(&table);
        // Built last, once network and tables are complete.
        forwarding.emplace(network, std::move(pointers));
    }

    routesim::Network network;
    std::vector<routesim::RoutingTable> tables;
    std::optional<forwarding::Forwarding> forwarding;
};

void BM_TraceChain(benchmark::State& state) {
    const Chain chain(state.range(0) == 1);
    const Address destination = address(198, 51, 100, 10);
    // One untimed trace checks delivery on a single branch and gives the hop count that divides
    // the timings.
    const forwarding::Trace once = forwarding::trace(*chain.forwarding, 0, destination);
    if (once.branches.size() != 1 || once.branches[0].fate != forwarding::Fate::Delivered)
        return state.SkipWithError("the chain does not deliver");
    const size_t hops = once.branches[0].hops.size();
    std::vector<double> per_hop, ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < 5; ++pair) {
            auto start = std::chrono::steady_clock::now();
            for (int t = 0; t < kTracesTimed; ++t)
                benchmark::DoNotOptimize(forwarding::trace(*chain.forwarding, 0, destination));
            const double work = seconds_since(start);
            start = std::chrono::steady_clock::now();
            for (int t = 0; t < kTracesTimed; ++t)
                for (int r = 0; r < kChain; ++r)
                    benchmark::DoNotOptimize(chain.tables[static_cast<size_t>(r)].longest_match(destination));
            const double floor = seconds_since(start);
            // Per-hop time: work divided by the 200 traces and by their hop count; for example
            // 0.012 s over 30 hops gives 2 microseconds.
            per_hop.push_back(work / kTracesTimed / static_cast<double>(hops));
            // The floor performs one longest match per router of the chain for each trace.
            ratios.push_back(work / floor);
        }
    }
    state.counters["hops"] = static_cast<double>(hops);
    state.counters["us_per_hop"] = median(per_hop) * 1e6;
    state.counters["trace_per_longest_match"] = median(ratios);
}
BENCHMARK(BM_TraceChain)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Scratch {
    // Per-process directory name, removed when the benchmark leaves scope.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("routeforwarding_bench_" + std::to_string(::getpid()));
    ~Scratch() { std::filesystem::remove_all(dir); }
};

void BM_FaultsEnterprise(benchmark::State& state) {
    // Turns off the host's echo so that loading and simulating produce none during the run.
    Xeq_Host_Echo_Set(0);
    // Declared before the enterprise so it is destroyed after it.
    const Scratch scratch;
    const routesim_bench::Enterprise enterprise(static_cast<int>(state.range(0)), scratch.dir);
    char error[1024] = "";
    const XeqT_Model_Handle model = Xeq_Host_Model_Load(enterprise.model_path().c_str(), error, sizeof error);
    // On failure the message written into error is reported.
    if (!model) return state.SkipWithError(error);
    routesim::Result result = routesim::simulate(model);
    routesim::Warnings warnings;
    const routesim::Network network = routesim::read_network(model, {}, warnings);
    std::vector<const routesim::RoutingTable*> tables;
    std::set<Prefix> prefixes;
    size_t routes = 0;
    for (const routesim::RouterResult& router : result.routers) {
        // The tables are pointers into result, which is declared first and so outlives forwarding.
        tables.push_back(&router.table);
        routes += router.table.size();
        // Distinct prefixes across all routers, counted once each.
        for (const routesim::Route& route : router.table.routes()) prefixes.insert(route.prefix);
    }
    const forwarding::Forwarding forwarding(network, std::move(tables));
    std::vector<double> work, ratios;
    size_t faults = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < 3; ++pair) {
            auto start = std::chrono::steady_clock::now();
            faults = forwarding::find_forwarding_faults(forwarding).size();
            work.push_back(seconds_since(start));
            start = std::chrono::steady_clock::now();
            size_t next_hops = 0;
            // Floor: one visit to every next hop of every table.
            for (int r = 0; r < forwarding.router_count(); ++r)
                for (const routesim::Route& route : forwarding.table(r)->routes())
                    next_hops += route.next_hops.size();
            benchmark::DoNotOptimize(next_hops);
            ratios.push_back(work.back() / seconds_since(start));
        }
    }
    // Closed only after every use of the model and of what was read from it.
    Xeq_Host_Model_Close(model);
    state.counters["routers"] = static_cast<double>(forwarding.router_count());
    state.counters["routes"] = static_cast<double>(routes);
    state.counters["prefixes"] = static_cast<double>(prefixes.size());
    state.counters["faults"] = static_cast<double>(faults);
    state.counters["check_s"] = median(work);
    state.counters["check_per_visit"] = median(ratios);
}
BENCHMARK(BM_FaultsEnterprise)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
