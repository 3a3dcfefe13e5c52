// Stand-ins for what the commands talk to, without Qt: reader libraries
// that record their calls, a log and a prompt that record what they are
// given, and a virtual clock that moves on only as calls and sleeps take
// their time.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_clock.h"
#include "command_log.h"
#include "prompt.h"
#include "reader_libraries.h"

namespace corvane {

using Lines = std::vector<std::string>;

// Starts at 2021-11-08 14:03:27.415 and moves on by what takes time.
class VirtualCommandClock final : public CommandClock {
public:
    int64_t elapsedMs = 0;
    int32_t ticks = 1000;
    int sleeps = 0;
    std::function<void()> onMessages;  // a press the person makes during a wait

    LocalTime now() override
    {
        const int64_t ms = ((14 * 60 + 3) * 60 + 27) * 1000 + 415 + elapsedMs;
        return {2021, 11, 8, int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000)};
    }
    int32_t tickCount() override { return ticks; }
    void sleepOneMillisecond() override
    {
        ++sleeps;
        advance(1);
    }
    void handleWaitingMessages() override
    {
        if (!onMessages) return;
        auto press = std::move(onMessages);  // once
        onMessages = nullptr;
        press();
    }
    void advance(int32_t ms)
    {
        elapsedMs += ms;
        ticks = int32_t(uint32_t(ticks) + uint32_t(ms));
    }
};

class FakeLibraries final : public ReaderLibraries {
public:
    Lines calls;                              // "DevSetICFormat(01 07)"
    std::map<std::string, int32_t> statuses;  // by function name; 0 when absent
    std::string throwIn;                      // the function that raises a failure
    uint8_t lfCode = 1;
    std::string version = "VR-1.0.0";
    VirtualCommandClock* clock = nullptr;     // every call takes 200 ms of it

    int32_t devOpen() override { return call("DevOpen", ""); }
    void devClose() override { calls.push_back("DevClose"); }
    int32_t devSetICFormat(const uint8_t* c, uint8_t n) override { return call("DevSetICFormat", hex(c, n)); }
    int32_t devSetICFormat2(const uint8_t* c, uint8_t n) override { return call("DevSetICFormat2", hex(c, n)); }
    int32_t devSetIDFormat(const uint8_t* c, uint8_t n) override { return call("DevSetIDFormat", hex(c, n)); }
    int32_t devGetIDFormat(uint8_t*, uint8_t* n) override
    {
        *n = 0;
        return call("DevGetIDFormat", "");
    }
    int32_t devSetMode(uint8_t mode) override { return call("DevSetMode", std::to_string(mode)); }
    int32_t devSetEnter(uint8_t value) override { return call("DevSetEnter", std::to_string(value)); }
    int32_t devGetVersion(uint8_t* text, uint8_t* length) override
    {
        const int32_t status = call("DevGetVersion", "");
        if (status == 0) {
            std::copy(version.begin(), version.end(), text);
            *length = uint8_t(version.size());
        }
        return status;
    }
    int32_t lfGetIDFormat(uint8_t* code) override
    {
        const int32_t status = call("LF.DevGetIDFormat", "");
        if (status == 0) *code = lfCode;
        return status;
    }
    int32_t lfSetIDFormat(uint8_t code) override { return call("LF.DevSetIDFormat", std::to_string(code)); }

private:
    static std::string hex(const uint8_t* codes, uint8_t count)
    {
        std::string text;
        for (uint8_t i = 0; i < count; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, i ? " %02x" : "%02x", codes[i]);
            text += byte;
        }
        return text;
    }
    int32_t call(const std::string& name, const std::string& arguments)
    {
        calls.push_back(name + "(" + arguments + ")");
        if (clock) clock->advance(200);
        if (throwIn == name) throw std::runtime_error("failure inside " + name);
        const auto it = statuses.find(name);
        return it == statuses.end() ? 0 : it->second;
    }
};

class RecordingLog final : public CommandLog {
public:
    Lines lines;    // as the window's log shows them
    Lines dropped_;
    bool full = false;  // the log itself fails

    void stamped(const std::string& stamp, const std::string& text) override { add(stampedLine(stamp, text)); }
    void plain(const std::string& text) override { add(text); }
    void dropped(const std::string& what) override { dropped_.push_back(what); }

private:
    void add(const std::string& line)
    {
        if (full) throw std::runtime_error("the log cannot take another line");
        lines.push_back(line);
    }
};

class RecordingPrompt final : public Prompt {
public:
    Lines shown;  // "message: ...", "warning: ...", "error: ..."
    void connectionMessage(const std::string& text) override { shown.push_back("message: " + text); }
    void warning(const std::string& text) override { shown.push_back("warning: " + text); }
    void errorReport(const std::string& message) override { shown.push_back("error: " + message); }
};

}  // namespace corvane
