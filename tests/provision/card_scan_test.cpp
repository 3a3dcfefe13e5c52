// Scanning cards over the fake platform: its keyboard interface types
// scripted key events at times on the virtual clock, so the waits, the
// timeout, a reader pulled out and a stop are told apart to the
// millisecond without waiting for them.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "provision/card_scan.h"

namespace provision {
namespace {

using reader::platform::FakeKeyEvent;
using reader::platform::KeyEvent;

constexpr char kKeyboard[] = "/dev/input/event7";
// The clock does not start at the scan.
constexpr uint64_t kStartMs = 5000;

// The key events of a card typed at a time, as the reader types it:
// each digit pressed and released, then Enter.
std::vector<FakeKeyEvent> card(const std::string& digits, uint64_t atMs)
{
    std::vector<FakeKeyEvent> events;
    const auto tap = [&](uint16_t code) {
        events.push_back({atMs, {KeyEvent::Kind::Key, code, 1}});
        events.push_back({atMs, {KeyEvent::Kind::Key, code, 0}});
    };
    for (const char digit : digits) tap(digit == '0' ? KEY_0 : uint16_t(KEY_1 + (digit - '1')));
    tap(KEY_ENTER);
    return events;
}

std::vector<FakeKeyEvent> join(std::initializer_list<std::vector<FakeKeyEvent>> parts)
{
    std::vector<FakeKeyEvent> events;
    for (const auto& part : parts) events.insert(events.end(), part.begin(), part.end());
    return events;
}

// What the scan showed, with the virtual time of each card.
class Seen final : public CardScanObserver {
public:
    explicit Seen(reader::platform::FakeHidPlatform& hid) : hid_(hid) {}

    void taken(const std::string& keyboardNode) override
    {
        lines.push_back("taken " + keyboardNode + (hid_.keyboardsTaken() == 1 ? " exclusively" : " shared"));
    }
    void keyEvent(const KeyStroke&) override { ++keyEvents; }
    void card(const CardText& card) override
    {
        lines.push_back(card.keys + "|" + card.text + " at " + std::to_string(hid_.nowMs() - fromMs));
    }
    void cutShort() override { lines.push_back("cut short"); }

    std::vector<std::string> lines;
    size_t keyEvents = 0;
    uint64_t fromMs = 0;  // when the scan started

private:
    reader::platform::FakeHidPlatform& hid_;
};

class CardScanTest : public ::testing::Test {
protected:
    CardScanTest()
    {
        reader::platform::FakeInterface interface;
        interface.node = "/dev/hidraw0";
        interface.keyboardNode = kKeyboard;
        hid.interfaces.push_back(interface);
        reader.path = interface.path;
        reader.node = interface.node;
        hid.sleep(kStartMs);
    }

    reader::platform::FakeInterface& keyboard() { return hid.interfaces.front(); }

    // What the keyboard types, at times from now.
    void script(std::vector<FakeKeyEvent> events)
    {
        for (FakeKeyEvent& event : events) event.atMs += hid.nowMs();
        keyboard().keyboardEvents = std::move(events);
    }

    // Scans under fr; how long it took on the virtual clock is scannedMs.
    Failure scan(const ScanLimits& limits)
    {
        const auto fr = Keymap::fromNames({"fr", "", "--layout"});
        EXPECT_TRUE(fr);
        seen.lines.clear();
        seen.keyEvents = 0;
        seen.fromMs = hid.nowMs();
        const Failure failure = scanCards(hid, reader, *fr, limits, seen);
        scannedMs = hid.nowMs() - seen.fromMs;
        // However it ended, nothing is held.
        EXPECT_EQ(hid.openKeyboards(), 0u);
        EXPECT_EQ(hid.keyboardsTaken(), 0u);
        return failure;
    }

    reader::platform::FakeHidPlatform hid;
    reader::ReaderInfo reader;
    Seen seen{hid};
    uint64_t scannedMs = 0;
};

const std::string kTaken = std::string("taken ") + kKeyboard + " exclusively";

// The limits of a scan on the virtual clock: the cards read, each when it
// was typed, and when the scan ended (ms after it started).
TEST_F(CardScanTest, ReadsEachCardWhenTypedUntilALimit)
{
    const struct {
        const char* name;
        std::vector<FakeKeyEvent> events;  // times after the scan started
        ScanLimits limits;
        std::vector<std::string> cards;
        uint64_t endMs;
    } rows[] = {
        {"count", join({card("0011", 100), card("0022", 5000), card("0033", 9000)}), {2, std::nullopt},
         {"0011|\u00e0\u00e0&&", "0022|\u00e0\u00e0\u00e9\u00e9"}, 5000},
        // Cards typed at once: the count is reached within what was received.
        {"count_at_once", join({card("1", 100), card("2", 100), card("3", 100)}), {2, std::nullopt},
         {"1|&", "2|\u00e9"}, 100},
        {"timeout", join({card("1", 2400), card("2", 2600)}), {std::nullopt, 2.5}, {"1|&"}, 2500},
        {"timeout_without_a_card", {}, {std::nullopt, 30}, {}, 30000},
        {"timeout_zero_reads_what_waits", card("1", 0), {std::nullopt, 0}, {"1|&"}, 0},
        // Without a timeout a card is waited for however long it takes.
        {"no_timeout", card("9", 1'000'000'000), {1, std::nullopt}, {"9|\u00e7"}, 1'000'000'000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        script(row.events);
        const Failure failure = scan(row.limits);
        EXPECT_FALSE(failure) << failure.message;
        std::vector<std::string> expected{kTaken};
        for (const std::string& text : row.cards) expected.push_back(text);
        std::vector<std::string> shown;
        for (const std::string& line : seen.lines) shown.push_back(line.substr(0, line.find(" at ")));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(scannedMs, row.endMs);
    }
}

TEST_F(CardScanTest, EachCardIsSeenAtTheTimeItWasTyped)
{
    script(join({card("1", 700), card("2", 1900)}));
    EXPECT_FALSE(scan({2, std::nullopt}));
    EXPECT_EQ(seen.lines, (std::vector<std::string>{kTaken, "1|& at 700", "2|\u00e9 at 1900"}));
    // Every key event up to the Enter that reached the count; its release
    // is left unread.
    EXPECT_EQ(seen.keyEvents, 7u);
}

// A reader pulled out ends the scan with the cards read so far, also when
// the card that reaches the count came with its end.
TEST_F(CardScanTest, AReaderPulledOutEndsTheScan)
{
    const struct {
        const char* name;
        std::vector<FakeKeyEvent> events;
        uint64_t goneAfterMs;
        std::optional<unsigned> count;
        std::vector<std::string> lines;
        const char* message;
    } rows[] = {
        {"waiting", card("1", 100), 200, std::nullopt, {"1|& at 100"},
         "/dev/input/event7: the reader went away during the scan (1 card(s) read)"},
        {"with_the_last_card", card("1", 100), 100, 1, {"1|& at 100"},
         "/dev/input/event7: the reader went away during the scan (1 card(s) read)"},
        {"before_a_card", card("1", 300), 200, std::nullopt, {},
         "/dev/input/event7: the reader went away during the scan (0 card(s) read)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        script(row.events);
        keyboard().keyboardGoneAtMs = hid.nowMs() + row.goneAfterMs;
        const Failure failure = scan({row.count, std::nullopt});
        EXPECT_EQ(failure.problem, Problem::TransferFailed);
        EXPECT_EQ(failure.message, row.message);
        std::vector<std::string> expected{kTaken};
        for (const std::string& line : row.lines) expected.push_back(line);
        EXPECT_EQ(seen.lines, expected);
        EXPECT_EQ(scannedMs, row.goneAfterMs);
    }
}

// A stop (Ctrl-C) ends the scan without a failure, before the key events
// that wait are read.
TEST_F(CardScanTest, AStopEndsTheScan)
{
    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    script(card("1", 0));
    const Failure failure = scan({std::nullopt, std::nullopt, stop[0]});
    ::close(stop[0]);
    ::close(stop[1]);
    EXPECT_FALSE(failure) << failure.message;
    EXPECT_EQ(seen.lines, (std::vector<std::string>{kTaken}));
    EXPECT_EQ(seen.keyEvents, 0u);
}

// The keyboard dropped events while a card was typed: that card is no
// card, the next one is read.
TEST_F(CardScanTest, ACardWhoseEventsWereDroppedIsCutShort)
{
    const std::vector<FakeKeyEvent> dropped{{10, {KeyEvent::Kind::Dropped, 0, 0}}};
    std::vector<FakeKeyEvent> firstKey = card("1", 10);
    firstKey.resize(2);  // 1 pressed and released, no Enter yet
    script(join({firstKey, dropped, card("2", 10), card("3", 20)}));
    EXPECT_FALSE(scan({1, std::nullopt}));
    EXPECT_EQ(seen.lines, (std::vector<std::string>{kTaken, "cut short", "3|\" at 20"}));
}

// Why a scan cannot begin, in the program's words; nothing is taken then.
TEST_F(CardScanTest, AKeyboardInterfaceThatCannotBeHadSaysWhy)
{
    using reader::Error;
    using RF = reader::Failure;
    const std::string advice =
        "/dev/input/event7 (the reader's keyboard interface) cannot be opened for reading (Permission denied). "
        "The packaged udev rule leaves it closed: access to it lets every program of the user read the card "
        "numbers typed. Where scan is used, the package's second rule 71-rfid-reader-keyboard.rules grants it to "
        "the user at the seat:\n"
        "  sudo cp /usr/share/rfid-reader/71-rfid-reader-keyboard.rules /etc/udev/rules.d/ && sudo udevadm "
        "control --reload && sudo udevadm trigger\n"
        "(from the sources: packaging/71-rfid-reader-keyboard.rules; for a group, `corvanectl doctor` gives the "
        "rule; or run corvanectl scan as root)";
    const struct {
        const char* name;
        void (*arrange)(reader::platform::FakeInterface&);
        Problem problem;
        std::string message;
    } rows[] = {
        {"no_keyboard", [](auto& i) { i.keyboardNode.clear(); }, Problem::NoReader,
         "/dev/hidraw0: the reader has no keyboard interface (no input device on its USB device); it does not "
         "type cards on this machine"},
        {"lookup_fails", [](auto& i) { i.keyboardLookupError = EIO; }, Problem::NoReader,
         "/dev/hidraw0: its keyboard interface cannot be looked for: cannot open on /fake/hidraw0 (Input/output "
         "error)"},
        {"reader_gone", [](auto& i) { i.path = "/fake/elsewhere"; }, Problem::TransferFailed,
         "/dev/hidraw0: the reader went away"},
        {"no_permission", [](auto& i) { i.keyboardOpenFails = Error{RF::AccessDenied, EACCES, kKeyboard}; },
         Problem::NoAccess, advice},
        {"gone_before_opening", [](auto& i) { i.keyboardOpenFails = Error{RF::Gone, ENOENT, kKeyboard}; },
         Problem::TransferFailed, "/dev/input/event7: the reader went away before the scan"},
        {"opening_fails", [](auto& i) { i.keyboardOpenFails = Error{RF::OutOfMemory, ENOMEM, kKeyboard}; },
         Problem::NoAccess, "/dev/input/event7 cannot be opened: Cannot allocate memory"},
        {"held_by_another", [](auto& i) { i.keyboardTakeFails = Error{RF::AccessDenied, EBUSY, kKeyboard}; },
         Problem::NoAccess,
         "/dev/input/event7 (the reader's keyboard interface) is held exclusively by another program; end it and "
         "scan again (`fuser -v /dev/input/event7` names it)"},
        {"gone_before_taking", [](auto& i) { i.keyboardTakeFails = Error{RF::Gone, ENODEV, kKeyboard}; },
         Problem::TransferFailed, "/dev/input/event7: the reader went away"},
        {"no_input_device", [](auto& i) { i.keyboardTakeFails = Error{RF::OpenFailed, ENOTTY, kKeyboard}; },
         Problem::NoAccess, "/dev/input/event7 cannot be taken exclusively: Inappropriate ioctl for device"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reader::platform::FakeInterface interface;
        interface.node = reader.node;
        interface.keyboardNode = kKeyboard;
        interface.keyboardEvents = card("1", 0);
        row.arrange(interface);
        hid.interfaces = {interface};
        const Failure failure = scan({std::nullopt, 0});
        EXPECT_EQ(failure.problem, row.problem);
        EXPECT_EQ(failure.message, row.message);
        EXPECT_TRUE(seen.lines.empty());
    }
}

}  // namespace
}  // namespace provision
