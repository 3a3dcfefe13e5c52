// Ctrl-C or SIGTERM during set and apply, at each of their settings, and
// the exit status of --all when a stopped reader meets one that failed.
// The stop comes as the reader receives a chosen request (its hook runs
// before the request is answered), so every case stops at a known setting.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "corvanectl_fixture.h"

namespace corvanectl::testing {
namespace {

using ::testing::HasSubstr;

// A command run with a stop descriptor, as main() gives one: the stop
// becomes readable when the chosen reader receives its `stopAt`-th request
// (0: before the command runs).
class Stopping {
public:
    Stopping() { EXPECT_EQ(::pipe(stop_), 0); }
    ~Stopping()
    {
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    void stopAt(sim::VirtualReader& reader, size_t request)
    {
        if (request == 0) return signal();
        reader.setRequestHook([this, request](size_t count) {
            if (count == request) signal();
        });
    }
    Ran run(std::vector<const char*> args, const std::string& input = "")
    {
        args.insert(args.begin(), "corvanectl");
        std::istringstream in(input);
        std::ostringstream out, err;
        bool tookSignals = false;
        Streams streams{in, out, err, stop_[0], [](void* took) { *static_cast<bool*>(took) = true; },
                        &tookSignals};
        Ran ran;
        ran.status = corvanectl::run(int(args.size()), args.data(), streams);
        ran.out = out.str();
        ran.err = err.str();
        EXPECT_TRUE(tookSignals) << "the command left the signals to end it at once";
        return ran;
    }

private:
    void signal()
    {
        const char byte = 1;
        EXPECT_EQ(::write(stop_[1], &byte, 1), 1);
    }
    int stop_[2] = {-1, -1};
};

constexpr uint8_t kSetId = 0x08, kGetId = 0x09, kSetIc = 0x02, kGetIc = 0x03, kSetIc7 = 0x04, kGetIc7 = 0x05,
                  kSetPrefix = 0x06, kGetPrefix = 0x07, kSetMode = 0x0A, kGetMode = 0x0B;

// A profile of all five settings, stopped as each is being written: that
// one is finished (and read back, with the ones before it), the rest is not
// sent, and the line names both. Stopped during the last one, nothing is
// left undone: configured, status 0.
TEST_F(CorvanectlTest, ApplyStoppedAtEachSettingNamesWhatWasWrittenAndWhatNot)
{
    const std::string profile =
        R"({"id_formats": ["B13"], "ic_formats": ["MFD9"], "ic7_formats": ["14H17D_Reverse"], "prefix": true,
            "mode": "lf"})";
    const std::vector<const char*> apply = {"apply", "-"};
    const std::vector<const char*> setNoVerify = {"set", "--id-formats", "B13", "--prefix", "on", "--mode", "lf",
                                                  "--no-verify"};
    struct Case {
        std::vector<const char*> args;
        size_t stopAt;  // the request during which the stop comes; 0: before the command
        int status;
        std::string line;  // after "corvanectl: /dev/hidrawN: "; empty: none
        std::vector<int> commands;
    };
    const Case cases[] = {
        {apply, 0, 130,
         "stopped; nothing written; the ID formats, the IC formats, the 7UID formats, the prefix, the mode not "
         "written",
         {}},
        {apply, 1, 130,
         "stopped; the ID formats written and read back; the IC formats, the 7UID formats, the prefix, the mode "
         "not written",
         {kSetId, kGetId}},
        {apply, 2, 130,
         "stopped; the ID formats, the IC formats written and read back; the 7UID formats, the prefix, the mode "
         "not written",
         {kSetId, kSetIc, kGetId, kGetIc}},
        {apply, 3, 130,
         "stopped; the ID formats, the IC formats, the 7UID formats written and read back; the prefix, the mode "
         "not written",
         {kSetId, kSetIc, kSetIc7, kGetId, kGetIc, kGetIc7}},
        {apply, 4, 130,
         "stopped; the ID formats, the IC formats, the 7UID formats, the prefix written and read back; the mode "
         "not written",
         {kSetId, kSetIc, kSetIc7, kSetPrefix, kGetId, kGetIc, kGetIc7, kGetPrefix}},
        {apply, 5, 0, "",
         {kSetId, kSetIc, kSetIc7, kSetPrefix, kSetMode, kGetId, kGetIc, kGetIc7, kGetPrefix, kGetMode}},
        // Without the read-back the line says only "written".
        {setNoVerify, 2, 130, "stopped; the ID formats, the prefix written; the mode not written",
         {kSetId, kSetPrefix}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " stopped at request " + std::to_string(c.stopAt));
        sim::VirtualReader& virtualReader = attach();
        const std::string node = bench_.node(numbers_.back());
        Stopping stopping;
        stopping.stopAt(virtualReader, c.stopAt);
        const Ran ran = stopping.run(c.args, profile);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        if (c.line.empty()) {
            // Acknowledged, though nothing was left to stop.
            EXPECT_EQ(ran.err, "corvanectl: stopping after the setting in flight\n");
            EXPECT_EQ(ran.out, "configured and verified\n");
        } else {
            // The stop is answered at once, then the reader's line follows.
            EXPECT_EQ(ran.err, "corvanectl: stopping after the setting in flight\ncorvanectl: " + node + ": " +
                                   c.line + "\n");
        }
        EXPECT_EQ(commandsReceived(virtualReader), c.commands);
        // What was not written is as it was.
        const auto sent = [&](int command) {
            return std::find(c.commands.begin(), c.commands.end(), command) != c.commands.end();
        };
        const sim::ReaderSettings held = virtualReader.settings();
        EXPECT_EQ(held.enter, sent(kSetPrefix) ? 1 : 0);
        EXPECT_EQ(held.mode, sent(kSetMode) ? 1 : 3);
        EXPECT_EQ(held.ic7Formats, (std::vector<uint8_t>{uint8_t(sent(kSetIc7) ? 4 : 1)}));
        bench_.unplug(numbers_.back());
    }
}

// --all stopped: the status is 130, whatever another reader's failure,
// and each reader's result keeps its own status. (The first reader cannot
// be opened, so it fails before any stop is looked at.)
TEST_F(CorvanectlTest, AllStoppedIsStatus130WhateverElseFailed)
{
    attach({}, "LOCKED");
    const std::string locked = bench_.root() + bench_.node(numbers_.back());
    ASSERT_EQ(::unlink(locked.c_str()), 0);
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    sim::VirtualReader& stopped = attach({}, "STOPPED");
    Stopping stopping;
    stopping.stopAt(stopped, 1);
    const Ran ran = stopping.run({"--all", "--json", "set", "--prefix", "on", "--mode", "lf"});
    EXPECT_EQ(ran.status, 130) << ran.out;
    const nlohmann::json results = ran.json();
    ASSERT_EQ(results.size(), 2u) << ran.out;
    EXPECT_EQ(results[0]["exit_status"], 3);
    EXPECT_EQ(results[1]["exit_status"], 130);
    EXPECT_EQ(results[1]["error"], "/dev/hidraw1: stopped; the prefix written and read back; the mode not written");
    EXPECT_EQ(commandsReceived(stopped), (std::vector<int>{kSetPrefix, kGetPrefix}));
    EXPECT_THAT(ran.err, HasSubstr("70-rfid-reader.rules"));
}

}  // namespace
}  // namespace corvanectl::testing
