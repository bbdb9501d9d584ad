// Laying out a model without positions (generated_network.hpp: 40 routers a
// region, each region a subnet of four site subnets), as every picture of
// it does before it is drawn: dot up to its limit of 1,000 nodes, rows of
// packed subnets beyond.
//
// Aim: 240 routers in well under a second; no figure may grow past what a
// picture redrawn on a user's act can wait (about two seconds).
#include <benchmark/benchmark.h>

#include <string>

#include "auto_layout.hpp"
#include "generated_network.hpp"
#include "xeq_host.h"

namespace {

void BM_Layout(benchmark::State& state) {
    const std::string text = generated_network(static_cast<int>(state.range(0)) / 40);
    char error[512] = "";
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(text.c_str(), "generated", error, sizeof error);
    if (!model) {
        state.SkipWithError(error);
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(xeqhost::model_layout(model));
    Xeq_Host_Model_Close(model);
    state.counters["nodes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Layout)->Arg(240)->Arg(480)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
