// Two ways to the same result timed in turns within each iteration, so
// that a slower moment of the host weighs on both alike; which goes first
// alternates, so that neither always meets what the other left warm.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

namespace bench {

// Runs `ours` and `theirs` once each per iteration; each returns what went
// wrong, empty when nothing did. The benchmark's time is ours (use it with
// UseManualTime); the counter `vs_<name>` is our time over theirs and
// `<name>_ms` their time per iteration. `between`, when given, runs
// untimed after each turn (to take away what the turn left behind).
template <typename Ours, typename Theirs>
void timeInTurns(benchmark::State& state, const std::string& name, Ours&& ours, Theirs&& theirs,
                 const std::function<void()>& between = {})
{
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTotal{}, theirsTotal{};
    bool oursFirst = true;
    for (auto _ : state) {
        Clock::duration oursTime{}, theirsTime{};
        std::string failure;
        auto timed = [&](auto&& way, Clock::duration& spent) {
            const auto start = Clock::now();
            std::string wrong = way();
            spent = Clock::now() - start;
            if (failure.empty()) failure = std::move(wrong);
            if (between) between();
        };
        if (oursFirst) {
            timed(ours, oursTime);
            timed(theirs, theirsTime);
        } else {
            timed(theirs, theirsTime);
            timed(ours, oursTime);
        }
        oursFirst = !oursFirst;
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        oursTotal += oursTime;
        theirsTotal += theirsTime;
        state.SetIterationTime(std::chrono::duration<double>(oursTime).count());
    }
    if (theirsTotal.count() <= 0 || state.iterations() == 0) return;
    state.counters["vs_" + name] = double(oursTotal.count()) / double(theirsTotal.count());
    state.counters[name + "_ms"] =
        std::chrono::duration<double, std::milli>(theirsTotal).count() / double(state.iterations());
}

}  // namespace bench
