// What the provisioning ledger adds to `corvanectl apply`: the same run with
// and without --ledger, in turns within each iteration, on one reader and
// with --all on 16, for a ledger in SQLite and in PostgreSQL (a throwaway
// cluster started here, whose commits wait for the disk as a server's do).
// SQLite also runs on a disk slowed to take 4 ms for each sync, as an
// ordinary SSD may; this machine's take a fraction of a millisecond.
// Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/ledger_benchmarks
// The counter vs_no_ledger is the time with the ledger over the time without.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "bench_machine.h"
#include "in_turns.h"
#include "slow_sync_vfs.h"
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
    bench::slowDownSqliteSyncs(std::chrono::microseconds(state.range(2)));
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
    bench::timeInTurns(
        state, "no_ledger", [&] { return corvanectl(recorded); }, [&] { return corvanectl(plain); });
    std::filesystem::remove_all(folder);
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
