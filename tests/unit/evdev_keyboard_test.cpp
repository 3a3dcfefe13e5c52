// The Linux backend's key events, from a FIFO in place of an event node:
// events as the kernel writes them, whole however the reads split them;
// the scan codes beside them left out; the word that events were dropped;
// and a node that hung up, which is not read any further (what it still
// holds is no card).
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "evdev_keyboard.h"

namespace reader::platform {
namespace {

// Each test opens a FIFO through openEventKeyboard, writes raw input_event records into it from a
// second descriptor, and compares what wait and receive give back. Records are built as plain
// bytes, so a test can cut one at any offset and send the halves in separate writes. A received
// batch is flattened to one string, so a single comparison checks codes, values, order, drops and
// the end together.
std::vector<uint8_t> bytesOf(std::initializer_list<input_event> events)
{
    std::vector<uint8_t> bytes;
    for (const input_event& event : events) {
        const auto* at = reinterpret_cast<const uint8_t*>(&event);
        bytes.insert(bytes.end(), at, at + sizeof event);
    }
    return bytes;
}

input_event event(uint16_t type, uint16_t code, int32_t value)
{
    // Value-initialised so that the time stamp is zero rather than indeterminate bytes.
    input_event made{};
    made.type = type;
    made.code = code;
    made.value = value;
    return made;
}

// A FIFO in the temporary folder, removed with it.
struct Fifo {
    // The process id in the name keeps test runs going on at the same time from sharing a FIFO.
    explicit Fifo(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        made = ::mkfifo(path.c_str(), 0600) == 0;
    }
    ~Fifo() { std::filesystem::remove(path); }
    std::filesystem::path path;
    // A constructor cannot use ASSERT, so the result is kept here for the test to check.
    bool made = false;
};

// Each key becomes "code:value " with a trailing space: a press of KEY_1, code 2, reads "2:1 " and
// its release "2:0 ".
std::string described(const KeyEvents& received)
{
    std::string text;
    for (const KeyEvent& key : received.events)
        text += key.kind == KeyEvent::Kind::Dropped ? "dropped " : std::to_string(key.code) + ":" +
                                                                       std::to_string(key.value) + " ";
    if (received.end) text += "end";
    return text;
}

TEST(EventKeyboard, TakesKeyEventsWholeAndNothingAfterAHangUp)
{
    const Fifo node("event-keyboard");
    ASSERT_TRUE(node.made);
    const std::filesystem::path& fifo = node.path;
    auto opened = openEventKeyboard({"/sys/fake/event9", fifo.string()});
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    KeyboardInput& keyboard = **opened;
    // Must follow openEventKeyboard: a non-blocking open for writing fails on a FIFO that has no
    // reader.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const auto send = [&](const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    };

    const std::vector<uint8_t> release = bytesOf({event(EV_KEY, KEY_1, 0)});
    std::vector<uint8_t> first = bytesOf({event(EV_MSC, MSC_SCAN, 0x7001e), event(EV_KEY, KEY_1, 1),
                                          event(EV_SYN, SYN_REPORT, 0)});
    // Only 5 bytes of the release go out now, so the first receive must report the press alone and
    // keep the fragment for the next one.
    first.insert(first.end(), release.begin(), release.begin() + 5);
    send(first);
    auto woke = keyboard.wait(-1, 1000);
    ASSERT_TRUE(woke.ok());
    EXPECT_EQ(*woke, KeyWait::Keys);
    EXPECT_EQ(described(keyboard.receive()), "2:1 ");

    std::vector<uint8_t> second(release.begin() + 5, release.end());
    const std::vector<uint8_t> dropped = bytesOf({event(EV_SYN, SYN_DROPPED, 0)});
    second.insert(second.end(), dropped.begin(), dropped.end());
    send(second);
    ASSERT_TRUE(keyboard.wait(-1, 1000).ok());
    EXPECT_EQ(described(keyboard.receive()), "2:0 dropped ");

    send(bytesOf({event(EV_KEY, KEY_2, 1)}));
    ::close(writer);
    // The hang-up also wakes the wait as Keys; only receive tells it apart, giving "end" without
    // the unread "3:1 ".
    woke = keyboard.wait(-1, 1000);
    ASSERT_TRUE(woke.ok());
    EXPECT_EQ(*woke, KeyWait::Keys);
    EXPECT_EQ(described(keyboard.receive()), "end");
}

TEST(EventKeyboard, AWaitEndsAtTheStopOrTheTime)
{
    const Fifo node("event-keyboard-stop");
    ASSERT_TRUE(node.made);
    const std::filesystem::path& fifo = node.path;
    auto opened = openEventKeyboard({"/sys/fake/event9", fifo.string()});
    ASSERT_TRUE(opened.ok());
    // Stays open and silent until the end, so neither a key nor a hang-up can end the waits below.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    EXPECT_EQ(*(*opened)->wait(stop[0], 0), KeyWait::TimeUp);
    // Written before the wait, so the stop is already readable when wait is called with -1 as its
    // time.
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    EXPECT_EQ(*(*opened)->wait(stop[0], -1), KeyWait::Stopped);
    for (const int fd : {stop[0], stop[1], writer}) ::close(fd);
}

}  // namespace
}  // namespace reader::platform
