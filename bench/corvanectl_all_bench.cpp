// corvanectl --all: configuring N readers in parallel against one reader,
// through the command's own path (listing, one thread per reader, opening,
// setting and reading back). Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/corvanectl_benchmarks
// The figure to compare is the real time of /16 over that of /1.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <vector>

#include "application.h"
#include "umockdev_bench.h"

namespace {

void AllReadersSetMode(benchmark::State& state)
{
    sim::ReaderBench bench;
    if (!bench.usable()) {
        state.SkipWithError("needs umockdev-wrapper");
        return;
    }
    std::vector<std::unique_ptr<sim::VirtualReader>> readers;
    for (int i = 0; i < state.range(0); ++i) {
        readers.push_back(std::make_unique<sim::VirtualReader>());
        bench.add({.reader = readers.back().get()});
    }
    const char* argv[] = {"corvanectl", "--all", "--json", "set", "--mode", "hf", "--prefix", "on"};
    for (auto _ : state) {
        std::istringstream in;
        std::ostringstream out, err;
        corvanectl::Streams streams{in, out, err};
        if (corvanectl::run(8, argv, streams) != 0) state.SkipWithError(err.str().c_str());
    }
}
BENCHMARK(AllReadersSetMode)->Arg(1)->Arg(16)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The listing every command starts with.
void ListReaders(benchmark::State& state)
{
    sim::ReaderBench bench;
    if (!bench.usable()) {
        state.SkipWithError("needs umockdev-wrapper");
        return;
    }
    std::vector<std::unique_ptr<sim::VirtualReader>> readers;
    for (int i = 0; i < state.range(0); ++i) {
        readers.push_back(std::make_unique<sim::VirtualReader>());
        bench.add({.reader = readers.back().get()});
    }
    const char* argv[] = {"corvanectl", "list", "--json"};
    for (auto _ : state) {
        std::istringstream in;
        std::ostringstream out, err;
        corvanectl::Streams streams{in, out, err};
        corvanectl::run(3, argv, streams);
    }
}
BENCHMARK(ListReaders)->Arg(1)->Arg(16)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
