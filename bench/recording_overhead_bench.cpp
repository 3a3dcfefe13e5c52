// What recording the conversation (corvanectl --record, READER_RECORD)
// adds to a command: the same run with and without --record, in turns
// within each iteration, for show on one reader and apply --all on 16.
// Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/recording_benchmarks
// The counter vs_no_recording is the time with the recording over the time
// without: the command's waits for the reader's answers are most of both.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "bench_machine.h"
#include "in_turns.h"

namespace {

std::string corvanectl(std::vector<std::string> args, const std::string& input)
{
    args.insert(args.begin(), "corvanectl");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    corvanectl::Streams streams{in, out, err};
    const int status = corvanectl::run(int(argv.size()), argv.data(), streams);
    return status == 0 ? std::string() : "exit " + std::to_string(status) + ": " + err.str();
}

void CommandRecorded(benchmark::State& state)
{
    const int readers = int(state.range(0));
    const bench::Machine machine(state, bench::readersOnly(readers));
    if (!machine.ready()) return;
    const std::string file = "/tmp/recording-bench-" + std::to_string(::getpid()) + ".jsonl";
    std::vector<std::string> plain{"show"};
    std::string input;
    if (readers > 1) {
        plain = {"--all", "apply", "-"};
        input = R"({"mode": "hf", "prefix": true, "id_formats": ["A", "B13"]})";
    }
    std::vector<std::string> recorded = plain;
    recorded.insert(recorded.begin(), {"--record", file});
    bench::timeInTurns(
        state, "no_recording", [&] { return corvanectl(recorded, input); }, [&] { return corvanectl(plain, input); });
    std::ifstream written(file, std::ios::ate);
    state.counters["recording_bytes"] = double(written.tellg());
    std::remove(file.c_str());
}
BENCHMARK(CommandRecorded)
    ->ArgNames({"readers"})
    ->Arg(1)
    ->Arg(16)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
