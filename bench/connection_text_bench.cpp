// Masking a connection string whose "password=" pairs each sit inside the
// one before (an escaped blank after each), and a message against it,
// beside one password of the same length, in turns. Every pair's value runs
// to the end of the string, so reading or keeping each of them on its own
// would take time growing with the square of the length. The counter
// vs_one_password is the nested string's time over the single password's:
// near 1 at every length.
//   build/bench/connection_text_benchmarks
#include <benchmark/benchmark.h>

#include <string>

#include "connection_text.h"
#include "in_turns.h"

namespace {

constexpr const char* kMessage = "FATAL: password authentication failed for user \"station\"";

void MaskNestedPasswordPairs(benchmark::State& state)
{
    const auto length = size_t(state.range(0));
    std::string nested = "host=db";
    while (nested.size() < length) nested += " password=\\";
    const std::string single = "host=db password=" + std::string(nested.size() - 17, 'a');
    const std::string expected = "host=db password=***";
    const auto masking = [&](const std::string& locator) {
        return [&] {
            const std::string shown = ledger::masked(locator);
            if (shown != expected) return "masked as " + shown.substr(0, 60);
            const std::string message = ledger::withoutPassword(kMessage, locator);
            return message == kMessage ? std::string() : "the message became " + message;
        };
    };
    bench::timeInTurns(state, "one_password", masking(nested), masking(single));
}
BENCHMARK(MaskNestedPasswordPairs)
    ->ArgName("bytes")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
