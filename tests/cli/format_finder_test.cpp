// scan --find-format against the virtual reader on the umockdev bench: its
// cards by UID are typed in the format it holds when tapped, so the table
// of each group is what the simulator renders; the reader's settings are
// written back however the finder ends. The test binary runs under
// umockdev-wrapper.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "commands/scan.h"
#include "provision/format_finder.h"
#include "provision/reader_list.h"
#include "umockdev_bench.h"

namespace corvanectl {
namespace {

using ::testing::HasSubstr;

// Settings unlike the probe's and every single format's, so a reader left
// as the finder had it shows.
sim::ReaderSettings heldSettings()
{
    sim::ReaderSettings settings;
    settings.idFormats = {2, 3};
    settings.icFormats = {7, 5};
    settings.ic7Formats = {3, 2};
    settings.enter = reader::prefix::kOn;
    settings.mode = uint8_t(reader::Mode::Dual);
    return settings;
}

void expectHeld(const sim::ReaderSettings& held)
{
    const sim::ReaderSettings before = heldSettings();
    EXPECT_EQ(held.idFormats, before.idFormats);
    EXPECT_EQ(held.icFormats, before.icFormats);
    EXPECT_EQ(held.ic7Formats, before.ic7Formats);
    EXPECT_EQ(held.enter, before.enter);
    EXPECT_EQ(held.mode, before.mode);
}

// What the finder told, and a stop it asks for once some formats are tried.
class Told final : public provision::FormatFinderObserver {
public:
    void tapWanted(std::optional<std::string>, size_t, size_t) override { ++taps; }
    void tried(const provision::FormatTried&) override
    {
        if (++formats == stopAfter && stopFd >= 0) [[maybe_unused]] ssize_t written = ::write(stopFd, "x", 1);
    }
    size_t taps = 0, formats = 0, stopAfter = 0;
    int stopFd = -1;
};

class FormatFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bench_.usable()) GTEST_SKIP() << "needs umockdev-wrapper";
        reader_.setSettings(heldSettings());
        sim::DeviceSpec device;
        device.reader = &reader_;
        device.serial = "SN1";
        number_ = bench_.add(device);
        auto us = provision::Keymap::fromNames({"us", "", "--layout"});
        ASSERT_TRUE(us);
        keymap_.emplace(std::move(*us));
    }

    // The same card tapped `times`, each when the finder takes the keyboard.
    void tap(const char* card, int times)
    {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(bench_.tapWhenGrabbed(number_, {"", sim::parseCardUid(card)}));
    }

    reader::ReaderInfo theReader()
    {
        auto listed = provision::attachedReaders(*hid_, nullptr);
        EXPECT_TRUE(listed.ok() && listed.value().size() == 1);
        return listed.value().at(0);
    }

    Failure find(const std::optional<std::string>& expected, double timeoutSeconds, Told& told,
                 provision::FoundFormats& table)
    {
        return provision::findFormats(*hid_, theReader(), *keymap_, expected,
                                      {std::nullopt, timeoutSeconds, told.stopFd}, told, table);
    }

    sim::ReaderBench bench_;
    sim::VirtualReader reader_;
    reader::PlatformHandle hid_ = reader::systemPlatform();
    std::optional<provision::Keymap> keymap_;
    int number_ = -1;
};

// Each group's formats, one tap each after the tap that tells the group;
// the expected text (a trailing Enter ignored) marks the format that types it.
TEST_F(FormatFinderTest, EachGroupsFormatsAreTriedAndTheExpectedOneIsMarked)
{
    const struct {
        const char* card;
        int formats;
        const char* expected;
        reader::FormatList group;
        std::vector<std::string> matching;
    } cases[] = {
        {"id:0012345678", 8, "05222136", reader::FormatList::Id, {"V"}},
        {"ic4:04A1B2C3", 7, "C3B2A104", reader::FormatList::Ic, {"8H_Reverse"}},
        {"ic7:04A1B2C3D4E5F6", 4, "F6E5D4C3B2A104\n", reader::FormatList::Ic7, {"14H_Reverse"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        tap(c.card, c.formats + 1);
        Told told;
        provision::FoundFormats table;
        const Failure failure = find(std::string(c.expected), 10, told, table);
        ASSERT_FALSE(failure) << failure.message;
        ASSERT_TRUE(table.group);
        EXPECT_EQ(*table.group, c.group);
        ASSERT_EQ(table.formats.size(), size_t(c.formats));
        EXPECT_EQ(told.taps, size_t(c.formats + 1));
        std::vector<std::string> matching;
        for (const provision::FormatTried& format : table.formats)
            if (format.matches) matching.push_back(format.name);
        EXPECT_EQ(matching, c.matching);
        EXPECT_TRUE(table.restored);
        expectHeld(reader_.settings());
    }
}

// Ctrl-C midway, and a card not tapped in time: what was found stays, the
// settings are written back, and the finder says why it ended.
TEST_F(FormatFinderTest, AStopOrACardNotTappedEndsItWithTheSettingsWrittenBack)
{
    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    Told stopped;
    stopped.stopFd = stop[1];
    stopped.stopAfter = 2;
    // The group and two formats; the stop comes as the third is waited for.
    tap("id:0012345678", 3);
    provision::FoundFormats table;
    const Failure failure = provision::findFormats(*hid_, theReader(), *keymap_, std::nullopt,
                                                   {std::nullopt, 10, stop[0]}, stopped, table);
    EXPECT_EQ(failure.problem, Problem::Interrupted);
    EXPECT_THAT(failure.message, HasSubstr(": stopped"));
    EXPECT_EQ(table.formats.size(), 2u);
    EXPECT_TRUE(table.restored);
    expectHeld(reader_.settings());
    ::close(stop[0]);
    ::close(stop[1]);

    // Three cards: the group and two formats; the third format waits in vain.
    Told waiting;
    provision::FoundFormats partial;
    tap("ic4:04A1B2C3", 3);
    const Failure timedOut = find(std::nullopt, 0.2, waiting, partial);
    EXPECT_EQ(timedOut.problem, Problem::Interrupted);
    EXPECT_THAT(timedOut.message, HasSubstr("no card was tapped within the timeout"));
    EXPECT_EQ(partial.formats.size(), 2u);
    EXPECT_TRUE(partial.restored);
    expectHeld(reader_.settings());
}

// corvanectl's table for people and its JSON for scripts.
TEST_F(FormatFinderTest, TheTableForPeopleAndForScripts)
{
    ScanOptions options;
    options.layout = "us";
    options.timeoutSeconds = 10;
    options.askDesktop = false;
    options.systemRoot = "/nonexistent";
    std::istringstream in;
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json);
        tap("ic7:04A1B2C3D4E5F6", 5);
        options.json = json;
        std::ostringstream out, err;
        Streams io{in, out, err};
        ASSERT_EQ(findFormats(*hid_, theReader(), *keymap_, options, std::string("F6E5D4C3B2A104"), io), 0)
            << err.str();
        if (!json) {
            EXPECT_EQ(out.str(), "Format          typed under us (--layout)\n"
                                 "14H_Forward     \"04A1B2C3D4E5F6\"\n"
                                 "14H_Reverse     \"F6E5D4C3B2A104\"  <- the expected text\n"
                                 "14H17D_Forward  \"01303689068602870\"\n"
                                 "14H17D_Reverse  \"69495546249912580\"\n"
                                 "\"F6E5D4C3B2A104\" is typed in: 14H_Reverse.\n");
            EXPECT_THAT(err.str(), HasSubstr("Tap the same card again (format 14H_Reverse, 2 of 4).\n"));
            EXPECT_THAT(err.str(), ::testing::EndsWith("The reader's settings are written back as they were.\n"));
        } else {
            const nlohmann::json table = nlohmann::json::parse(out.str());
            EXPECT_EQ(table["group"], "ic7");
            EXPECT_EQ(table["expected"], "F6E5D4C3B2A104");
            EXPECT_EQ(table["restored"], true);
            ASSERT_EQ(table["formats"].size(), 4u);
            EXPECT_EQ(table["formats"][1], nlohmann::json({{"format", "14H_Reverse"}, {"code", 2},
                                                            {"keys", "F6E5D4C3B2A104"},
                                                            {"text", "F6E5D4C3B2A104"}, {"matches", true}}));
            EXPECT_EQ(err.str(), "");
        }
    }
}

}  // namespace
}  // namespace corvanectl
