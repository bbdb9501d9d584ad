// Importing 1,000 generated router configurations of about 400 lines each
// (what `xeqhost import-configs` does but for the disk: the files read and
// recognised, every router read, the links inferred, the model's text made
// as it goes, counted and let go)
// against reading the same files line by line, nothing parsed (aim: at most
// 5 times). Pairs back to back, the median ratio reported, wall and CPU.
//
// Each router: 20 interfaces in /30s shared with its two neighbours in a
// ring, a loopback, 40 static routes, OSPF with 20 networks and
// redistribution, BGP with 30 neighbours, 40 prefix-list entries and 10
// route-map entries; half the routers FRR, half IOS.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "import.hpp"

namespace {

namespace fs = std::filesystem;

// Size of the ring of routers; the benchmark fails when the import yields a different count.
constexpr int kRouters = 1000;
constexpr int kInterfaces = 20;
// Read and import pairs timed in each benchmark iteration; their median is reported.
constexpr int kPairs = 3;

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
           std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

// The /30 shared by router r's interface j (0..9) and the next router's
// interface j + 10.
uint32_t link_subnet(int r, int j) { return (10u << 24) + static_cast<uint32_t>(r * 10 + j) * 4; }

// ios selects the mask syntax and the numbered OSPF process; otherwise prefix-length syntax is
// written.
void write_router(std::ostream& out, int r, bool ios) {
    out << (ios ? "version 15.5\n" : "frr version 9.1\nfrr defaults traditional\n") << "hostname r" << r
        << "\n!\n";
    const auto address = [&](uint32_t a, int length) {
        return ios ? dotted(a) + " " + dotted(length == 32 ? 0xFFFFFFFFu : ~0u << (32 - length))
                   : dotted(a) + "/" + std::to_string(length);
    };
    out << "interface " << (ios ? "Loopback0" : "lo") << "\n ip address " << address((172u << 24) + r, 32)
        << "\n!\n";
    for (int j = 0; j < kInterfaces; ++j) {
        // Router 0's previous router is kRouters - 1, closing the ring.
        const int previous = (r + kRouters - 1) % kRouters;
        // Interfaces 0 to 9 take the .1 end of this router's own /30s, and 10 to 19 take the .2
        // end of the previous router's, so each /30 has exactly two ends.
        const uint32_t a = j < 10 ? link_subnet(r, j) + 1 : link_subnet(previous, j - 10) + 2;
        out << "interface eth" << j << "\n description link " << j << "\n ip address " << address(a, 30)
            << "\n ip ospf cost " << 10 + j << "\n!\n";
    }
    for (int s = 0; s < 40; ++s)
        out << "ip route "
            << address((192u << 24) + (static_cast<uint32_t>(r) << 8) + static_cast<uint32_t>(s), 32) << " "
            << dotted(link_subnet(r, s % 10) + 2) << "\n";
    out << "!\nrouter ospf" << (ios ? " 1" : "") << "\n router-id " << dotted((172u << 24) + r) << "\n";
    // One OSPF network per interface subnet, matching the addresses written above.
    for (int j = 0; j < kInterfaces; ++j) {
        const uint32_t subnet =
            j < 10 ? link_subnet(r, j) : link_subnet((r + kRouters - 1) % kRouters, j - 10);
        out << " network " << (ios ? dotted(subnet) + " 0.0.0.3" : dotted(subnet) + "/30") << " area 0\n";
    }
    out << " redistribute static metric 20 metric-type 1 route-map STATIC\n passive-interface eth19\n!\n";
    out << "router bgp " << 65000 + r << "\n bgp router-id " << dotted((172u << 24) + r) << "\n";
    for (int n = 0; n < 30; ++n) {
        // Every tenth neighbour moves up by 0x10000, one step in the second octet, so the 30 peer
        // addresses are distinct.
        const std::string peer = dotted(link_subnet(r, n % 10) + 2 + static_cast<uint32_t>(n / 10) * 0x10000);
        // The remote AS is the next router's, wrapping from 65999 to 65000.
        out << " neighbor " << peer << " remote-as " << 65000 + (r + 1) % kRouters << "\n neighbor " << peer
            << " route-map IN in\n neighbor " << peer << " prefix-list OUT out\n";
    }
    out << " network " << address((172u << 24) + r, 32) << "\n redistribute connected\n!\n";
    for (int p = 0; p < 40; ++p)
        out << "ip prefix-list OUT seq " << (p + 1) * 5 << " permit "
            << dotted((10u << 24) + (static_cast<uint32_t>(p) << 16)) << "/16 le 30\n";
    for (int e = 0; e < 10; ++e)
        out << "route-map IN permit " << (e + 1) * 10
            << "\n match ip address prefix-list OUT\n set local-preference " << 100 + e
            << "\n set community 65000:" << e << " additive\n";
    out << "route-map STATIC permit 10\n set metric 30\n!\nline vty\n!\nend\n";
}

// Writes one configuration per router into a per-process temporary directory at construction and
// removes the tree at destruction. Copying is deleted so that only one object removes the
// directory. Odd routers get the mask syntax.
class Configurations {
public:
    Configurations() : dir_(fs::temp_directory_path() / ("routeconfigs_bench." + std::to_string(getpid()))) {
        for (int r = 0; r < kRouters; ++r) {
            const fs::path folder = dir_ / ("r" + std::to_string(r));
            fs::create_directories(folder);
            std::ofstream out(folder / "frr.conf");
            write_router(out, r, r % 2 == 1);
        }
    }
    ~Configurations() {
        std::error_code ignored;
        // The error_code overload reports failure in ignored instead of throwing from the
        // destructor.
        fs::remove_all(dir_, ignored);
    }
    Configurations(const Configurations&) = delete;
    Configurations& operator=(const Configurations&) = delete;
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

struct Seconds {
    double wall = 0, cpu = 0;
};

// Process CPU time, covering all threads of the process, in seconds.
double cpu_now() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Starts both clocks when constructed; elapsed can be read any number of times.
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

// The floor: every file found and its lines read, none parsed.
Seconds read_lines(const fs::path& dir, size_t& lines) {
    const Stopwatch watch;
    // Reset on each call, so the caller sees the last pass's count.
    lines = 0;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Sorting gives a fixed file order regardless of directory iteration order.
    std::sort(files.begin(), files.end());
    std::string line;
    for (const fs::path& file : files) {
        // Binary mode keeps newline handling from adding work that the import may not do.
        std::ifstream in(file, std::ios::binary);
        while (std::getline(in, line)) ++lines;
    }
    return watch.elapsed();
}

// A stream that keeps nothing of what it is given but its size.
class CountingBuffer : public std::streambuf {
public:
    size_t bytes() const { return bytes_; }

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes_ += static_cast<size_t>(n);
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++bytes_;
        // Returns a non-EOF value so the stream never marks itself failed; an EOF argument is not
        // counted.
        return traits_type::not_eof(c);
    }

private:
    size_t bytes_ = 0;
};

// The timed span covers the whole import and writing the model text into the counting sink.
Seconds import(const fs::path& dir, size_t& routers, size_t& model_bytes) {
    const Stopwatch watch;
    const routeconfigs::Import imported = routeconfigs::import_configs({dir.string()}, {"bench", ""});
    CountingBuffer counted;
    std::ostream model(&counted);
    routeconfigs::write_model(imported, model);
    model_bytes = counted.bytes();
    routers = imported.routers.size();
    return watch.elapsed();
}

// Takes a copy to sort; for an even count it returns the upper middle value. With kPairs = 3 it
// returns the second smallest of three.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ImportAgainstReading(benchmark::State& state) {
    // Generation happens here, before the timed loop, so it is never measured.
    const Configurations configurations;
    std::vector<double> read_wall, import_wall, ratio_wall, ratio_cpu;
    size_t lines = 0, routers = 0, bytes = 0;
    for (auto _ : state)
        for (int pair = 0; pair < kPairs; ++pair) {
            const Seconds read = read_lines(configurations.dir(), lines);
            const Seconds imported = import(configurations.dir(), routers, bytes);
            read_wall.push_back(read.wall);
            import_wall.push_back(imported.wall);
            // Ratios are taken within each pair, so drift between pairs does not mix readings from
            // different moments.
            ratio_wall.push_back(imported.wall / read.wall);
            ratio_cpu.push_back(imported.cpu / read.cpu);
        }
    // Routers, lines and bytes hold the last pair's values.
    if (routers != kRouters) return state.SkipWithError("not every router was imported");
    state.counters["routers"] = static_cast<double>(routers);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["model_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["reading_s"] = median(read_wall);
    state.counters["import_s"] = median(import_wall);
    state.counters["import_per_reading"] = median(ratio_wall);
    state.counters["import_per_reading_cpu"] = median(ratio_cpu);
}
// One iteration, so the loop body runs once and times kPairs pairs.
BENCHMARK(BM_ImportAgainstReading)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
