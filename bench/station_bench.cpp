// The provisioning station (apply --watch) with readers plugged in while it
// waits: 16 readers arriving within 100 ms beside one reader alone, in turns
// in one run (UseManualTime: the time is the 16's). Run under
// umockdev-wrapper:
//   umockdev-wrapper build/bench/corvanectl_benchmarks --benchmark_filter=Station
// The figure is vs_one_reader: the time for 16 over the time for one;
// configured together, as --all does, it stays near 1.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "in_turns.h"
#include "umockdev_bench.h"
#include "virtual_reader.h"

namespace {

// Each reader's settings: the mode and the prefix, set and read back.
constexpr const char* kProfile = R"({"mode": "hf", "prefix": true})";
constexpr size_t kAnswersPerReader = 4;

// A station running in this process on a bench of its own, ended when the
// object goes.
class RunningStation {
public:
    RunningStation()
    {
        if (!bench_.usable() || ::pipe(stop_) != 0) return;
        streams_.stopFd = stop_[0];
        thread_ = std::thread([this] {
            const std::vector<const char*> argv{"corvanectl", "--json", "apply", "-", "--watch"};
            status_ = corvanectl::run(int(argv.size()), argv.data(), streams_);
        });
        while (!listening_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RunningStation()
    {
        if (!thread_.joinable()) return;
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    bool ready() const { return thread_.joinable(); }

    // Plugs `count` readers in, one after another as fast as the bench
    // makes them, and waits until each has read back its settings. What
    // went wrong, empty when nothing did.
    std::string plugAndWait(size_t count)
    {
        const auto firstPlugged = std::chrono::steady_clock::now();
        for (size_t i = 0; i < count; ++i) {
            readers_.push_back(std::make_unique<sim::VirtualReader>());
            sim::DeviceSpec interface;
            interface.reader = readers_.back().get();
            interface.serial = "ST" + std::to_string(++plugged_);
            interface.keyboard = false;  // the station needs none; making one doubles a plug's time
            numbers_.push_back(bench_.add(interface));
        }
        const auto allPlugged = std::chrono::steady_clock::now();
        const auto giveUp = allPlugged + std::chrono::seconds(60);
        for (const auto& reader : readers_)
            while (reader->answersRead() < kAnswersPerReader) {
                if (std::chrono::steady_clock::now() > giveUp) return "a reader was never configured";
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        if (allPlugged - firstPlugged > std::chrono::milliseconds(100))
            return "plugging the readers in took " +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(allPlugged - firstPlugged).count()) +
                   " ms, more than 100 ms";
        return {};
    }

    // Pulls the readers of the last turns out, untimed.
    void pullOut()
    {
        for (const int number : numbers_) bench_.unplug(number);
        numbers_.clear();
        readers_.clear();
    }

private:
    sim::ReaderBench bench_;
    std::vector<std::unique_ptr<sim::VirtualReader>> readers_;  // plugged in by the last turn
    std::vector<int> numbers_;
    int stop_[2] = {-1, -1};
    std::atomic<bool> listening_{false};
    std::istringstream profile_{kProfile};
    std::ostringstream out_, err_;
    corvanectl::Streams streams_{profile_, out_, err_, -1,
                                 [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                                 &listening_};
    int status_ = -1;
    size_t plugged_ = 0;
    std::thread thread_;
};

void StationSixteenReadersBesideOne(benchmark::State& state)
{
    RunningStation station;
    if (!station.ready()) {
        state.SkipWithError("needs umockdev-wrapper");
        return;
    }
    bench::timeInTurns(
        state, "one_reader", [&] { return station.plugAndWait(16); }, [&] { return station.plugAndWait(1); },
        [&] { station.pullOut(); });
}
BENCHMARK(StationSixteenReadersBesideOne)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
