// The routing simulation on a generated enterprise of N routers
// (generated_enterprise.hpp).
//
// BM_SimulateAndWriteAgainstWriter: simulation and writing of 1,000
// routers against nbx's writer writing the same tables alone, back to back
// in pairs, the median ratio reported (aim: at most 2).
// BM_Scaling/N: the same run at N routers, time and memory per route entry.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_data.hpp"
#include "export_file.hpp"
#include "generated_enterprise.hpp"
#include "routesim.hpp"
#include "xeq_host.h"

namespace {

namespace fs = std::filesystem;
using routesim_bench::Enterprise;

size_t route_entries(const routeexport::Tables& tables) {
    size_t n = 0;
    for (const routeexport::RouterTable& router : tables) n += router.routes.size();
    return n;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t heap_in_use() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("routesim_bench_" + std::to_string(::getpid()));
    ~Scratch() { fs::remove_all(dir); }
};

struct LoadedModel {
    explicit LoadedModel(const std::string& path) {
        char error[1024] = "";
        model = Xeq_Host_Model_Load(path.c_str(), error, sizeof error);
        if (!model) std::fprintf(stderr, "%s\n", error);
    }
    ~LoadedModel() {
        if (model) Xeq_Host_Model_Close(model);
    }
    XeqT_Model_Handle model = nullptr;
};

// One run: simulation and writing; returns the seconds, the tables kept.
double simulate_and_write(XeqT_Model_Handle model, const std::string& out, routeexport::Tables& tables) {
    const auto start = std::chrono::steady_clock::now();
    tables = routeexport::tables_of(routesim::simulate(model).routers);
    routeexport::write_export_file(tables, out);
    return seconds_since(start);
}

void BM_SimulateAndWriteAgainstWriter(benchmark::State& state) {
    Xeq_Host_Echo_Set(0);
    const Scratch scratch;
    const Enterprise enterprise(1000, scratch.dir);
    const LoadedModel loaded(enterprise.model_path());
    if (!loaded.model) return state.SkipWithError("the generated model did not load");
    const std::string ours = (scratch.dir / "sim.atv.xml").string();
    const std::string theirs = (scratch.dir / "nbx.atv.xml").string();
    std::vector<double> ratios, work, floor;
    size_t entries = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < 3; ++pair) {
            routeexport::Tables tables;
            work.push_back(simulate_and_write(loaded.model, ours, tables));
            entries = route_entries(tables);
            RaNetData data;
            routesim::test::fill_analysis_data(tables, data);
            tables = {};
            const auto start = std::chrono::steady_clock::now();
            data.export_network_data(theirs);
            floor.push_back(seconds_since(start));
            ratios.push_back(work.back() / floor.back());
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["route_entries"] = static_cast<double>(entries);
    state.counters["work_s"] = median(work);
    state.counters["writer_s"] = median(floor);
    state.counters["work_per_writer"] = median(ratios);
}
BENCHMARK(BM_SimulateAndWriteAgainstWriter)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Scaling(benchmark::State& state) {
    Xeq_Host_Echo_Set(0);
    const Scratch scratch;
    const Enterprise enterprise(static_cast<int>(state.range(0)), scratch.dir);
    const LoadedModel loaded(enterprise.model_path());
    if (!loaded.model) return state.SkipWithError("the generated model did not load");
    const std::string out = (scratch.dir / "sim.atv.xml").string();
    double seconds = 0;
    size_t entries = 0, held = 0;
    for (auto _ : state) {
        const size_t before = heap_in_use();
        routeexport::Tables tables;
        seconds = simulate_and_write(loaded.model, out, tables);
        held = heap_in_use() - before;
        entries = route_entries(tables);
    }
    state.counters["route_entries"] = static_cast<double>(entries);
    state.counters["ns_per_entry"] = seconds * 1e9 / static_cast<double>(entries);
    state.counters["bytes_per_entry"] = static_cast<double>(held) / static_cast<double>(entries);
}
BENCHMARK(BM_Scaling)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A ring of eBGP routers r1..rN, each in an AS of its own, around r0,
// which announces 172.16.1.0/24 to every one of them. With wheel set, each
// ring router prefers (local preference 200) what its clockwise neighbour
// sends over r0's own path: a dispute wheel, no choice is stable, and the
// run does not settle. Without, it settles in a few rounds.
void write_ring(const fs::path& path, int ring, bool wheel) {
    std::ofstream out(path);
    auto link_address = [](int link, int end) {
        const uint32_t a = (10u << 24) + static_cast<uint32_t>(link) * 4 + static_cast<uint32_t>(end);
        return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
               std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
    };
    // Link i (1..ring): r0 - ri; link ring + i: ri - r(i mod ring + 1).
    auto next = [&](int i) { return i % ring + 1; };
    auto previous = [&](int i) { return i == 1 ? ring : i - 1; };
    out << "{\"format\": \"xeq-model\", \"version\": 1, \"name\": \"ring\", \"objects\": [\n";
    out << "{\"name\": \"top.r0\", \"type\": \"node\", \"attributes\": {\"IP Routing Parameters\": [{"
        << "\"Autonomous System Number\": 65000, \"Interface Information\": [{\"Name\": \"lan\", \"Address\": "
           "\"172.16.1.1\", \"Subnet Mask\": \"255.255.255.0\"}";
    for (int i = 1; i <= ring; ++i)
        out << ", {\"Name\": \"e" << i << "\", \"Address\": \"" << link_address(i, 1)
            << "\", \"Subnet Mask\": \"255.255.255.252\"}";
    out << "]}], \"BGP Parameters\": [{\"Networks\": [{\"Address\": \"172.16.1.0\", \"Subnet Mask\": "
           "\"255.255.255.0\"}], \"Neighbor Information\": [";
    for (int i = 1; i <= ring; ++i)
        out << (i > 1 ? ", " : "") << "{\"IP Address\": \"" << link_address(i, 2)
            << "\", \"Remote AS\": " << i << "}";
    out << "]}]}},\n";
    for (int i = 1; i <= ring; ++i) {
        out << "{\"name\": \"top.r" << i
            << "\", \"type\": \"node\", \"attributes\": {\"IP Routing Parameters\": [{"
            << "\"Autonomous System Number\": " << i
            << ", \"Interface Information\": [{\"Name\": \"hub\", \"Address\": \"" << link_address(i, 2)
            << "\", \"Subnet Mask\": \"255.255.255.252\"}, {\"Name\": \"cw\", \"Address\": \""
            << link_address(ring + i, 1)
            << "\", \"Subnet Mask\": \"255.255.255.252\"}, {\"Name\": \"ccw\", \"Address\": \""
            << link_address(ring + previous(i), 2) << "\", \"Subnet Mask\": \"255.255.255.252\"}]}], "
            << "\"BGP Parameters\": [{\"Neighbor Information\": [{\"IP Address\": \"" << link_address(i, 1)
            << "\", \"Remote AS\": 65000}, {\"IP Address\": \"" << link_address(ring + i, 2)
            << "\", \"Remote AS\": " << next(i) << (wheel ? ", \"Local Preference\": 200" : "")
            << "}, {\"IP Address\": \"" << link_address(ring + previous(i), 1)
            << "\", \"Remote AS\": " << previous(i) << "}]}]}},\n";
    }
    for (int i = 1; i <= ring; ++i) {
        out << "{\"name\": \"top.h" << i << "\", \"type\": \"link\", \"ends\": [{\"node\": \"top.r0\", "
            << "\"interface\": \"e" << i << "\"}, {\"node\": \"top.r" << i
            << "\", \"interface\": \"hub\"}]},\n";
        out << "{\"name\": \"top.c" << i << "\", \"type\": \"link\", \"ends\": [{\"node\": \"top.r" << i
            << "\", \"interface\": \"cw\"}, {\"node\": \"top.r" << next(i) << "\", \"interface\": \"ccw\"}]}"
            << (i < ring ? ",\n" : "\n");
    }
    out << "]}\n";
}

size_t peak_resident_bytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// BM_BgpRing/N/wheel: the ring above, wheel 1 the dispute wheel. What a
// run that does not settle costs against one that does: seconds, rounds,
// and the peak resident size (run each alone: the peak is the process's).
void BM_BgpRing(benchmark::State& state) {
    Xeq_Host_Echo_Set(0);
    const Scratch scratch;
    fs::create_directories(scratch.dir);
    const fs::path model_path = scratch.dir / "ring.json";
    write_ring(model_path, static_cast<int>(state.range(0)), state.range(1) != 0);
    const LoadedModel loaded(model_path.string());
    if (!loaded.model) return state.SkipWithError("the generated model did not load");
    double seconds = 0;
    routesim::Result result;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        result = routesim::simulate(loaded.model);
        seconds = seconds_since(start);
    }
    state.counters["run_s"] = seconds;
    state.counters["rounds"] = result.rounds;
    state.counters["settled"] = result.settled ? 1 : 0;
    state.counters["peak_MB"] = static_cast<double>(peak_resident_bytes()) / 1e6;
}
BENCHMARK(BM_BgpRing)->Args({600, 0})->Args({600, 1})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Two routers in AS 65001 and 65002 joined by N links, each naming every
// address of the other as a BGP neighbour, r2's rows with a slip in the
// remote AS: no row pairs, and every one is reported with why.
void write_unpaired(const fs::path& path, int links) {
    std::ofstream out(path);
    auto address = [](int link, int end) {
        const uint32_t a = (10u << 24) + static_cast<uint32_t>(link) * 4 + static_cast<uint32_t>(end);
        return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
               std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
    };
    out << "{\"format\": \"xeq-model\", \"version\": 1, \"name\": \"rows\", \"objects\": [\n";
    for (int r = 1; r <= 2; ++r) {
        out << "{\"name\": \"top.r" << r
            << "\", \"type\": \"node\", \"attributes\": {\"IP Routing Parameters\": [{"
            << "\"Autonomous System Number\": " << 65000 + r << ", \"Interface Information\": [";
        for (int l = 0; l < links; ++l)
            out << (l ? ", " : "") << "{\"Name\": \"e" << l << "\", \"Address\": \"" << address(l, r)
                << "\", \"Subnet Mask\": \"255.255.255.252\"}";
        out << "]}], \"BGP Parameters\": [{\"Neighbor Information\": [";
        for (int l = 0; l < links; ++l)
            out << (l ? ", " : "") << "{\"IP Address\": \"" << address(l, 3 - r)
                << "\", \"Remote AS\": " << (r == 1 ? 65002 : 65009) << "}";
        out << "]}]}},\n";
    }
    for (int l = 0; l < links; ++l)
        out << "{\"name\": \"top.l" << l << "\", \"type\": \"link\", \"ends\": [{\"node\": \"top.r1\", "
            << "\"interface\": \"e" << l << "\"}, {\"node\": \"top.r2\", \"interface\": \"e" << l << "\"}]}"
            << (l + 1 < links ? ",\n" : "\n");
    out << "]}\n";
}

// BM_UnpairedRows/N: the model above; the rows are paired and explained
// once, the rest of the run is two routers' connected routes.
void BM_UnpairedRows(benchmark::State& state) {
    Xeq_Host_Echo_Set(0);
    const Scratch scratch;
    fs::create_directories(scratch.dir);
    const fs::path model_path = scratch.dir / "rows.json";
    write_unpaired(model_path, static_cast<int>(state.range(0)));
    const LoadedModel loaded(model_path.string());
    if (!loaded.model) return state.SkipWithError("the generated model did not load");
    routesim::Result result;
    for (auto _ : state) result = routesim::simulate(loaded.model);
    state.counters["warnings"] = static_cast<double>(result.warnings.size());
}
BENCHMARK(BM_UnpairedRows)->Arg(700)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
