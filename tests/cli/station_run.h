// A provisioning station run in this process, for the tests of apply
// --watch: its clock fixed, ended as by Ctrl-C.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvanectl_fixture.h"

namespace corvanectl::testing {

// Waits until the condition holds; false if it never came to hold. The
// bound only keeps a station that went astray from hanging the run: it is
// far beyond what any of these tests needs.
[[nodiscard]] inline bool waitFor(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The station's wall clock in these tests: a fixed time, so every line's
// stamp is known.
inline std::chrono::system_clock::time_point stationNow()
{
    // 2026-12-16T08:30:00.250Z
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1797409800250));
}
inline const std::string kStamp = "2026-12-16T08:30:00.250Z ";

// A provisioning station run in this process with a profile on standard
// input: listening once start() returns, ended by stop() as by Ctrl-C.
class Station {
public:
    explicit Station(const std::string& profile, bool json = false, std::vector<const char*> options = {})
        : profile_(profile), json_(json), options_(std::move(options))
    {
        EXPECT_EQ(::pipe(stop_), 0);
        streams_.stopFd = stop_[0];
        streams_.now = stationNow;
    }
    ~Station()
    {
        if (thread_.joinable()) stop();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    // Standard output as a terminal of this size, before start().
    void onTerminal(Streams::Terminal terminal) { streams_.terminal = terminal; }

    void start()
    {
        thread_ = std::thread([this] {
            std::vector<const char*> argv = {"corvanectl", "apply", "-", "--watch"};
            if (json_) argv.insert(argv.begin() + 1, "--json");
            argv.insert(argv.end(), options_.begin(), options_.end());
            status_ = corvanectl::run(int(argv.size()), argv.data(), streams_);
            ended_ = true;
        });
        EXPECT_TRUE(waitFor([&] { return listening_.load(); })) << "the station never listened";
    }
    // Ends the station; its exit status.
    int stop()
    {
        const char byte = 1;
        EXPECT_EQ(::write(stop_[1], &byte, 1), 1);
        thread_.join();
        return status_;
    }
    // Whether the station ended by itself.
    bool ended() const { return ended_; }
    std::string output() const { return out_.str(); }
    std::string errors() const { return err_.str(); }

private:
    int stop_[2] = {-1, -1};
    std::atomic<bool> listening_{false};
    std::atomic<bool> ended_{false};
    std::istringstream profile_;
    std::ostringstream out_, err_;
    bool json_;
    std::vector<const char*> options_;
    Streams streams_{profile_, out_, err_, -1,
                     [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                     &listening_};
    int status_ = -1;
    std::thread thread_;
};

}  // namespace corvanectl::testing
