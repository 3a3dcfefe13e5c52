// libcorvane through its C calls, each beside its peer in one interleaved
// run (in_turns.h): one setting applied with read-back beside the waits the
// reader mandates for it (vs_waits, at most 1.01), and the listing of 64
// interfaces beside `corvanectl list --json` as a process (vs_corvanectl,
// below 1). Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/corvane_benchmarks
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bench_machine.h"
#include "corvane/corvane.h"
#include "in_turns.h"
#include "program_run.h"

namespace {

// The waits a call makes, summed from its log lines ("waiting 200 ms").
void addWaits(const char* line, void* total)
{
    const char* at = std::strstr(line, ": waiting ");
    if (at) *static_cast<long*>(total) += std::strtol(at + std::strlen(": waiting "), nullptr, 10);
}

std::string failureOf(corvane_context* ctx, int status)
{
    return status == CORVANE_OK ? std::string() : std::string(corvane_strerror(status)) + ": " + corvane_context_error(ctx);
}

// One setting (the mode, hf and lf in turn so that each apply writes) with
// its read-back, beside a sleep as long as the reader's waits for it.
void ApplyOneSettingOverItsWaits(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readersOnly(1));
    if (!machine.ready()) return;
    corvane_context* ctx = nullptr;
    corvane_reader* reader = nullptr;
    if (corvane_context_new(&ctx) != CORVANE_OK || corvane_open(ctx, nullptr, &reader) != CORVANE_OK) {
        state.SkipWithError("no reader opened");
        corvane_context_free(ctx);
        return;
    }
    bool hf = true;
    const auto apply = [&] {
        char* report = nullptr;
        const int status = corvane_apply_json(reader, hf ? "{\"mode\": \"hf\"}" : "{\"mode\": \"lf\"}", nullptr, &report);
        hf = !hf;
        corvane_free(report);
        return failureOf(ctx, status);
    };
    // The waits, as the library's log tells them for the same apply.
    long waitMs = 0;
    corvane_set_log_callback(ctx, addWaits, &waitMs);
    std::string failure = apply();
    corvane_set_log_callback(ctx, nullptr, nullptr);
    if (failure.empty() && waitMs == 0) failure = "the log told no wait";
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
    } else {
        bench::timeInTurns(state, "waits", apply, [waitMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            return std::string();
        });
        state.counters["waits_of_one_setting_ms"] = double(waitMs);
    }
    corvane_close(reader);
    corvane_context_free(ctx);
}
BENCHMARK(ApplyOneSettingOverItsWaits)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The listing of 64 reader interfaces beside corvanectl list as a process.
void ListJsonBesideCorvanectlList(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readersOnly(64));
    if (!machine.ready()) return;
    corvane_context* ctx = nullptr;
    if (corvane_context_new(&ctx) != CORVANE_OK) {
        state.SkipWithError("no context");
        return;
    }
    bench::timeInTurns(
        state, "corvanectl",
        [ctx] {
            char* json = nullptr;
            const int status = corvane_list_json(ctx, &json);
            corvane_free(json);
            return failureOf(ctx, status);
        },
        [] { return bench::runProgram({CORVANECTL_PROGRAM, "list", "--json"}).failure; });
    corvane_context_free(ctx);
}
BENCHMARK(ListJsonBesideCorvanectlList)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
