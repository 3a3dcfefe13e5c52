// corvanectl --all: configuring N readers in parallel against one reader,
// through the command's own path (listing, one thread per reader, opening,
// setting and reading back). Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/corvanectl_benchmarks
// The figure to compare is the real time of /16 over that of /1.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "bench_machine.h"

namespace {

// Runs one command line in this process; what it said on standard error
// when it failed, else nothing.
std::string corvanectl(std::vector<const char*> args)
{
    args.insert(args.begin(), "corvanectl");
    std::istringstream in;
    std::ostringstream out, err;
    corvanectl::Streams streams{in, out, err};
    const int status = corvanectl::run(int(args.size()), args.data(), streams);
    return status == 0 ? std::string() : "exit " + std::to_string(status) + ": " + err.str();
}

void AllReadersSetMode(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readersOnly(int(state.range(0))));
    if (!machine.ready()) return;
    for (auto _ : state) {
        const std::string failure = corvanectl({"--all", "--json", "set", "--mode", "hf", "--prefix", "on"});
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
}
BENCHMARK(AllReadersSetMode)->Arg(1)->Arg(16)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The listing every command starts with.
void ListReaders(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readersOnly(int(state.range(0))));
    if (!machine.ready()) return;
    for (auto _ : state) {
        const std::string failure = corvanectl({"list", "--json"});
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
}
BENCHMARK(ListReaders)->Arg(1)->Arg(16)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
