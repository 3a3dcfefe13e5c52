// What the provisioning ledger adds to `corvanectl apply`: the same run with
// and without --ledger, in turns within each iteration, on one reader and
// with --all on 16, for a ledger in SQLite and in PostgreSQL (a throwaway
// cluster started here, whose commits wait for the disk as a server's do).
// SQLite also runs on a disk slowed to take 4 ms for each sync, as an
// ordinary SSD may; this machine's take a fraction of a millisecond.
// Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/ledger_benchmarks
// The counter vs_no_ledger is the time with the ledger over the time without.
// A row holds the reader's firmware text, which takes one request of its
// own with the reader's answer wait; firmware_request_ms is that request,
// timed on the same bench, and vs_no_ledger_beside_firmware the ratio
// without it: what the ledger's bookkeeping costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "bench_machine.h"
#include "in_turns.h"
#include "reader/reader.h"
#include "sqlite_disk.h"
#include "throwaway_postgres.h"

namespace {

std::string corvanectl(std::vector<std::string> args)
{
    args.insert(args.begin(), "corvanectl");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    corvanectl::Streams streams{in, out, err};
    const int status = corvanectl::run(int(argv.size()), argv.data(), streams);
    return status == 0 ? std::string() : "exit " + std::to_string(status) + ": " + err.str();
}

// The time of one firmware request on the first reader of the bench, the
// mean of a few; negative when it fails.
double firmwareRequestMs()
{
    const auto hid = reader::systemPlatform();
    auto opened = reader::openReader(*hid, reader::Selector::first());
    if (!opened.ok()) return -1;
    constexpr int kRequests = 3;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i)
        if (!opened.value().version().ok()) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRequests;
}

enum Engine { Sqlite, Postgres };
constexpr int64_t kSlowSyncUs = 4000;

void ApplyWithLedger(benchmark::State& state)
{
    const int readers = int(state.range(0));
    const bench::Machine machine(state, bench::readersOnly(readers));
    if (!machine.ready()) return;
    char folder[] = "/tmp/ledger-bench-XXXXXX";
    if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
    const std::string profile = std::string(folder) + "/line.json";
    std::ofstream(profile) << R"({"mode": "hf", "prefix": true})";

    static testing_support::ThrowawayPostgres* cluster = nullptr;
    std::string locator = std::string(folder) + "/ledger.sqlite";
    testing_support::slowDownSqliteSyncs(std::chrono::microseconds(state.range(2)));
    if (state.range(1) == Postgres) {
        if (!cluster)  // lives for the program
            cluster = new testing_support::ThrowawayPostgres(testing_support::ThrowawayPostgres::Commits::Synced);
        if (!cluster->started()) return state.SkipWithError(cluster->why().c_str());
        locator = cluster->locator(cluster->newDatabase());
    }
    std::vector<std::string> plain{"apply", profile};
    if (readers > 1) plain.push_back("--all");
    std::vector<std::string> recorded = plain;
    recorded.insert(recorded.end(), {"--ledger", locator, "--station", "bench"});
    double recordedMs = 0;
    bench::timeInTurns(
        state, "no_ledger",
        [&] {
            const auto start = std::chrono::steady_clock::now();
            std::string failure = corvanectl(recorded);
            recordedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            return failure;
        },
        [&] { return corvanectl(plain); });
    std::filesystem::remove_all(folder);
    if (state.iterations() == 0 || !state.counters.count("no_ledger_ms")) return;
    const double firmwareMs = firmwareRequestMs();
    if (firmwareMs < 0) return state.SkipWithError("the firmware request failed");
    state.counters["firmware_request_ms"] = firmwareMs;
    state.counters["vs_no_ledger_beside_firmware"] =
        (recordedMs / double(state.iterations()) - firmwareMs) / state.counters["no_ledger_ms"];
}
BENCHMARK(ApplyWithLedger)
    ->ArgNames({"readers", "postgres", "sync_us"})
    ->Args({1, Sqlite, 0})
    ->Args({16, Sqlite, 0})
    ->Args({1, Sqlite, kSlowSyncUs})
    ->Args({16, Sqlite, kSlowSyncUs})
    ->Args({1, Postgres, 0})
    ->Args({16, Postgres, 0})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
