// `corvanectl list` beside a program that lists the readers through
// hidapi's filtered search, each run as a whole process, in turns, on a
// machine of 64 interfaces. Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/corvanectl_benchmarks --benchmark_filter=ListProcess
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "in_turns.h"
#include "program_run.h"

namespace {

// Runs the program; what went wrong, also when it did not list `readers` lines.
std::string listed(const std::vector<std::string>& command, int readers)
{
    const bench::ProgramRun run = bench::runProgram(command);
    if (!run.failure.empty()) return run.failure;
    const auto lines = std::count(run.output.begin(), run.output.end(), '\n');
    if (lines != readers)
        return command[0] + " listed " + std::to_string(lines) + " lines for " +
               std::to_string(readers) + " readers";
    return {};
}

// Arguments: the machine's interfaces, and how many of them are readers
// (the last ones; keyboards before them).
void ListProcessBesideHidapiProgram(benchmark::State& state)
{
    const int interfaces = int(state.range(0));
    const int readers = int(state.range(1));
    const bench::Machine machine(state, {.keyboards = interfaces - readers, .readers = readers});
    if (!machine.ready()) return;
    bench::timeInTurns(
        state, "hidapi",
        [&] { return listed({CORVANECTL_PROGRAM, "list"}, readers); },
        [&] { return listed({HIDAPI_LIST_PROGRAM}, readers); });
}
BENCHMARK(ListProcessBesideHidapiProgram)->ArgNames({"interfaces", "readers"})
    ->Args({64, 64})->Args({64, 1})->Iterations(30)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
