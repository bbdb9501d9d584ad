// Importing a captured routing table of 1,000,000 routes, in the classic
// layout and in the JSON prefix-entries form, against reading the same file
// alone, back to back in pairs, the median ratio reported (aim: at most 3);
// and a JSON entry of 10,000 to 160,000 members against parsing it alone.
//
// The import is what `xeqhost import-routes` does with a capture before it
// writes: the file read into memory (read_capture_file), then read_capture.
// The floor reads the file line by line (std::getline), nothing parsed. For JSON a second floor,
// RapidJSON's reader (the import's) with handlers that keep nothing, on the
// text read into memory and parsed in place, shows what the parser alone
// costs. Wall and CPU times are both reported.
//
// A tenth of the routes are OSPF routes with two equal-cost paths, the rest
// BGP routes with one; every route has an age.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <rapidjson/reader.h>
#include <string>
#include <vector>

#include "capture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kRoutes = 1'000'000;
constexpr int kPairs = 3;

// The i-th route's network: /24s from 11.0.0.0 up.
std::string network(int i) {
    const uint32_t address = (11u << 24) + (static_cast<uint32_t>(i) << 8);
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + ".0";
}

bool ospf(int i) { return i % 10 == 0; }

void write_classic(std::ostream& out) {
    out << "edge#show ip route\n"
           "Codes: L - local, C - connected, S - static, R - RIP, M - mobile, B - BGP\n"
           "       D - EIGRP, EX - EIGRP external, O - OSPF, IA - OSPF inter area\n\n"
           "Gateway of last resort is not set\n\n";
    for (int i = 0; i < kRoutes; ++i) {
        if (ospf(i))
            out << "O        " << network(i) << "/24 [110/20] via 10.0.0.2, 00:10:00, GigabitEthernet0/0\n"
                << "                     [110/20] via 10.0.0.6, 00:10:00, GigabitEthernet0/1\n";
        else
            out << "B        " << network(i) << "/24 [20/0] via 192.0.2.1, 1w2d\n";
    }
    out << "edge#";
}

void write_json_hop(std::ostream& out, const char* ip, const char* interface) {
    out << R"({"fib":true,"ip":")" << ip << R"(","afi":"ipv4","interfaceName":")"
        << interface << R"(","active":true})";
}

void write_json(std::ostream& out) {
    out << "{\n";
    for (int i = 0; i < kRoutes; ++i) {
        const std::string prefix = network(i) + "\\/24";
        out << (i ? ",\n" : "") << "  \"" << prefix << "\":[{\"prefix\":\"" << prefix << "\",\"protocol\":\""
            << (ospf(i) ? "ospf" : "bgp") << R"(","selected":true,"destSelected":true,"distance":)"
            << (ospf(i) ? 110 : 20) << R"(,"metric":)" << (ospf(i) ? 20 : 0)
            << R"(,"installed":true,"uptime":"1w2d03h","nexthops":[)";
        if (ospf(i)) {
            write_json_hop(out, "10.0.0.2", "eth0");
            out << ",";
            write_json_hop(out, "10.0.0.6", "eth1");
        } else {
            write_json_hop(out, "192.0.2.1", "eth2");
        }
        out << "]}]";
    }
    out << "\n}\n";
}

// The two captures, written once into a folder removed at exit.
class Captures {
public:
    Captures() : dir_(fs::temp_directory_path() / ("routeimport_bench." + std::to_string(getpid()))) {
        fs::create_directories(dir_);
        std::ofstream classic(classic_path());
        write_classic(classic);
        std::ofstream json(json_path());
        write_json(json);
    }
    ~Captures() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Captures(const Captures&) = delete;
    Captures& operator=(const Captures&) = delete;

    std::string classic_path() const { return (dir_ / "edge.txt").string(); }
    std::string json_path() const { return (dir_ / "edge.json").string(); }

private:
    fs::path dir_;
};

const Captures& captures() {
    static const Captures generated;
    return generated;
}

// Wall and CPU seconds of a step: on a shared machine the CPU time is the
// steadier figure.
struct Seconds {
    double wall = 0;
    double cpu = 0;
};

double cpu_now() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class Stopwatch {
public:
    Seconds elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(),
                cpu_now() - cpu_};
    }

private:
    std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
    double cpu_ = cpu_now();
};

// The floor: every line read, none parsed.
Seconds read_lines(const std::string& path, size_t& bytes) {
    const Stopwatch watch;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bytes = 0;
    while (std::getline(in, line)) bytes += line.size() + 1;
    return watch.elapsed();
}

// The import; the routes and next hops it gave.
Seconds import(const std::string& path, size_t& routes, size_t& next_hops) {
    const Stopwatch watch;
    const routeimport::CaptureResult result =
        routeimport::read_capture(routeimport::read_capture_file(path).text);
    const Seconds seconds = watch.elapsed();
    const auto* capture = std::get_if<routeimport::Capture>(&result);
    routes = capture ? capture->routes.size() : 0;
    next_hops = 0;
    if (capture)
        for (const routesim::Route& route : capture->routes) next_hops += route.next_hops.size();
    return seconds;
}

// RapidJSON's reader on the text, in place, handlers keeping nothing.
struct NoOpHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NoOpHandler> {
    bool Default() { return true; }
};

// Parses text (which it overwrites); whether it is JSON.
bool parse_in_place(std::string& text) {
    rapidjson::InsituStringStream stream(text.data());
    NoOpHandler handler;
    rapidjson::Reader reader;
    return !reader.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError();
}

Seconds parse_json_alone(const std::string& path) {
    const Stopwatch watch;
    std::string text = routeimport::read_capture_file(path).text;
    parse_in_place(text);
    return watch.elapsed();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Medians of a step's wall and CPU times over the pairs.
struct Samples {
    std::vector<double> wall, cpu;

    void add(Seconds s) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
};

void import_against_reading(benchmark::State& state, const std::string& path, bool json) {
    Samples floor, work, parser, ratios;
    size_t bytes = 0, routes = 0, next_hops = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const Seconds read = read_lines(path, bytes);
            const Seconds imported = import(path, routes, next_hops);
            floor.add(read);
            work.add(imported);
            ratios.add({imported.wall / read.wall, imported.cpu / read.cpu});
            if (json) parser.add(parse_json_alone(path));
        }
    }
    if (routes != kRoutes) return state.SkipWithError("the capture did not import whole");
    state.counters["routes"] = static_cast<double>(routes);
    state.counters["next_hops"] = static_cast<double>(next_hops);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["reading_s"] = median(floor.wall);
    state.counters["import_s"] = median(work.wall);
    state.counters["import_per_reading"] = median(ratios.wall);
    state.counters["reading_cpu_s"] = median(floor.cpu);
    state.counters["import_cpu_s"] = median(work.cpu);
    state.counters["import_per_reading_cpu"] = median(ratios.cpu);
    if (json) {
        state.counters["parse_alone_cpu_s"] = median(parser.cpu);
        state.counters["import_per_parse_alone_cpu"] = median(work.cpu) / median(parser.cpu);
    }
}

void BM_ClassicImportAgainstReading(benchmark::State& state) {
    import_against_reading(state, captures().classic_path(), false);
}
BENCHMARK(BM_ClassicImportAgainstReading)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_JsonImportAgainstReading(benchmark::State& state) {
    import_against_reading(state, captures().json_path(), true);
}
BENCHMARK(BM_JsonImportAgainstReading)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One prefix whose one entry carries n members the import does not read
// besides those it does (a capture may store per-route attributes so):
// the import should cost about what the JSON parse alone does, per member
// whatever n (it once grew with n, 28 s for 160,000 members).
std::string wide_entry(int64_t members) {
    std::string text = R"({"10.1.0.0/16": [{"protocol": "ospf", "selected": true, "distance": 110, )"
                       R"("nexthops": [{"fib": true, "ip": "10.0.0.2"}])";
    // Appended piece by piece: GCC 12 at -O3 warns falsely of overlapping
    // copies in a concatenation (-Wrestrict).
    for (int64_t i = 0; i < members; ++i) {
        const std::string number = std::to_string(i);
        text.append(", \"member").append(number).append("\": ").append(number);
    }
    return text.append("}]}\n");
}

void BM_JsonWideEntryImport(benchmark::State& state) {
    const std::string text = wide_entry(state.range(0));
    for (auto _ : state) {
        const routeimport::CaptureResult result = routeimport::read_capture(text);
        const auto* capture = std::get_if<routeimport::Capture>(&result);
        if (capture == nullptr || capture->routes.size() != 1) return state.SkipWithError("not imported");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JsonWideEntryImport)
    ->RangeMultiplier(4)
    ->Range(10'000, 160'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_JsonWideEntryParseAlone(benchmark::State& state) {
    const std::string text = wide_entry(state.range(0));
    for (auto _ : state) {
        std::string copy = text;
        if (!parse_in_place(copy)) return state.SkipWithError("not JSON");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JsonWideEntryParseAlone)
    ->RangeMultiplier(4)
    ->Range(10'000, 160'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
