// corvanectl run in this process against virtual readers on the umockdev
// bench; the test binary runs under umockdev-wrapper.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "application.h"
#include "umockdev_bench.h"
#include "virtual_reader.h"

namespace corvanectl::testing {

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
    nlohmann::json json() const { return nlohmann::json::parse(out); }
};

// A run as a failure message shows it: the exit status, standard error and
// standard output, where a JSON array (--all --json) gives each reader's
// result a line of its own, so the message says which reader came to what.
inline std::ostream& operator<<(std::ostream& os, const Ran& run)
{
    os << "\nexit status " << run.status << "\nstandard error:\n" << run.err << "standard output:\n";
    const nlohmann::json parsed = nlohmann::json::parse(run.out, nullptr, false);
    if (!parsed.is_array()) return os << run.out;
    for (const nlohmann::json& result : parsed) os << result.dump() << '\n';
    return os;
}

// corvanectl on a platform of the test's own (a replay's fake); null: the
// system's, as the program makes it.
inline Ran corvanectlOn(reader::platform::HidPlatform* hid, std::vector<std::string> args,
                        const std::string& input = "", std::optional<Streams::Terminal> terminal = std::nullopt)
{
    args.insert(args.begin(), "corvanectl");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    Streams streams{in, out, err};
    streams.terminal = terminal;
    Ran run;
    run.status = hid ? corvanectl::run(int(argv.size()), argv.data(), streams, *hid)
                     : corvanectl::run(int(argv.size()), argv.data(), streams);
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline Ran corvanectl(std::vector<std::string> args, const std::string& input = "",
                      std::optional<Streams::Terminal> terminal = std::nullopt)
{
    return corvanectlOn(nullptr, std::move(args), input, terminal);
}

// The command codes a reader received, in order (byte 2 of each request).
inline std::vector<int> commandsReceived(const sim::VirtualReader& reader)
{
    std::vector<int> codes;
    for (const auto& request : reader.requests())
        if (request.size() > 2) codes.push_back(request[2]);
    return codes;
}

class CorvanectlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bench_.usable()) GTEST_SKIP() << "needs umockdev-wrapper";
    }

    // Attaches a reader with these settings; returns it.
    sim::VirtualReader& attach(sim::ReaderSettings settings = {}, std::string serial = "",
                               sim::ReaderFault fault = sim::ReaderFault::None, bool keyboard = true)
    {
        readers_.push_back(std::make_unique<sim::VirtualReader>(std::move(settings)));
        sim::DeviceSpec interface;
        interface.reader = readers_.back().get();
        interface.serial = std::move(serial);
        interface.fault = fault;
        interface.keyboard = keyboard;
        numbers_.push_back(bench_.add(interface));
        return *readers_.back();
    }
    void attachMany(size_t count)
    {
        for (size_t i = 0; i < count; ++i) attach({}, "SN" + std::to_string(i + 1));
    }
    sim::VirtualReader& reader(size_t i) { return *readers_.at(i); }

    // Pulls reader i's cable once its first request has been answered: its
    // second request fails, whichever thread talks to it and however late
    // that thread is scheduled.
    void unplugAfterFirstRequest(size_t i) { bench_.unplugAfterRequests(numbers_.at(i), 1); }

    sim::ReaderBench bench_;
    std::vector<std::unique_ptr<sim::VirtualReader>> readers_;
    std::vector<int> numbers_;
};

}  // namespace corvanectl::testing
