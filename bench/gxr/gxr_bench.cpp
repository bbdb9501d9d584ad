// Distance methods per second on 1,000,000 random pairs, with GeographicLib's
// inverse geodesic as the anchor; mapped-file reads against read().
#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gxr/gxr.h"

namespace {

constexpr size_t kPairs = 1'000'000;

// Pairs less than 180 degrees of longitude apart, so that the geodesic
// computes rather than refuses them.
const std::vector<GxrDistParams>& pairs() {
    static const std::vector<GxrDistParams> all = [] {
        std::mt19937_64 rng(1999);
        std::uniform_real_distribution<double> lat(-80, 80);
        std::uniform_real_distribution<double> lon(-89, 89);
        std::vector<GxrDistParams> made(kPairs);
        for (GxrDistParams& p : made) {
            p = GxrDistParams{lat(rng), lon(rng), 0, lat(rng), lon(rng), 0, GXR_EARTH_WGS84};
        }
        return made;
    }();
    return all;
}

void runMethod(benchmark::State& state, int method) {
    const std::vector<GxrDistParams>& all = pairs();
    int64_t failures = 0;
    for (auto _ : state) {
        double sum = 0;
        for (GxrDistParams p : all) { // a copy: the call rewrites the angles
            double d = 0;
            if (GXR_DistanceCalculate(method, &p, &d) != GXR_OK) ++failures;
            sum += d;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_GreatCircle(benchmark::State& state) { runMethod(state, GXR_GREAT_CIRCLE); }
void BM_RhumbLine(benchmark::State& state) { runMethod(state, GXR_RHUMB_LINE); }
void BM_StraightLine(benchmark::State& state) { runMethod(state, GXR_STRAIGHT_LINE); }
void BM_Vincenty(benchmark::State& state) { runMethod(state, GXR_GEODESIC); }

void BM_GeographicLibInverse(benchmark::State& state) {
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    const std::vector<GxrDistParams>& all = pairs();
    for (auto _ : state) {
        double sum = 0;
        for (const GxrDistParams& p : all) {
            double s12 = 0;
            wgs84.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12);
            sum += s12;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}

BENCHMARK(BM_GreatCircle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RhumbLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StraightLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vincenty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeographicLibInverse)->Unit(benchmark::kMillisecond);

// A 32 MiB file read start to end in chunks of state.range(0) bytes, opened
// and closed each time; it stays in the page cache, so both loops measure
// the read path rather than the disk. The file is written in 1 MiB blocks,
// which the kernel caches in large folios; the same file written in 4 KiB
// blocks (state.range(1) set) stays cached in 4 KiB pages, and a fresh
// mapping of it takes a fault per few pages.
constexpr size_t kFileSize = 32u << 20;

const std::string& dataFile(bool smallPages = false) {
    static const auto make = [](size_t block_size) {
        const std::string path =
            (std::filesystem::temp_directory_path() /
             ("gxr-bench-" + std::to_string(getpid()) + "-" + std::to_string(block_size)))
                .string();
        std::ofstream out(path, std::ios::binary);
        const std::string block(block_size, 'g');
        for (size_t i = 0; i < kFileSize / block.size(); ++i) out << block << std::flush;
        return path;
    };
    static const std::string large = make(1u << 20);
    static const std::string small = make(4096);
    static const bool removed = std::atexit([] {
                                    std::filesystem::remove(large);
                                    std::filesystem::remove(small);
                                }) == 0;
    (void)removed;
    return smallPages ? small : large;
}

// Reads the whole file through a reader opened and closed each time. With
// keepOpen, another reader holds the file open meanwhile, so every open
// shares a mapping whose pages were touched before; without it each open
// maps the file afresh, as the last close unmapped it.
void readMapped(benchmark::State& state, bool keepOpen) {
    const std::string& name = dataFile(state.range(1) != 0);
    GXR_ThreadInit();
    GxrMapReader holder{};
    if (keepOpen && GXR_FileOpen(GXR_IO_OPEN_BIN_READ, &holder, name.c_str()) != GXR_OK) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    const int chunk = static_cast<int>(buffer.size());
    for (auto _ : state) {
        GxrMapReader reader{};
        if (GXR_FileOpen(GXR_IO_OPEN_BIN_READ, &reader, name.c_str()) != GXR_OK) {
            state.SkipWithError("open failed");
            break;
        }
        while (!GXR_FileEof(&reader)) GXR_FileRead(&reader, chunk, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
        GXR_FileClose(&reader);
    }
    if (keepOpen) GXR_FileClose(&holder);
    GXR_ThreadCleanup();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

void BM_MappedFileRead(benchmark::State& state) { readMapped(state, false); }
void BM_MappedFileReadWhileShared(benchmark::State& state) { readMapped(state, true); }

void BM_PlainRead(benchmark::State& state) {
    const std::string& name = dataFile(state.range(1) != 0);
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        while (::read(fd, buffer.data(), buffer.size()) > 0) {}
        benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

// Arguments: chunk size, and 1 for the file cached in 4 KiB pages.
BENCHMARK(BM_MappedFileRead)->ArgsProduct({{4096, 65536}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappedFileReadWhileShared)->ArgsProduct({{4096, 65536}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->ArgsProduct({{4096, 65536}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
