// Loading a model file of n links (a chain of n + 1 nodes, each link on an
// interface of its own), n from 1,000 to 100,000.
//
// - Load: the model parsed and built, every link end checked.
// - Floor: the same text parsed as JSON alone.
// Both report time per link; the ratio of the two should not grow with n
// (loading links once took time that grew with the square of their count).
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "xeq_host.h"

namespace {

std::string chain_model(int links) {
    std::string text = R"({"format": "xeq-model", "version": 1, "name": "chain", "objects": [)";
    for (int i = 0; i <= links; ++i)
        text += R"({"name": "top.n)" + std::to_string(i) + R"(", "type": "node"},)";
    for (int i = 0; i < links; ++i)
        text += R"({"name": "top.l)" + std::to_string(i) + R"(", "type": "link", "ends": [{"node": "top.n)" +
                std::to_string(i) + R"(", "interface": "e1"}, {"node": "top.n)" + std::to_string(i + 1) +
                R"(", "interface": "e0"}]},)";
    text.back() = ']';
    return text + "}";
}

void BM_LoadLinks(benchmark::State& state) {
    const std::string text = chain_model(static_cast<int>(state.range(0)));
    char error[512] = "";
    for (auto _ : state) {
        XeqT_Model_Handle model = Xeq_Host_Model_Parse(text.c_str(), "chain", error, sizeof error);
        if (!model) state.SkipWithError(error);
        Xeq_Host_Model_Close(model);
    }
    state.SetComplexityN(state.range(0));
}

void BM_ParseJsonAloneFloor(benchmark::State& state) {
    const std::string text = chain_model(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LoadLinks)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_ParseJsonAloneFloor)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
