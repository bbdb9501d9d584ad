// Loading a model file of n links (a chain of n + 1 nodes, each link on an
// interface of its own), and one of a single object of n attributes, n from
// 1,000 to 100,000.
//
// - Load: the model parsed and built, every link end checked.
// - Floor: the same text parsed as JSON alone, as the loader parses it.
// Both report time per link or attribute; the ratio of the two should not
// grow with n (loading links, and an object's attributes, once took time
// that grew with the square of their count).
#include <benchmark/benchmark.h>

#include <string>

#include "json_in_order.hpp"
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

std::string wide_object_model(int attributes) {
    std::string text = R"({"format": "xeq-model", "version": 1, "name": "wide", "objects": [)"
                       R"({"name": "top.wide", "type": "node", "attributes": {)";
    for (int i = 0; i < attributes; ++i)
        text += R"("attr)" + std::to_string(i) + R"(": )" + std::to_string(i) + ",";
    text.back() = '}';
    return text + "}]}";
}

void load(benchmark::State& state, const std::string& text) {
    char error[512] = "";
    for (auto _ : state) {
        XeqT_Model_Handle model = Xeq_Host_Model_Parse(text.c_str(), "bench", error, sizeof error);
        if (!model) state.SkipWithError(error);
        Xeq_Host_Model_Close(model);
    }
    state.SetComplexityN(state.range(0));
}

void parse_alone(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(xeq::json::parse_in_order(text));
    state.SetComplexityN(state.range(0));
}

void BM_LoadLinks(benchmark::State& state) { load(state, chain_model(static_cast<int>(state.range(0)))); }
void BM_ParseJsonAloneFloor(benchmark::State& state) {
    parse_alone(state, chain_model(static_cast<int>(state.range(0))));
}
void BM_LoadWideObject(benchmark::State& state) {
    load(state, wide_object_model(static_cast<int>(state.range(0))));
}
void BM_WideObjectParseJsonAloneFloor(benchmark::State& state) {
    parse_alone(state, wide_object_model(static_cast<int>(state.range(0))));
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
BENCHMARK(BM_LoadWideObject)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_WideObjectParseJsonAloneFloor)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
