// reader-sim's control commands on a rack that only records: which reader
// each line names, what it plugs in, and the replies a person at the second
// terminal reads. The bench's part (what the kernel would announce) is
// checked end to end in e2e/station_rehearsal.sh.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control_language.h"

namespace sim {
namespace {

// Three readers plugged in, numbers 1 to 3 on /dev/hidraw0 to 2; reader 2
// was pulled out, so its node no longer names one.
class RecordingRack final : public ReaderRack {
public:
    std::vector<PluggedReader> readers = {
        {1, "/dev/hidraw0", "VR0001"}, {3, "/dev/hidraw2", "BENCH-7"}, {4, "/dev/hidraw3", "2"}};
    std::optional<std::optional<std::string>> plugAsked;  // the serial plug was given
    std::optional<int> pulled;
    std::optional<Refusal> refusePlug;

    std::variant<PluggedReader, Refusal> plug(std::optional<std::string> serial) override
    {
        plugAsked = serial;
        if (refusePlug) return *refusePlug;
        readers.push_back({5, "/dev/hidraw4", serial ? *serial : "DEFAULT5"});
        return readers.back();
    }
    std::optional<Refusal> pull(int number) override
    {
        pulled = number;
        return std::nullopt;
    }
    std::vector<PluggedReader> plugged() const override { return readers; }
};

// A line, the reader it pulls (if any) and what the reply holds.
TEST(ControlLanguage, PullNamesAReaderByNumberNodeOrSerial)
{
    const struct {
        const char* line;
        std::optional<int> pulled;
        bool done;
        const char* reply;
    } cases[] = {
        {"pull 3", 3, true, "pulled out reader 3: /dev/hidraw2, serial BENCH-7\n"},
        {"pull /dev/hidraw0", 1, true, "pulled out reader 1: /dev/hidraw0, serial VR0001\n"},
        {"pull hidraw3", 4, true, "pulled out reader 4: /dev/hidraw3, serial 2\n"},
        {"pull BENCH-7", 3, true, "pulled out reader 3: /dev/hidraw2, serial BENCH-7\n"},
        {"\tpull   1  # the first one\r", 1, true, "pulled out reader 1: /dev/hidraw0, serial VR0001\n"},
        // A number is a reader's number first; reader 2 is gone, so "2" is
        // the serial of reader 4.
        {"pull 2", 4, true, "pulled out reader 4: /dev/hidraw3, serial 2\n"},
        {"pull /dev/hidraw1", std::nullopt, false, "no reader \"/dev/hidraw1\" is plugged in"},
        {"pull bench-7", std::nullopt, false, "no reader \"bench-7\" is plugged in"},
        {"pull 0", std::nullopt, false, "no reader \"0\" is plugged in"},
        {"pull", std::nullopt, false, "usage: pull READER\n"},
        {"pull 1 3", std::nullopt, false, "usage: pull READER\n"},
    };
    for (const auto& c : cases) {
        RecordingRack rack;
        const ControlReply reply = runControlLine(rack, c.line);
        EXPECT_EQ(rack.pulled, c.pulled) << c.line;
        EXPECT_EQ(reply.done, c.done) << c.line;
        EXPECT_NE(reply.text.find(c.reply), std::string::npos) << c.line << ": " << reply.text;
    }
}

// Two readers that share a serial: the serial names neither.
TEST(ControlLanguage, ASharedSerialPullsNothing)
{
    RecordingRack rack;
    rack.readers.push_back({5, "/dev/hidraw4", "BENCH-7"});
    const ControlReply reply = runControlLine(rack, "pull BENCH-7");
    EXPECT_FALSE(reply.done);
    EXPECT_EQ(rack.pulled, std::nullopt);
    EXPECT_NE(reply.text.find("several readers"), std::string::npos) << reply.text;
}

TEST(ControlLanguage, PlugTakesAnOptionalSerial)
{
    const std::string longest(126, 'S');
    const struct {
        std::string line;
        std::optional<std::optional<std::string>> asked;  // none: plug was not called
        std::string reply;
    } cases[] = {
        {"plug", std::optional<std::string>(), "plugged in reader 5: /dev/hidraw4, serial DEFAULT5\n"},
        {"plug serial=VR0001", std::optional<std::string>("VR0001"), "reader 5: /dev/hidraw4, serial VR0001\n"},
        {"plug serial=", std::optional<std::string>(""), "plugged in reader 5: /dev/hidraw4, no serial number\n"},
        {"plug serial=" + longest, std::optional<std::string>(longest), "serial " + longest},
        {"plug serial=" + longest + "S", std::nullopt, "at most 126 characters"},
        {"plug sn=1", std::nullopt, "plug takes serial=TEXT, not \"sn=1\""},
        {"plug serial=A serial=B", std::nullopt, "usage: plug [serial=TEXT]"},
    };
    for (const auto& c : cases) {
        RecordingRack rack;
        const ControlReply reply = runControlLine(rack, c.line);
        EXPECT_EQ(rack.plugAsked, c.asked) << c.line;
        EXPECT_NE(reply.text.find(c.reply), std::string::npos) << c.line << ": " << reply.text;
    }
}

// The rack's reason reaches the person who typed the line.
TEST(ControlLanguage, APlugTheRackRefusesSaysWhy)
{
    RecordingRack rack;
    rack.refusePlug = Refusal{"the bench is full"};
    const ControlReply reply = runControlLine(rack, "plug");
    EXPECT_FALSE(reply.done);
    EXPECT_EQ(reply.text, "the bench is full\n");
}

TEST(ControlLanguage, OtherLines)
{
    const struct {
        const char* line;
        bool done;
        const char* reply;
    } cases[] = {
        {"list", true,
         "reader 1: /dev/hidraw0, serial VR0001\nreader 3: /dev/hidraw2, serial BENCH-7\n"
         "reader 4: /dev/hidraw3, serial 2\n"},
        {"", true, ""},
        {"   # only a comment", true, ""},
        {"list now", false, "list takes nothing\n"},
        {"plgu 1", false, "unknown command \"plgu\"; commands: plug, pull, list, help\n"},
        {"PLUG", false, "unknown command \"PLUG\""},
    };
    for (const auto& c : cases) {
        RecordingRack rack;
        const ControlReply reply = runControlLine(rack, c.line);
        EXPECT_EQ(reply.done, c.done) << c.line;
        EXPECT_EQ(rack.plugAsked, std::nullopt) << c.line;
        EXPECT_EQ(rack.pulled, std::nullopt) << c.line;
        EXPECT_EQ(reply.text.substr(0, std::string(c.reply).size()), c.reply) << c.line;
    }
    RecordingRack empty;
    empty.readers.clear();
    EXPECT_EQ(runControlLine(empty, "list").text, "no reader plugged in\n");
}

// Lines no person means: bytes that are no text, numbers beyond any
// reader's, words too many. Each is refused with nothing done, and the
// reply shows what was typed with its control characters as \xNN, whole.
TEST(ControlLanguage, HostileLinesAreRefusedAndShownWhole)
{
    using namespace std::string_literals;
    const struct {
        std::string line;
        std::string reply;
    } cases[] = {
        {"pl\0ug"s, "unknown command \"pl\\x00ug\"; commands: plug, pull, list, help\n"},
        {"\x1b[2Jlist", "unknown command \"\\x1B[2Jlist\"; commands: plug, pull, list, help\n"},
        {"plug serial=A\0B"s, "a serial number holds no NUL byte\n"},
        {"plug serial\x7f=A", "plug takes serial=TEXT, not \"serial\\x7F=A\"\n"},
        {"pull 99999999999999999999", "no reader \"99999999999999999999\" is plugged in (list shows them)\n"},
        {"pull -1", "no reader \"-1\" is plugged in (list shows them)\n"},
        {"pull +1", "no reader \"+1\" is plugged in (list shows them)\n"},
        {"pull \x01", "no reader \"\\x01\" is plugged in (list shows them)\n"},
        {"pull 1 2 3 4 5 6 7 8 9", "usage: pull READER\n"},
        {"help me", "help takes nothing\n"},
    };
    for (const auto& c : cases) {
        RecordingRack rack;
        const ControlReply reply = runControlLine(rack, c.line);
        EXPECT_FALSE(reply.done) << c.reply;
        EXPECT_EQ(reply.text, c.reply);
        EXPECT_EQ(rack.plugAsked, std::nullopt) << c.reply;
        EXPECT_EQ(rack.pulled, std::nullopt) << c.reply;
    }
    // A serial with an escape is a serial; the reply shows it harmless.
    RecordingRack rack;
    EXPECT_EQ(runControlLine(rack, "plug serial=\x1b[31mRED").text,
              "plugged in reader 5: /dev/hidraw4, serial \\x1B[31mRED\n");
    EXPECT_EQ(rack.plugAsked, std::optional<std::string>("\x1b[31mRED"));
}

}  // namespace
}  // namespace sim
