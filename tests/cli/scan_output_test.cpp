// What corvanectl scan prints, over the fake platform: a line per card (or
// a JSON object), what it is doing on standard error, and a failure in its
// words with its exit status.
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "commands/scan.h"
#include "fake_platform.h"

namespace corvanectl {
namespace {

using reader::platform::FakeKeyEvent;
using reader::platform::KeyEvent;

struct Printed {
    int status = -1;
    std::string out;
    std::string err;
};

// Scans a reader whose keyboard types the events, under a layout.
Printed scanFake(std::vector<FakeKeyEvent> events, const char* layout, bool json, std::optional<uint64_t> goneAtMs = {})
{
    reader::platform::FakeHidPlatform hid;
    reader::platform::FakeInterface interface;
    interface.node = "/dev/hidraw0";
    interface.keyboardNode = "/dev/input/event7";
    interface.keyboardEvents = std::move(events);
    interface.keyboardGoneAtMs = goneAtMs;
    hid.interfaces.push_back(interface);
    reader::ReaderInfo reader;
    reader.path = interface.path;
    reader.node = interface.node;
    reader.serial = "SN1";
    ScanOptions options;
    options.layout = layout;
    options.timeoutSeconds = 10;
    options.json = json;
    options.askDesktop = false;
    options.systemRoot = "/nonexistent";
    auto keymap = scanKeymap(options);
    EXPECT_TRUE(std::holds_alternative<provision::Keymap>(keymap));
    std::istringstream in;
    std::ostringstream out, err;
    Streams io{in, out, err};
    Printed printed;
    printed.status = scanCards(hid, reader, std::get<provision::Keymap>(keymap), options, io, nullptr);
    printed.out = out.str();
    printed.err = err.str();
    return printed;
}

std::vector<FakeKeyEvent> keys(std::initializer_list<uint16_t> codes, uint64_t atMs = 100)
{
    std::vector<FakeKeyEvent> events;
    for (const uint16_t code : codes) {
        events.push_back({atMs, {KeyEvent::Kind::Key, code, 1}});
        events.push_back({atMs, {KeyEvent::Kind::Key, code, 0}});
    }
    return events;
}

TEST(ScanOutput, ALinePerCardAndTheCountRead)
{
    const struct {
        const char* layout;
        const char* line;
    } rows[] = {
        {"us", "keys 12 Enter; typed under us (--layout): \"12\" - the same; 2 keys, 0 ms from the first to "
               "Enter, longest gap 0 ms\n"},
        {"fr", "keys 12 Enter; typed under fr (--layout): \"&\u00e9\" - DIFFERS: a program on this layout receives "
               "\"&\u00e9\" instead of \"12\". Give the input a layout whose number row types digits (us), or have "
               "the receiving program read it with one; 2 keys, 0 ms from the first to Enter, longest gap 0 ms\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.layout);
        const Printed printed = scanFake(keys({KEY_1, KEY_2, KEY_ENTER}), row.layout, false);
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, row.line);
        EXPECT_EQ(printed.err, std::string("Scanning /dev/input/event7 (keyboard interface of /dev/hidraw0) under ") +
                                   row.layout + " (--layout); tap a card, Ctrl-C ends.\n1 card(s) read.\n");
    }
}

TEST(ScanOutput, AJsonObjectPerCardAndNothingElse)
{
    const Printed printed = scanFake(keys({KEY_1, KEY_2, KEY_ENTER}), "fr", true);
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.err, "");
    ASSERT_EQ(std::count(printed.out.begin(), printed.out.end(), '\n'), 1) << printed.out;
    EXPECT_EQ(nlohmann::json::parse(printed.out),
              nlohmann::json::parse(R"({"serial": "SN1", "keyboard": "/dev/input/event7", "keys": "12",
                                        "text": "&\u00e9", "layout": "fr", "layout_source": "--layout",
                                        "differs": true, "key_count": 2, "typing_ms": 0.0,
                                        "longest_gap_ms": 0.0, "median_gap_ms": 0.0, "slow": false,
                                        "uneven": false})"));
}

// A card cut short is said on standard error and not counted; the reader
// pulled out ends the scan with exit 5 and no count line.
TEST(ScanOutput, WhatGoesWrongIsSaidInCorvanectlsWords)
{
    std::vector<FakeKeyEvent> events = keys({KEY_1});
    events.push_back({100, {KeyEvent::Kind::Dropped, 0, 0}});
    for (const FakeKeyEvent& event : keys({KEY_2, KEY_ENTER, KEY_3, KEY_ENTER})) events.push_back(event);
    const Printed printed = scanFake(events, "us", false, 200);
    EXPECT_EQ(printed.status, 5);
    EXPECT_EQ(printed.out,
              "keys 3 Enter; typed under us (--layout): \"3\" - the same; 1 key, 0 ms from the first to Enter, "
              "longest gap 0 ms\n");
    EXPECT_EQ(printed.err,
              "Scanning /dev/input/event7 (keyboard interface of /dev/hidraw0) under us (--layout); tap a card, "
              "Ctrl-C ends.\n"
              "corvanectl: /dev/input/event7: a card was cut short (the kernel dropped its key events while the "
              "scan fell behind); tap it again\n"
              "corvanectl: /dev/input/event7: the reader went away during the scan (1 card(s) read)\n");
}

// The keys 0, 1, 2, ... and Enter, each pressed the given milliseconds
// after the one before (Shift around the third, which counts no key).
std::vector<FakeKeyEvent> typedWithGaps(const std::vector<uint64_t>& gapsMs)
{
    std::vector<FakeKeyEvent> events;
    uint64_t at = 100;
    for (size_t i = 0; i <= gapsMs.size(); ++i) {
        const uint16_t code = i == gapsMs.size() ? uint16_t(KEY_ENTER) : uint16_t(i == 0 ? KEY_0 : KEY_1 + (i - 1) % 9);
        if (i == 2) events.push_back({at, {KeyEvent::Kind::Key, KEY_LEFTSHIFT, 1}});
        events.push_back({at, {KeyEvent::Kind::Key, code, 1}});
        events.push_back({at + 1, {KeyEvent::Kind::Key, code, 0}});
        if (i == 2) events.push_back({at + 1, {KeyEvent::Kind::Key, KEY_LEFTSHIFT, 0}});
        if (i < gapsMs.size()) at += gapsMs[i];
    }
    return events;
}

// Each card's keys, the time from the first to Enter and the longest gap,
// by the times the host stamped them; a slow or uneven rhythm is flagged.
TEST(ScanOutput, EachCardsTimingAndARhythmThatIsSlowOrUneven)
{
    const struct {
        const char* rhythm;
        std::vector<uint64_t> gapsMs;  // between the presses, the last to Enter
        unsigned keys;
        double typingMs, longestGapMs;
        bool slow, uneven;
        const char* flag;  // in the line for people; "" none
    } rows[] = {
        {"steady", {4, 4, 4, 4, 4, 4}, 6, 24, 4, false, false, ""},
        {"slow", {60, 60, 60, 60, 60, 60}, 6, 360, 60, true, false, " - SLOW: most keys came 60 ms apart"},
        {"uneven", {4, 4, 200, 4, 4, 200}, 6, 416, 200, false, true,
         " - UNEVEN: a gap of 200 ms among keys 4 ms apart"},
        // Not uneven: the long gap is a few times the usual one only.
        {"slow with a longer gap", {40, 40, 150, 40, 40, 40}, 6, 350, 150, true, false, " - SLOW: most keys came 40 ms"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rhythm);
        const Printed json = scanFake(typedWithGaps(row.gapsMs), "us", true);
        ASSERT_EQ(json.status, 0) << json.err;
        const nlohmann::json card = nlohmann::json::parse(json.out);
        EXPECT_EQ(card["key_count"], row.keys);
        EXPECT_EQ(card["typing_ms"], row.typingMs);
        EXPECT_EQ(card["longest_gap_ms"], row.longestGapMs);
        EXPECT_EQ(card["slow"], row.slow);
        EXPECT_EQ(card["uneven"], row.uneven);

        const Printed human = scanFake(typedWithGaps(row.gapsMs), "us", false);
        const std::string timing = "; 6 keys, " + std::to_string(int(row.typingMs)) +
                                   " ms from the first to Enter, longest gap " +
                                   std::to_string(int(row.longestGapMs)) + " ms";
        EXPECT_NE(human.out.find(timing + row.flag), std::string::npos) << human.out;
        EXPECT_EQ(human.out.find(" - SLOW") != std::string::npos, row.slow) << human.out;
        EXPECT_EQ(human.out.find(" - UNEVEN") != std::string::npos, row.uneven) << human.out;
    }
}

}  // namespace
}  // namespace corvanectl
