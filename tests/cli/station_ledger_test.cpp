// A station on a PostgreSQL ledger whose server is restarted (nightly
// maintenance) while the station waits and while a reader's row is open;
// and one whose server stays down.
#include <sstream>
#include <string>

#include "ledger.h"
#include "ledger_backends.h"
#include "station_run.h"
#include "terminal_screen.h"

namespace corvanectl::testing {
namespace {

using ::testing::HasSubstr;
using testing_support::sharedCluster;

// Ten requests after the version: two seconds of answer waits.
constexpr const char* kLongProfile = R"({"id_formats": ["A"], "ic_formats": ["MFD"],
                                        "ic7_formats": ["14H17D_Reverse"], "prefix": true, "mode": "lf"})";

class StationLedgerTest : public CorvanectlTest {
protected:
    void SetUp() override
    {
        CorvanectlTest::SetUp();
        if (IsSkipped()) return;
        if (!sharedCluster().started()) GTEST_SKIP() << "PostgreSQL: " << sharedCluster().why();
        locator_ = sharedCluster().locator(sharedCluster().newDatabase());
    }
    void TearDown() override
    {
        // The cluster serves the rest of the program's tests.
        if (sharedCluster().started()) sharedCluster().startServer();
    }

    std::vector<const char*> options(std::vector<const char*> more = {})
    {
        std::vector<const char*> all{"--ledger", locator_.c_str(), "--station", "line-1"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    std::vector<ledger::Row> rows()
    {
        auto opened = ledger::Ledger::open(locator_, ledger::Access::Read);
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        if (!opened) return {};
        auto held = opened.value()->rows({});
        return held ? held.value() : std::vector<ledger::Row>{};
    }

    // Plugs a reader in and waits until it has had `requests` requests.
    [[nodiscard]] bool plug(const std::string& serial, size_t requests)
    {
        sim::VirtualReader& plugged = attach({}, serial);
        bench_.announce(numbers_.back());
        return waitFor([&] { return plugged.requests().size() >= requests; });
    }

    std::string locator_;
};

// Restarted while the station waits: the next reader finds the connection
// gone, the station says it connects again, and the reader is configured
// with its row, as is the one before.
TEST_F(StationLedgerTest, StationGoesOnAfterItsServerRestartsWhileItWaits)
{
    Station station(R"({"mode": "lf"})", false, options());
    station.start();
    ASSERT_TRUE(plug("BEFORE", 3));  // the version, the mode set and read back
    ASSERT_TRUE(sharedCluster().restart());
    ASSERT_TRUE(plug("AFTER", 3));
    EXPECT_EQ(station.stop(), 0) << station.errors();
    EXPECT_THAT(station.output(), HasSubstr(kStamp + "/dev/hidraw1 (serial AFTER): configured and verified\n"));
    EXPECT_THAT(station.errors(), HasSubstr(kStamp + "corvanectl: ledger: "));
    EXPECT_THAT(station.errors(), HasSubstr("the connection was lost ("));
    EXPECT_THAT(station.errors(), HasSubstr("administrator command"));
    EXPECT_THAT(station.errors(), HasSubstr("connecting again, for up to 60 s\n"));
    EXPECT_THAT(station.errors(), HasSubstr(": connected again\n"));
    // The server's reason spans lines; the station's log keeps one line
    // per notice, each stamped.
    std::istringstream lines(station.errors());
    for (std::string line; std::getline(lines, line);) EXPECT_THAT(line, ::testing::StartsWith(kStamp));
    const auto held = rows();
    ASSERT_EQ(held.size(), 2u);
    for (const ledger::Row& row : held) EXPECT_EQ(row.completion.outcome, ledger::Outcome::Configured);
}

// Restarted while a reader is in hand, its row started: the row is
// completed on the new connection once the reader's work is done.
TEST_F(StationLedgerTest, ARowOpenAcrossARestartIsCompleted)
{
    Station station(kLongProfile, false, options());
    station.start();
    ASSERT_TRUE(plug("IN-HAND", 1));  // its row is started before its first request
    ASSERT_TRUE(sharedCluster().restart());
    ASSERT_TRUE(waitFor([&] { return reader(0).requests().size() >= 11; }));
    EXPECT_EQ(station.stop(), 0) << station.errors();
    EXPECT_THAT(station.output(), HasSubstr("(serial IN-HAND): configured and verified\n"));
    EXPECT_THAT(station.errors(), HasSubstr(": connected again\n"));
    const auto held = rows();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].completion.outcome, ledger::Outcome::Configured);
    EXPECT_EQ(held[0].completion.firmware, "VR-1.0.0");
}

// A server still down once --reconnect-wait has passed: the reader that
// arrived is left untouched and named, and the station stops by itself
// with status 5.
TEST_F(StationLedgerTest, StationStopsWhenItsServerStaysDown)
{
    Station station(R"({"mode": "lf"})", false, options({"--reconnect-wait", "0.2"}));
    station.start();
    ASSERT_TRUE(sharedCluster().stopServer());
    sim::VirtualReader& untouched = attach({}, "UNTOUCHED");
    bench_.announce(numbers_.back());
    EXPECT_TRUE(waitFor([&] { return station.ended(); })) << "the station went on without its ledger";
    EXPECT_EQ(station.stop(), 5);
    EXPECT_THAT(station.output(), HasSubstr(kStamp + "/dev/hidraw0 (serial UNTOUCHED): failed: /dev/hidraw0: not "
                                                     "configured: the ledger stopped taking rows: "));
    EXPECT_THAT(station.output(), HasSubstr("could not be made again within 0.2 s"));
    EXPECT_THAT(station.errors(), HasSubstr("connecting again, for up to 0.2 s\n"));
    EXPECT_THAT(station.errors(), HasSubstr("the ledger stopped taking rows; the station stops"));
    EXPECT_TRUE(untouched.requests().empty());
}

// --all on a terminal, the server restarted while the readers are in hand:
// the ledger's lines on standard error, which shares the terminal, come
// above the live display, which stays whole and ends in place.
TEST_F(StationLedgerTest, AllOnATerminalSaysTheReconnectionAboveItsLiveLines)
{
    attach({}, "FIRST");
    attach({}, "SECOND");
    // At the first reader's first request, its row started: the rows are
    // completed on a connection the server has ended.
    reader(0).setRequestHook([](size_t count) {
        if (count == 1) {
            EXPECT_TRUE(sharedCluster().restart());
        }
    });
    std::istringstream in(R"({"mode": "lf"})");
    std::ostringstream terminal;  // standard output and error on one terminal
    Streams streams{in, terminal, terminal};
    streams.terminal = Streams::Terminal{1000, 24};
    std::vector<const char*> argv{"corvanectl", "--all", "apply", "-"};
    for (const char* option : options()) argv.push_back(option);
    const int status = corvanectl::run(int(argv.size()), argv.data(), streams);
    reader(0).setRequestHook({});
    EXPECT_EQ(status, 0) << terminal.str();
    TerminalScreen screen(1000);  // wide enough for the notice unwrapped
    screen.write(terminal.str());
    EXPECT_THAT(screen.lines(),
                ::testing::ElementsAre(HasSubstr("the connection was lost ("), HasSubstr(": connected again"),
                                       "/dev/hidraw0 (serial FIRST): configured and verified",
                                       "/dev/hidraw1 (serial SECOND): configured and verified",
                                       "2 of 2 readers done", ""));
}

}  // namespace
}  // namespace corvanectl::testing
