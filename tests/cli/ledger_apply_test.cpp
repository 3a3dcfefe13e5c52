// apply with --ledger on virtual readers: rows around each reader, --once,
// asset numbers, and ledgers that cannot be used or fail midway.
#include <sqlite3.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "corvanectl_fixture.h"
#include "ledger.h"
#include "ledger_backends.h"
#include "sqlite_disk.h"

namespace corvanectl::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kProfile = R"({"mode": "hf", "prefix": true})";

// Runs a command line on streams of the test's own (a stop descriptor, a
// standard error read while it runs); the exit status.
int runOn(Streams& streams, std::vector<std::string> args)
{
    args.insert(args.begin(), "corvanectl");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return corvanectl::run(int(argv.size()), argv.data(), streams);
}

class LedgerApplyTest : public CorvanectlTest {
protected:
    void SetUp() override
    {
        CorvanectlTest::SetUp();
        profile_ = folder_.path() + "/line.json";
        std::ofstream(profile_) << kProfile;
        ledger_ = folder_.path() + "/ledger.sqlite";
    }

    Ran apply(std::vector<std::string> extra)
    {
        std::vector<std::string> args{"apply", profile_, "--ledger", ledger_, "--station", "line-1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return corvanectl(args);
    }

    std::vector<ledger::Row> rows(const std::string& locator = "")
    {
        auto opened = ledger::Ledger::open(locator.empty() ? ledger_ : locator, ledger::Access::Read);
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        if (!opened) return {};
        auto held = opened.value()->rows({});
        return held ? held.value() : std::vector<ledger::Row>{};
    }

    void sqlite(const char* sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open(ledger_.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    testing_support::TemporaryFolder folder_;
    std::string profile_;
    std::string ledger_;
};

// Sixteen readers at once, one pulled out midway: a row each, the pulled
// one failed with its reason and status, the others configured with what
// was read back.
TEST_F(LedgerApplyTest, AllSixteenReadersGetARowAndThePulledOneFails)
{
    attachMany(16);
    unplugAfterFirstRequest(5);
    const Ran ran = apply({"--all"});
    EXPECT_EQ(ran.status, 5) << ran;

    const auto held = rows();
    ASSERT_EQ(held.size(), 16u) << ran;
    std::set<std::string> serials;
    for (const ledger::Row& row : held) {
        SCOPED_TRACE(row.attempt.serial + ": " + row.completion.error);
        serials.insert(row.attempt.serial);
        EXPECT_EQ(row.station, "line-1");
        EXPECT_EQ(row.attempt.profileName, profile_);
        EXPECT_EQ(row.attempt.profileSha256.size(), 64u);
        EXPECT_FALSE(row.attempt.usbPath.empty());
        EXPECT_FALSE(row.finishedAt.empty());
        if (row.attempt.serial == "SN6") {
            EXPECT_EQ(row.completion.outcome, ledger::Outcome::Failed);
            EXPECT_EQ(row.completion.exitStatus, 5);
            EXPECT_EQ(row.completion.problem, "transfer_failed");
            EXPECT_FALSE(row.completion.error.empty());
        } else {
            EXPECT_EQ(row.completion.problem, "");
            EXPECT_EQ(row.completion.outcome, ledger::Outcome::Configured);
            EXPECT_EQ(row.completion.firmware, "VR-1.0.0");
            EXPECT_EQ(nlohmann::json::parse(row.completion.settings),
                      nlohmann::json::parse(R"({"mode": "hf", "prefix": true})"));
        }
    }
    EXPECT_EQ(serials.size(), 16u);
}

// --once leaves a reader the ledger holds as configured with this profile,
// and nothing is sent to it; another profile configures it again.
TEST_F(LedgerApplyTest, OnceLeavesProvisionedReadersAlone)
{
    attachMany(2);
    ASSERT_EQ(apply({"--all", "--once"}).status, 0);
    const size_t requestsBefore = reader(0).requests().size();

    const Ran again = apply({"--all", "--once"});
    EXPECT_EQ(again.status, 0) << again;
    EXPECT_THAT(again.out, HasSubstr("already provisioned"));
    EXPECT_EQ(reader(0).requests().size(), requestsBefore);

    std::ofstream(profile_) << R"({"mode": "dual"})";
    const Ran changed = apply({"--all", "--once"});
    EXPECT_EQ(changed.status, 0) << changed;
    EXPECT_THAT(changed.out, Not(HasSubstr("already provisioned")));

    std::vector<std::string> outcomes;
    for (const ledger::Row& row : rows()) outcomes.push_back(ledger::nameOf(row.completion.outcome));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"configured", "configured", "already provisioned",
                                                  "already provisioned", "configured", "configured"}));
}

// --once goes by what the reader holds: configured with A, then with B,
// it holds B, and `apply A --once` configures it (it said "already
// provisioned" and left B in the reader).
TEST_F(LedgerApplyTest, OnceConfiguresAReaderWhoseLatestProfileIsAnother)
{
    const sim::VirtualReader& attached = attach({}, "SN1");
    const std::string other = folder_.path() + "/other.json";
    std::ofstream(other) << R"({"mode": "dual", "prefix": false})";
    ASSERT_EQ(apply({}).status, 0);
    const sim::ReaderSettings holdingA = attached.settings();
    ASSERT_EQ(corvanectl({"apply", other, "--ledger", ledger_, "--station", "line-1"}).status, 0);
    ASSERT_NE(attached.settings().mode, holdingA.mode);

    const Ran again = apply({"--once"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "configured and verified\n");
    EXPECT_EQ(attached.settings().mode, holdingA.mode);
    EXPECT_EQ(attached.settings().enter, holdingA.enter);
    EXPECT_EQ(apply({"--once"}).out, "already provisioned\n");
}

// A reader without a serial cannot be told from another, so --once cannot
// know whether it was configured before: it is configured, and its line
// and its JSON say why (it was configured again without a word).
TEST_F(LedgerApplyTest, OnceSaysAReaderWithoutASerialCannotBeRecognised)
{
    attach({}, "SN1");
    sim::VirtualReader& anonymous = attach({}, "");
    ASSERT_EQ(apply({"--all", "--once"}).status, 0);
    const size_t requestsBefore = anonymous.requests().size();

    const Ran again = apply({"--all", "--once"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("/dev/hidraw0 (serial SN1): already provisioned\n"));
    EXPECT_THAT(again.out, HasSubstr("/dev/hidraw1: configured and verified; it has no serial, so --once "
                                     "cannot tell whether it was configured before\n"));
    EXPECT_GT(anonymous.requests().size(), requestsBefore);
    const Ran json = apply({"--json", "--reader", "2", "--once"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.json()["recognised"], false);
    EXPECT_EQ(json.json()["configured"], true);
    const Ran known = apply({"--json", "--reader", "1"});
    EXPECT_FALSE(known.json().contains("recognised"));
}

// Each reader's data block holds the number its row holds; none repeats.
TEST_F(LedgerApplyTest, AssetNumbersAreWrittenIntoTheBlockAndTheRow)
{
    attachMany(3);
    const Ran ran = apply({"--all", "--asset-number", "1000"});
    ASSERT_EQ(ran.status, 0) << ran;
    std::set<int64_t> numbers;
    for (const ledger::Row& row : rows()) {
        ASSERT_TRUE(row.assetNumber);
        numbers.insert(*row.assetNumber);
        const size_t i = size_t(std::stoi(row.attempt.serial.substr(2)) - 1);
        const auto block = reader(i).settings().block;
        EXPECT_EQ(std::string(block.begin(), block.end()),
                  std::string(20 - std::to_string(*row.assetNumber).size(), '0') + std::to_string(*row.assetNumber));
    }
    EXPECT_EQ(numbers, (std::set<int64_t>{1000, 1001, 1002}));
}

// A row holds an asset number only once the reader holds it. Stopped by
// Ctrl-C or SIGTERM before the data block is written, the reader's row is
// "interrupted" without a number and its message lists the data block as
// not written, whether the stop came before the first setting or after the
// last.
TEST_F(LedgerApplyTest, AStopBeforeTheDataBlockLeavesNoAssetNumberInTheRow)
{
    const struct {
        const char* name;
        bool beforeAnySetting;  // else once the mode, the last setting, is in the reader
        const char* message;
    } cases[] = {
        {"before any setting", true, "stopped; nothing written; the prefix, the mode, the data block not written"},
        {"after the last setting", false,
         "stopped; the prefix, the mode written and read back; the data block not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ledger_ = folder_.path() + "/" + c.name + ".sqlite";
        sim::VirtualReader& attached = attach({}, "SN-STOP");
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        const char byte = 1;
        if (c.beforeAnySetting) {
            ASSERT_EQ(::write(stop[1], &byte, 1), 1);
        }
        // The mode is answered 0.2 s after it is taken: the stop is there
        // long before the next check, which comes after its read-back.
        std::jthread signaller([&](std::stop_token done) {
            while (!c.beforeAnySetting && !done.stop_requested() &&
                   attached.settings().mode != uint8_t(reader::Mode::Hf))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!c.beforeAnySetting && !done.stop_requested()) {
                EXPECT_EQ(::write(stop[1], &byte, 1), 1);
            }
        });
        std::istringstream in;
        std::ostringstream out, err;
        Streams streams{in, out, err, stop[0]};
        const int status = runOn(streams, {"apply", profile_, "--ledger", ledger_, "--asset-number", "1000"});
        signaller.request_stop();
        signaller.join();
        ::close(stop[0]);
        ::close(stop[1]);

        EXPECT_EQ(status, 130);
        EXPECT_THAT(err.str(), ::testing::EndsWith(std::string(c.message) + "\n"));
        EXPECT_EQ(attached.settings().block, std::vector<uint8_t>(20, 0));
        const auto held = rows();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].completion.outcome, ledger::Outcome::Interrupted);
        EXPECT_EQ(held[0].assetNumber, std::nullopt);
        bench_.unplug(numbers_.back());
    }
}

// When every asset number is handed out, no reader is touched and no row
// is written: a "started" row left behind was named "interrupted:
// configuration unknown" at the next start, for a reader never touched.
TEST_F(LedgerApplyTest, ExhaustedAssetNumbersWriteNoRowAndSaySo)
{
    const sim::VirtualReader& attached = attach({}, "SN1");
    ASSERT_TRUE(ledger::Ledger::open(ledger_, ledger::Access::Write));
    sqlite("UPDATE asset_counter SET next_number = 9223372036854775807");
    const Ran ran = apply({"--asset-number", "1"});
    EXPECT_EQ(ran.status, 5);
    EXPECT_THAT(ran.err, HasSubstr("/dev/hidraw0: not configured, no row written: " + ledger_ +
                                   ": every asset number up to 9223372036854775806 has been handed out"));
    EXPECT_TRUE(attached.requests().empty());
    EXPECT_TRUE(rows().empty());
    EXPECT_THAT(apply({}).err, Not(HasSubstr("interrupted")));
}

// A reader numbered before and numbered again (no --once) gets a new
// number; its line says which number it had, from the ledger.
TEST_F(LedgerApplyTest, ANewAssetNumberNamesTheOneTheReaderHad)
{
    attachMany(2);
    const Ran first = apply({"--reader", "SN1", "--asset-number", "1000"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "configured and verified, asset number 1000\n");

    const Ran again = apply({"--json", "--all", "--asset-number", "1000"});
    ASSERT_EQ(again.status, 0) << again.err;
    int64_t second = -1;
    for (const nlohmann::json& outcome : again.json()) {
        SCOPED_TRACE(outcome.dump());
        if (outcome["serial"] == "SN1") {
            EXPECT_EQ(outcome["result"]["replaced_asset_number"], 1000);
        } else {
            EXPECT_FALSE(outcome["result"].contains("replaced_asset_number"));
            second = outcome["result"]["asset_number"];
        }
    }
    const Ran third = apply({"--reader", "SN2", "--asset-number", "1000"});
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(third.out, "configured and verified, asset number 1003, replacing " + std::to_string(second) + "\n");
}

// A reader whose firmware text is no UTF-8 and whose serial holds control
// characters (a misbehaving or hostile reader) is recorded like any other,
// in both databases: bytes that are no UTF-8 replaced as show --json
// replaces them, control characters kept in the data and escaped on the
// terminal. The station does not stop over it.
TEST_F(LedgerApplyTest, WhatAReaderSendsIsRecordedAndShownSafely)
{
    sim::ReaderSettings settings;
    settings.version = "VR\x1B]0;x\x07\xFF\xC3";
    attach(settings, "S\x1B[2J1");
    std::vector<std::string> ledgers{folder_.path() + "/bytes.sqlite"};
    if (testing_support::sharedCluster().started())
        ledgers.push_back(testing_support::sharedCluster().locator(testing_support::sharedCluster().newDatabase()));
    for (const std::string& locator : ledgers) {
        SCOPED_TRACE(locator);
        ledger_ = locator;
        const Ran ran = apply({});
        EXPECT_EQ(ran.status, 0) << ran.err;
        const auto held = rows(locator);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].completion.outcome, ledger::Outcome::Configured);
        EXPECT_EQ(held[0].completion.firmware, "VR\x1B]0;x\x07\uFFFD\uFFFD");
        const Ran exported = corvanectl({"ledger", "export", "--json", "--ledger", locator});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.json()[0]["firmware"], "VR\x1B]0;x\x07\uFFFD\uFFFD");
        EXPECT_EQ(exported.json()[0]["serial"], "S\x1B[2J1");
        const Ran listed = corvanectl({"ledger", "list", "--ledger", locator});
        EXPECT_THAT(listed.out, HasSubstr("serial S\\x1B[2J1 "));
        EXPECT_THAT(listed.out, Not(HasSubstr("\x1B")));
    }
}

// A ledger that cannot be used stops apply with exit 1 before any request
// reaches a reader; a password never shows, not even with -v.
TEST_F(LedgerApplyTest, BadLedgerStopsBeforeAnyReaderIsTouched)
{
    attach({}, "SN1");
    std::ofstream(folder_.path() + "/notes.txt") << "plain text, no database at all, long enough for a header\n";
    const std::string newer = folder_.path() + "/newer.sqlite";
    ASSERT_TRUE(ledger::Ledger::open(newer, ledger::Access::Write));
    ledger_ = newer;
    sqlite("UPDATE ledger_schema SET version = 99");
    testing_support::TemporaryFolder nowhere;
    const struct {
        const char* name;
        std::string locator;
        const char* reason;
    } cases[] = {
        {"folder missing", folder_.path() + "/missing/ledger.sqlite", "cannot be created"},
        {"not a ledger", folder_.path() + "/notes.txt", "not a ledger"},
        {"newer schema", newer, "newer than this program knows"},
        {"no server", "postgresql://station:hunter22@/ledger?host=" + nowhere.path(), "cannot connect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran ran = corvanectl({"-v", "apply", profile_, "--ledger", c.locator});
        EXPECT_EQ(ran.status, 1);
        EXPECT_THAT(ran.err, HasSubstr(c.reason));
        EXPECT_THAT(ran.err + ran.out, Not(HasSubstr("hunter22")));
        EXPECT_TRUE(reader(0).requests().empty());
    }
    // A first asset number the ledger's counter cannot go past.
    ledger_ = folder_.path() + "/numbers.sqlite";
    const Ran ran = apply({"--asset-number", "9223372036854775807"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_THAT(ran.err, HasSubstr("--asset-number"));
    EXPECT_TRUE(reader(0).requests().empty());
}

// An empty or blank value names nothing: `--ledger "$LEDGER"` with the
// variable unset configured the reader and recorded no row. Each option
// that names something refuses it as bad input, before any reader or
// ledger is touched, and says which option it was.
TEST_F(LedgerApplyTest, EmptyOrBlankNamesAreBadInput)
{
    attachMany(2);
    ASSERT_TRUE(ledger::Ledger::open(ledger_, ledger::Access::Write));
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"apply, empty ledger", {"--reader", "1", "apply", profile_, "--ledger", ""}, "--ledger: an empty text names no ledger"},
        {"apply --all, blank ledger", {"--all", "apply", profile_, "--ledger", " "},
         "--ledger: a blank text names no ledger"},
        {"asset numbers, empty ledger", {"--reader", "SN1", "apply", profile_, "--ledger", "", "--asset-number", "1"},
         "--ledger: an empty text names no ledger"},
        {"empty station", {"--reader", "2", "apply", profile_, "--ledger", ledger_, "--station", ""},
         "--station: an empty text names no station"},
        {"blank station", {"--all", "apply", profile_, "--ledger", ledger_, "--station", "\t "},
         "--station: a blank text names no station"},
        {"empty profile file", {"apply", "", "--ledger", ledger_}, "apply: an empty text names no profile"},
        {"blank reader", {"--reader", " ", "apply", profile_}, "--reader: a blank text names no reader"},
        {"list, empty ledger", {"ledger", "list", "--ledger", ""}, "--ledger: an empty text names no ledger"},
        {"list, empty station", {"ledger", "list", "--ledger", ledger_, "--station", ""},
         "--station: an empty text names no station"},
        {"list, empty serial", {"ledger", "list", "--ledger", ledger_, "--serial", ""},
         "--serial: an empty text names no serial"},
        {"export, blank outcome", {"ledger", "export", "--json", "--ledger", ledger_, "--outcome", " "},
         "--outcome: a blank text names no outcome"},
        {"list, empty since", {"ledger", "list", "--ledger", ledger_, "--since", ""},
         "--since: an empty text names no time"},
        {"show, blank serial", {"ledger", "show", " ", "--ledger", ledger_}, "ledger show: give the reader's serial"},
        {"scan, empty layout", {"scan", "--layout", ""}, "--layout: an empty text names no keyboard layout"},
        {"scan, blank variant", {"scan", "--layout", "us", "--variant", " "},
         "--variant: a blank text names no layout variant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran ran = corvanectl(c.args);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, std::string("corvanectl: ") + c.message + "\n");
    }
    EXPECT_TRUE(reader(0).requests().empty());
    EXPECT_TRUE(reader(1).requests().empty());
    EXPECT_TRUE(rows().empty());
}

// A ledger that stops taking rows (a trigger stands in for a full disk)
// stops apply with exit 5: before the row, the reader is left untouched;
// after the configuration, the reader in hand is named.
TEST_F(LedgerApplyTest, LedgerFailingMidwayStopsWithExit5)
{
    const struct {
        const char* name;
        const char* trigger;
        bool touched;
        const char* said;
    } cases[] = {
        {"row cannot be started", "BEFORE INSERT ON provisioning", false, "not configured"},
        {"row cannot be completed", "BEFORE UPDATE OF outcome ON provisioning", true, "configured, but its row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ledger_ = folder_.path() + "/" + c.name + ".sqlite";
        ASSERT_TRUE(ledger::Ledger::open(ledger_, ledger::Access::Write));
        sqlite((std::string("CREATE TRIGGER full ") + c.trigger +
                " BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END")
                   .c_str());
        sim::VirtualReader& attached = attach({}, std::string("SN-") + c.name);
        const Ran ran = apply({"--reader", std::string("SN-") + c.name});
        EXPECT_EQ(ran.status, 5);
        EXPECT_THAT(ran.err, HasSubstr(c.said));
        EXPECT_THAT(ran.err, HasSubstr("disk is full"));
        EXPECT_EQ(!attached.requests().empty(), c.touched);
    }
}

// A disk that fills up: SQLite's bare "database or disk is full" or "disk
// I/O error" comes with the free space of the ledger's folder, so the
// technician knows whether the disk is full.
TEST_F(LedgerApplyTest, ADiskFaultSaysHowMuchSpaceTheLedgersFolderHas)
{
    const struct {
        int code;
        const char* said;
    } cases[] = {{SQLITE_FULL, "database or disk is full"}, {SQLITE_IOERR_WRITE, "disk I/O error"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ledger_ = folder_.path() + "/" + std::to_string(c.code) + ".sqlite";
        ASSERT_TRUE(ledger::Ledger::open(ledger_, ledger::Access::Write));
        const sim::VirtualReader& attached = attach({}, "SN-" + std::to_string(c.code));
        testing_support::failSqliteWrites(c.code);
        const Ran ran = apply({"--reader", "SN-" + std::to_string(c.code)});
        testing_support::failSqliteWrites(SQLITE_OK);
        EXPECT_EQ(ran.status, 5);
        EXPECT_THAT(ran.err, ::testing::ContainsRegex(std::string(c.said) +
                                                      " \\(([0-9.]+ (bytes|KiB|MiB|GiB|TiB)) free in " +
                                                      folder_.path() + "\\)"));
        EXPECT_TRUE(attached.requests().empty());
        bench_.unplug(numbers_.back());
    }
}

// What the command writes, readable by the test while it runs.
class SharedText : public std::stringbuf {
public:
    std::string text()
    {
        std::lock_guard lock(mutex_);
        return str();
    }

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        std::lock_guard lock(mutex_);
        return std::stringbuf::xsputn(bytes, count);
    }
    int_type overflow(int_type c) override
    {
        std::lock_guard lock(mutex_);
        return std::stringbuf::overflow(c);
    }

private:
    std::recursive_mutex mutex_;  // xsputn may call overflow
};

// Another program holds the SQLite ledger locked: apply says at once that
// it waits for it (it seemed to hang), and how long it waited once it
// goes on.
TEST_F(LedgerApplyTest, ALockedLedgerIsToldAtOnceAndTheWaitAfter)
{
    const sim::VirtualReader& attached = attach({}, "SN1");
    ASSERT_TRUE(ledger::Ledger::open(ledger_, ledger::Access::Write));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(ledger_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    SharedText errText;
    std::istringstream in;
    std::ostringstream out;
    std::ostream err(&errText);
    Streams streams{in, out, err};
    int status = -1;
    std::thread applying([&] { status = runOn(streams, {"apply", profile_, "--ledger", ledger_}); });
    const std::string waiting =
        "corvanectl: " + ledger_ + ": another program is writing to the ledger; waiting for it (up to 10 s)\n";
    for (int i = 0; i < 9000 && errText.text().find(waiting) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(errText.text(), waiting);
    EXPECT_TRUE(attached.requests().empty());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    applying.join();
    EXPECT_EQ(status, 0) << errText.text();
    EXPECT_THAT(errText.text(), ::testing::MatchesRegex(".*\ncorvanectl: " + ledger_ +
                                                         ": waited [0-9]+\\.[0-9] s for the other program\n"));
}

// The station records each reader as it arrives, and stops by itself with
// status 5, naming the reader in hand, once the ledger stops taking rows.
TEST_F(LedgerApplyTest, StationStopsWhenTheLedgerStopsTakingRows)
{
    ASSERT_TRUE(ledger::Ledger::open(ledger_, ledger::Access::Write));
    sqlite("CREATE TRIGGER full BEFORE UPDATE OF outcome ON provisioning WHEN OLD.serial = 'SECOND' "
           "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END");
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    std::istringstream in;
    std::ostringstream out, err;
    std::atomic<bool> listening{false}, ended{false};
    Streams streams{in, out, err, stop[0], [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                    &listening};
    int status = -1;
    std::thread station([&] {
        const std::vector<std::string> args{"corvanectl", "apply", profile_, "--watch", "--ledger", ledger_,
                                            "--station", "line-1"};
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        status = corvanectl::run(int(argv.size()), argv.data(), streams);
        ended = true;
    });
    const auto waitFor = [](const std::atomic<bool>& flag) {
        for (int i = 0; i < 30000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return flag.load();
    };
    ASSERT_TRUE(waitFor(listening));
    attach({}, "FIRST");
    bench_.announce(numbers_[0]);
    attach({}, "SECOND");
    bench_.announce(numbers_[1]);
    const bool stoppedByItself = waitFor(ended);
    if (!stoppedByItself) {
        EXPECT_EQ(::write(stop[1], "x", 1), 1);
    }
    station.join();
    ::close(stop[0]);
    ::close(stop[1]);
    EXPECT_TRUE(stoppedByItself) << "the station went on without its ledger";
    EXPECT_EQ(status, 5);
    EXPECT_THAT(out.str(), HasSubstr("(serial SECOND): failed:"));
    EXPECT_THAT(out.str(), HasSubstr("its row stays \"started\""));
    EXPECT_THAT(err.str(), HasSubstr("the ledger stopped taking rows; the station stops"));
    // The two arrive together and are configured side by side: their rows
    // may be started in either order.
    const auto held = rows();
    ASSERT_EQ(held.size(), 2u);
    for (const auto& row : held)
        EXPECT_EQ(row.completion.outcome,
                  row.attempt.serial == "SECOND" ? ledger::Outcome::Started : ledger::Outcome::Configured)
            << row.attempt.serial;
}

// A station that died leaves "started" rows; its next start names them.
TEST_F(LedgerApplyTest, NextStartReportsWhatADeadStationLeft)
{
    attach({}, "SN1");
    {
        auto opened = ledger::Ledger::open(ledger_, ledger::Access::Write);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(opened.value()->start("line-1", {"SN-LEFT", "3-1", "line.json", "aa"}));
        ASSERT_TRUE(opened.value()->start("line-2", {"SN-OTHER", "3-2", "line.json", "aa"}));
    }
    const Ran ran = apply({});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_THAT(ran.err, HasSubstr("SN-LEFT"));
    EXPECT_THAT(ran.err, HasSubstr("interrupted"));
    EXPECT_THAT(ran.err, Not(HasSubstr("SN-OTHER")));
    EXPECT_THAT(apply({}).err, Not(HasSubstr("SN-LEFT")));
}

// Two stations on one PC, both under the default name (the host name):
// the second marked the first one's reader in hand "interrupted". It is
// refused at its start, before any reader or row is touched; once the
// first is gone, the name is free and what it left is reported.
TEST_F(LedgerApplyTest, ASecondStationOfTheSameNameIsRefusedAtItsStart)
{
    const sim::VirtualReader& attached = attach({}, "SN1");
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    auto running = ledger::Ledger::open(ledger_, ledger::Access::Write);
    ASSERT_TRUE(running);
    ASSERT_FALSE(running.value()->claimStation(host));
    ASSERT_TRUE(running.value()->start(host, {"SN-IN-HAND", "3-1", "line.json", "aa"}));

    for (const std::vector<std::string>& station : {std::vector<std::string>{},
                                                     std::vector<std::string>{"--station", host}}) {
        std::vector<std::string> args{"apply", profile_, "--ledger", ledger_};
        args.insert(args.end(), station.begin(), station.end());
        const Ran ran = corvanectl(args);
        EXPECT_EQ(ran.status, 1);
        EXPECT_THAT(ran.err, HasSubstr("corvanectl: --station: " + ledger_ + ": station " + host +
                                       " is already running on this ledger"));
        EXPECT_THAT(ran.err, HasSubstr("give each station on one ledger a name of its own with --station\n"));
    }
    EXPECT_TRUE(attached.requests().empty());
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].completion.outcome, ledger::Outcome::Started);

    running.value().reset();
    const Ran after = corvanectl({"apply", profile_, "--ledger", ledger_});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_THAT(after.err, HasSubstr("SN-IN-HAND"));
}

// ledger list, show and export after a run with one failure.
TEST_F(LedgerApplyTest, RowsAreListedShownAndExported)
{
    attachMany(2);
    reader(1).setFault(sim::ReaderFault::ReadFails);
    apply({"--all"});
    const auto base = std::vector<std::string>{"ledger"};
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } cases[] = {
        {"list", {"list"}, {"SN1", "SN2", "configured", "failed"}, {}},
        {"list by outcome", {"list", "--outcome", "failed"}, {"SN2"}, {"SN1"}},
        {"list by station", {"list", "--station", "line-9"}, {"No rows."}, {"SN1"}},
        {"list since", {"list", "--since", "2000-01-01"}, {"SN1", "SN2"}, {}},
        {"show", {"show", "SN1"}, {"SN1", "configured"}, {"SN2"}},
        {"csv", {"export", "--csv"}, {"id,station,started_at", "\r\n", ",SN2,"}, {}},
        {"json", {"export", "--json"}, {"\"serial\": \"SN1\"", "\"outcome\": \"failed\""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"ledger"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--ledger", ledger_});
        const Ran ran = corvanectl(args);
        EXPECT_EQ(ran.status, 0) << ran.err;
        for (const std::string& text : c.shown) EXPECT_THAT(ran.out, HasSubstr(text));
        for (const std::string& text : c.hidden) EXPECT_THAT(ran.out, Not(HasSubstr(text)));
    }
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* reason;
    } refused[] = {
        {"unknown outcome", {"ledger", "list", "--ledger", ledger_, "--outcome", "done"}, "none of"},
        {"since no time", {"ledger", "list", "--ledger", ledger_, "--since", "yesterday"}, "no UTC date"},
        {"no ledger there", {"ledger", "list", "--ledger", folder_.path() + "/absent.sqlite"}, "no ledger there"},
        {"export in no form", {"ledger", "export", "--ledger", ledger_}, "give --csv or --json"},
        {"export in two forms", {"ledger", "export", "--csv", "--json", "--ledger", ledger_}, "excludes"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Ran ran = corvanectl(c.args);
        EXPECT_EQ(ran.status, 1);
        EXPECT_THAT(ran.err, HasSubstr(c.reason));
    }
}

// Rows written at known times, by a clock of the test's own.
class LedgerQueryTest : public LedgerApplyTest {
protected:
    void write(const std::vector<std::pair<std::chrono::minutes, ledger::Attempt>>& rows,
               const std::string& station = "line-1", const std::string& error = "")
    {
        testing_support::FakeClock clock;  // 2026-03-01T08:00:00Z
        const auto start = clock.now;
        auto opened = ledger::Ledger::open(ledger_, ledger::Access::Write, clock.function());
        ASSERT_TRUE(opened) << opened.error().message;
        for (const auto& [after, attempt] : rows) {
            clock.now = start + after;
            ASSERT_FALSE(opened.value()->recordSkipped(station, attempt, {ledger::Outcome::Failed, "", "", error, 4}));
        }
    }
};

// A serial is whatever the reader's USB descriptor says: `ledger list` and
// `ledger show` print it for a terminal, so it cannot move the cursor or
// retitle the window, and each row stays one line. (A byte that is no
// UTF-8 is held as U+FFFD, which a terminal shows as such.)
TEST_F(LedgerQueryTest, ListShowsHostileTextsEscaped)
{
    const std::string serial = "\x1b]0;owned\x07SN\xff";
    write({{std::chrono::minutes(0), {serial, "1-1\x1b[2J", "line.json", "aa"}}}, "line\x1b[31m", "first\nsecond");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ledger", "list", "--ledger", ledger_},
          std::vector<std::string>{"ledger", "show", serial, "--ledger", ledger_}}) {
        SCOPED_TRACE(args[1]);
        const Ran ran = corvanectl(args);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.out.find_first_of("\x1b\x07\xff"), std::string::npos) << ran.out;
        EXPECT_THAT(ran.out, HasSubstr("\\x1B]0;owned\\x07SN\uFFFD  "));
        EXPECT_THAT(ran.out, HasSubstr("line\\x1B[31m"));
        EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1) << ran.out;
    }
}

// An empty serial is no reader's history: `ledger show ""` listed every row.
TEST_F(LedgerQueryTest, ShowWithoutASerialIsRefused)
{
    write({{std::chrono::minutes(0), {"SN1", "1-1", "line.json", "aa"}}});
    const Ran ran = corvanectl({"ledger", "show", "", "--ledger", ledger_});
    EXPECT_EQ(ran.status, 1);
    EXPECT_THAT(ran.out, Not(HasSubstr("SN1")));
    EXPECT_THAT(ran.err, HasSubstr("serial"));
}

// --since takes a UTC date or time, with or without its Z, and compares
// it as a time: a Z must not drop the rows of the minute it names.
TEST_F(LedgerQueryTest, SinceSelectsByTimeAndRefusesWhatIsNoTime)
{
    using std::chrono::minutes;
    write({{minutes(0), {"AT-0800", "1-1", "line.json", "aa"}},
           {minutes(90), {"AT-0930", "1-1", "line.json", "aa"}},
           {minutes(24 * 60), {"NEXT-DAY", "1-1", "line.json", "aa"}}});
    const struct {
        const char* since;
        size_t rows;
    } cases[] = {
        {"2026-03-01", 3},
        {"2026-03-01T08:00", 3},
        {"2026-03-01T08:00Z", 3},
        {"2026-03-01T08:00:00.000Z", 3},
        {"2026-03-01T09Z", 2},
        {"2026-03-01T09:30:00.001Z", 1},
        {"2026-03-02", 1},
        {"2026-03-03", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since);
        const Ran ran = corvanectl({"--json", "ledger", "list", "--ledger", ledger_, "--since", c.since});
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.json().size(), c.rows);
    }
    for (const char* since : {"2026-13-01", "2026-02-30", "2026-03-01T24:00", "2026-03-01T08:60",
                              "2026-03-01T08:00:60", "2026-3-1", "yesterday"}) {
        SCOPED_TRACE(since);
        const Ran ran = corvanectl({"ledger", "list", "--ledger", ledger_, "--since", since});
        EXPECT_EQ(ran.status, 1);
        EXPECT_THAT(ran.err, HasSubstr("no UTC date or time"));
    }
}

// Ctrl-C before the first setting: the reader is left as it was, the
// command ends with 130, and its row says interrupted, not failed.
TEST_F(LedgerApplyTest, StoppedBeforeAnySettingLeavesAnInterruptedRow)
{
    sim::VirtualReader& virtualReader = attach({}, "SN-STOP");
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    const char byte = 1;
    ASSERT_EQ(::write(stop[1], &byte, 1), 1);
    std::vector<std::string> args{"corvanectl", "apply", profile_, "--ledger", ledger_, "--station", "line-1"};
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    Streams streams{in, out, err, stop[0]};
    const int status = corvanectl::run(int(argv.size()), argv.data(), streams);
    ::close(stop[0]);
    ::close(stop[1]);

    EXPECT_EQ(status, 130);
    EXPECT_THAT(err.str(), HasSubstr("stopped; nothing written"));
    EXPECT_EQ(virtualReader.settings().mode, 3);
    const auto held = rows();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].attempt.serial, "SN-STOP");
    EXPECT_EQ(held[0].completion.outcome, ledger::Outcome::Interrupted);
    EXPECT_EQ(held[0].completion.exitStatus, 130);
    EXPECT_EQ(held[0].completion.problem, "interrupted");
}

// ledger list, show and export on both engines: rows written at known times
// by the test's clock, picked by station, serial, outcome and --since (with
// its Z or without), alone and together.
TEST_F(LedgerQueryTest, EachFilterPicksItsRowsOnBothEngines)
{
    std::vector<std::string> ledgers{folder_.path() + "/filters.sqlite"};
    if (testing_support::sharedCluster().started())
        ledgers.push_back(testing_support::sharedCluster().locator(testing_support::sharedCluster().newDatabase()));
    for (const std::string& locator : ledgers) {
        SCOPED_TRACE(locator);
        ledger_ = locator;
        testing_support::FakeClock clock;  // 2026-03-01T08:00:00Z
        auto opened = ledger::Ledger::open(ledger_, ledger::Access::Write, clock.function());
        ASSERT_TRUE(opened) << opened.error().message;
        ledger::Ledger& written = *opened.value();
        const struct {
            const char* station;
            const char* serial;
            std::optional<ledger::Outcome> outcome;  // none: left started
        } rows[] = {
            {"line-1", "SN1", ledger::Outcome::Configured},          // 08:00
            {"line-10", "SN10", ledger::Outcome::Failed},            // 08:01
            {"line-2", "SN2", ledger::Outcome::Interrupted},         // 08:02
            {"line-1", "SN2", ledger::Outcome::AlreadyProvisioned},  // 08:03
            {"line-1", "SN3", std::nullopt},                         // 08:04
        };
        for (const auto& row : rows) {
            const ledger::Attempt attempt{row.serial, "1-1", "line.json", "aa"};
            if (row.outcome)
                ASSERT_FALSE(written.recordSkipped(row.station, attempt, {*row.outcome}));
            else
                ASSERT_TRUE(written.start(row.station, attempt));
            clock.now += std::chrono::minutes(1);
        }
        const struct {
            std::vector<std::string> args;
            std::vector<std::string> serials;
        } cases[] = {
            {{"list"}, {"SN1", "SN10", "SN2", "SN2", "SN3"}},
            {{"list", "--station", "line-1"}, {"SN1", "SN2", "SN3"}},
            {{"list", "--serial", "SN1"}, {"SN1"}},
            {{"list", "--outcome", "configured"}, {"SN1"}},
            {{"list", "--outcome", "failed"}, {"SN10"}},
            {{"list", "--outcome", "interrupted"}, {"SN2"}},
            {{"list", "--outcome", "already provisioned"}, {"SN2"}},
            {{"list", "--outcome", "started"}, {"SN3"}},
            {{"list", "--since", "2026-03-01T08:02"}, {"SN2", "SN2", "SN3"}},
            {{"list", "--since", "2026-03-01T08:02Z"}, {"SN2", "SN2", "SN3"}},
            {{"list", "--since", "2026-03-01T08:02:00.001Z"}, {"SN2", "SN3"}},
            {{"list", "--station", "line-1", "--since", "2026-03-01T08:01", "--outcome", "started"}, {"SN3"}},
            {{"list", "--station", "line-1", "--serial", "SN2"}, {"SN2"}},
            {{"show", "SN2"}, {"SN2", "SN2"}},
            {{"export", "--json", "--station", "line-2"}, {"SN2"}},
            {{"export", "--json", "--serial", "SN10", "--since", "2026-03-01"}, {"SN10"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.args));
            std::vector<std::string> args{"--json", "ledger"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.end(), {"--ledger", ledger_});
            const Ran ran = corvanectl(args);
            ASSERT_EQ(ran.status, 0) << ran.err;
            std::vector<std::string> serials;
            for (const auto& row : ran.json()) serials.push_back(row.at("serial"));
            EXPECT_EQ(serials, c.serials);
        }
    }
}

// What the row of a reader configured with an asset number says, field by
// field, as JSON, as CSV, and in ledger list and show.
TEST_F(LedgerApplyTest, ARowSaysTheSameInEveryForm)
{
    attach({}, "SN1");
    const Ran ran = apply({"--asset-number", "1000"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const Ran exported = corvanectl({"ledger", "export", "--json", "--ledger", ledger_});
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_EQ(exported.json().size(), 1u);
    const nlohmann::json row = exported.json()[0];
    const std::string started = row.at("started_at"), finished = row.at("finished_at");
    const std::regex utcTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    EXPECT_TRUE(std::regex_match(started, utcTime)) << started;
    EXPECT_TRUE(std::regex_match(finished, utcTime)) << finished;
    EXPECT_LE(started, finished);
    const nlohmann::json expected = {
        {"id", 1},
        {"station", "line-1"},
        {"started_at", started},
        {"finished_at", finished},
        {"serial", "SN1"},
        {"usb_path", corvanectl({"--json", "list"}).json()[0].at("usb_path")},
        {"firmware", "VR-1.0.0"},
        {"profile", profile_},
        // SHA-256 of the profile as canonical JSON, {"mode":"hf","prefix":true}.
        {"profile_sha256", "eb5264fe35b623eaf763e0c9b616ad4a32008b20962dc8e60160691f518525eb"},
        {"outcome", "configured"},
        {"settings", {{"mode", "hf"}, {"prefix", true}}},
        {"error", nullptr},
        {"exit_status", 0},
        {"duration_ms", row.at("duration_ms")},
        {"asset_number", 1000},
    };
    EXPECT_EQ(row, expected);
    EXPECT_GE(row.at("duration_ms").get<int64_t>(), 200);  // the firmware request's answer wait at least

    const Ran csv = corvanectl({"ledger", "export", "--csv", "--ledger", ledger_});
    const std::string line = csv.out.substr(csv.out.find("\r\n") + 2);
    EXPECT_EQ(line, "1,line-1," + started + "," + finished + ",SN1," + expected["usb_path"].get<std::string>() +
                        ",VR-1.0.0," + profile_ +
                        ",eb5264fe35b623eaf763e0c9b616ad4a32008b20962dc8e60160691f518525eb,configured,"
                        "\"{\"\"mode\"\":\"\"hf\"\",\"\"prefix\"\":true}\",,0," +
                        std::to_string(row.at("duration_ms").get<int64_t>()) + ",1000\r\n");
    const std::string listed = started + "  line-1  serial SN1  " + profile_ + "  configured  asset 1000\n";
    EXPECT_EQ(corvanectl({"ledger", "list", "--ledger", ledger_}).out, listed);
    EXPECT_EQ(corvanectl({"ledger", "show", "SN1", "--ledger", ledger_}).out, listed);
}

// A reader that acknowledges each setting but keeps its own: its row is
// failed with status 4 and its reason, and holds the settings as read back,
// not as the profile asked; without read-back (--no-verify) it holds none.
// The data block is always read back: an asset number it does not keep
// fails the reader, and the row holds no number, for the reader holds none
// (the number is not handed out again either).
TEST_F(LedgerApplyTest, ARowHoldsWhatWasReadBackNotWhatWasAsked)
{
    const struct {
        const char* name;
        const char* profile;
        std::vector<std::string> extra;
        const char* outcome;
        int exitStatus;
        const char* error;
        nlohmann::json settings;
        nlohmann::json assetNumber = nullptr;
    } cases[] = {
        {"mode", R"({"mode": "hf"})", {}, "failed", 4, ": the mode read back differs", {{"mode", "dual"}}},
        {"prefix before mode", R"({"mode": "hf", "prefix": true})", {}, "failed", 4,
         ": the prefix read back differs", {{"prefix", false}}},
        {"formats", R"({"ic_formats": ["MFV", "MFL"]})", {}, "failed", 4, ": ic_formats read back differ",
         {{"ic_formats", {"MFD"}}}},
        {"not read back", R"({"mode": "hf"})", {"--no-verify"}, "configured", 0, "", nullptr},
        {"asset number", R"({"mode": "hf"})", {"--no-verify", "--asset-number", "7"}, "failed", 4,
         ": the data block read back differs", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ledger_ = folder_.path() + "/" + c.name + ".sqlite";
        std::ofstream(profile_) << c.profile;
        const std::string serial = std::string("SN-") + c.name;
        attach({}, serial, sim::ReaderFault::KeepsSettings);
        std::vector<std::string> extra{"--reader", serial};
        extra.insert(extra.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(apply(extra).status, c.exitStatus);
        const Ran exported = corvanectl({"ledger", "export", "--json", "--ledger", ledger_});
        ASSERT_EQ(exported.status, 0) << exported.err;
        ASSERT_EQ(exported.json().size(), 1u);
        const nlohmann::json row = exported.json()[0];
        EXPECT_EQ(row.at("outcome"), c.outcome);
        EXPECT_EQ(row.at("exit_status"), c.exitStatus);
        if (*c.error)
            EXPECT_THAT(row.at("error").get<std::string>(), HasSubstr(c.error));
        else
            EXPECT_TRUE(row.at("error").is_null()) << row.at("error");
        EXPECT_EQ(row.at("settings"), c.settings);
        EXPECT_EQ(row.at("asset_number"), c.assetNumber);
    }
}

}  // namespace
}  // namespace corvanectl::testing
