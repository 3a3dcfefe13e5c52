// What a ledger records, held on SQLite and PostgreSQL alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <future>
#include <set>
#include <thread>

#include "asset_number.h"
#include "ledger.h"
#include "ledger_backends.h"

namespace {

using namespace ledger;
using namespace std::chrono_literals;
using testing_support::Engine;

class LedgerRows : public testing_support::EngineFixture {
protected:
    std::unique_ptr<Ledger> open(const std::string& locator)
    {
        auto opened = Ledger::open(locator, Access::Write, clock_.function());
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        return opened ? std::move(opened.value()) : nullptr;
    }

    static Attempt attempt(const std::string& serial, const std::string& hash = "aa")
    {
        return {serial, "1-2.3", "line.json", hash};
    }

    static std::vector<std::string> serials(const std::vector<Row>& rows)
    {
        std::vector<std::string> found;
        for (const Row& row : rows) found.push_back(row.attempt.serial);
        return found;
    }

    testing_support::FakeClock clock_;
};

// A row must be on record as "started" before the reader is touched, and
// carry everything once completed.
TEST_P(LedgerRows, RowIsStartedFirstAndCompletedAfter)
{
    auto ledger = open(newLocator());
    ASSERT_TRUE(ledger);
    const auto row = ledger->start("bench-1", attempt("SN1", "0123abcd"));
    ASSERT_TRUE(row) << row.error().message;

    auto held = ledger->rows({});
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ(held->front().completion.outcome, Outcome::Started);
    EXPECT_EQ(held->front().startedAt, "2026-03-01T08:00:00.000Z");
    EXPECT_EQ(held->front().finishedAt, "");

    clock_.now += 1500ms;
    ASSERT_FALSE(ledger->finish(*row, {Outcome::Configured, "V1.2", R"({"mode":"dual"})", "", 0}));
    held = ledger->rows({});
    ASSERT_TRUE(held);
    const Row& done = held->front();
    EXPECT_EQ(done.station, "bench-1");
    EXPECT_EQ(done.attempt.serial, "SN1");
    EXPECT_EQ(done.attempt.usbPath, "1-2.3");
    EXPECT_EQ(done.attempt.profileName, "line.json");
    EXPECT_EQ(done.attempt.profileSha256, "0123abcd");
    EXPECT_EQ(done.completion.outcome, Outcome::Configured);
    EXPECT_EQ(done.completion.firmware, "V1.2");
    EXPECT_EQ(done.completion.settings, R"({"mode":"dual"})");
    EXPECT_EQ(done.finishedAt, "2026-03-01T08:00:01.500Z");
    EXPECT_EQ(done.durationMs, 1500);
    EXPECT_EQ(done.assetNumber, std::nullopt);

    const auto failed = ledger->start("bench-1", attempt("SN2"));
    ASSERT_TRUE(failed);
    ASSERT_FALSE(ledger->finish(*failed, {Outcome::Failed, "", "", "the reader went away", 5}));
    held = ledger->rows({});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->back().completion.error, "the reader went away");
    EXPECT_EQ(held->back().completion.exitStatus, 5);
}

// A ledger of the first version (no problem column): a program that only
// reads it leaves it as it is, and a station brings it to version 2 with
// its rows and their exit statuses kept; a failed row then names its
// problem beside the status.
TEST_P(LedgerRows, AFirstVersionLedgerIsReadAsItIsAndBroughtUpByAStation)
{
    std::string locator;
    std::function<bool(const char*)> sql;
    if (GetParam() == Engine::Sqlite) {
        locator = folder_.path() + "/first.sqlite";
        sql = [&locator](const char* text) {
            sqlite3* db = nullptr;
            sqlite3_open(locator.c_str(), &db);
            const bool done = sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return done;
        };
    } else {
        const std::string database = testing_support::sharedCluster().newDatabase();
        locator = testing_support::sharedCluster().locator(database);
        sql = [database](const char* text) { return testing_support::sharedCluster().execute(database, text); };
    }
    {
        auto ledger = open(locator);
        ASSERT_TRUE(ledger);
        const auto row = ledger->start("bench-1", attempt("SN1"));
        ASSERT_TRUE(row);
        ASSERT_FALSE(ledger->finish(*row, {Outcome::Failed, "", "", "the reader went away", 5}));
    }
    ASSERT_TRUE(sql("ALTER TABLE provisioning DROP COLUMN problem; UPDATE ledger_schema SET version = 1"));

    {
        auto reading = Ledger::open(locator, Access::Read, clock_.function());
        ASSERT_TRUE(reading) << reading.error().message;
        const auto held = (*reading)->rows({});
        ASSERT_TRUE(held) << held.error().message;
        ASSERT_EQ(held->size(), 1u);
        EXPECT_EQ(held->front().completion.exitStatus, 5);
        EXPECT_EQ(held->front().completion.problem, "");
    }
    EXPECT_FALSE(sql("SELECT problem FROM provisioning")) << "reading the ledger migrated it";

    auto ledger = open(locator);
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(sql("SELECT problem FROM provisioning"));
    const auto row = ledger->start("bench-1", attempt("SN2"));
    ASSERT_TRUE(row);
    Completion failed{Outcome::Failed, "", "", "the ledger stopped taking rows", 5};
    failed.problem = "ledger_lost";
    ASSERT_FALSE(ledger->finish(*row, failed));
    const auto held = ledger->rows({});
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 2u);
    EXPECT_EQ((*held)[0].completion.exitStatus, 5);
    EXPECT_EQ((*held)[0].completion.problem, "");
    EXPECT_EQ((*held)[1].completion.exitStatus, 5);
    EXPECT_EQ((*held)[1].completion.problem, "ledger_lost");
}

// --once skips only a reader configured before with the same profile.
TEST_P(LedgerRows, OnlyAConfiguredRowWithTheSameProfileCounts)
{
    auto ledger = open(newLocator());
    ASSERT_TRUE(ledger);
    const auto configured = ledger->start("s", attempt("SN1", "h1"));
    const auto failed = ledger->start("s", attempt("SN2", "h1"));
    ASSERT_TRUE(configured && failed);
    ASSERT_FALSE(ledger->finish(*configured, {Outcome::Configured}));
    ASSERT_FALSE(ledger->finish(*failed, {Outcome::Failed, "", "", "refused", 4}));
    ASSERT_FALSE(ledger->recordSkipped("s", attempt("SN3", "h1"), {Outcome::AlreadyProvisioned}));

    const struct {
        const char* serial;
        const char* hash;
        bool held;
    } cases[] = {{"SN1", "h1", true}, {"SN1", "h2", false}, {"SN2", "h1", false}, {"SN3", "h1", false},
                 {"SN9", "h1", false}};
    for (const auto& c : cases) {
        const auto held = ledger->holdsConfigured(c.serial, c.hash);
        ASSERT_TRUE(held);
        EXPECT_EQ(*held, c.held) << c.serial << " " << c.hash;
    }
}

// --once asks what the reader holds: its latest row that touched it. A
// reader configured with h1, then with h2, holds h2; one that failed or
// was stopped after h1 holds neither for sure. Rows of readers left alone
// sent nothing, so they change nothing.
TEST_P(LedgerRows, OnceGoesByTheLatestRowThatTouchedTheReader)
{
    auto ledger = open(newLocator());
    ASSERT_TRUE(ledger);
    using History = std::vector<std::pair<const char*, Outcome>>;
    const struct {
        const char* name;
        History history;
        bool held;
    } cases[] = {
        {"configured", {{"h1", Outcome::Configured}}, true},
        {"then another profile", {{"h1", Outcome::Configured}, {"h2", Outcome::Configured}}, false},
        {"another profile, then this", {{"h2", Outcome::Configured}, {"h1", Outcome::Configured}}, true},
        {"then failed", {{"h1", Outcome::Configured}, {"h1", Outcome::Failed}}, false},
        {"then interrupted", {{"h1", Outcome::Configured}, {"h1", Outcome::Interrupted}}, false},
        {"then started elsewhere", {{"h1", Outcome::Configured}, {"h1", Outcome::Started}}, false},
        {"then left alone",
         {{"h1", Outcome::Configured}, {"h1", Outcome::AlreadyProvisioned}, {"h2", Outcome::AlreadyProvisioned}},
         true},
        {"never", {}, false},
    };
    int readers = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string serial = "SN" + std::to_string(++readers);
        for (const auto& [hash, outcome] : c.history) {
            if (outcome == Outcome::AlreadyProvisioned) {
                ASSERT_FALSE(ledger->recordSkipped("s", attempt(serial, hash), {outcome}));
                continue;
            }
            const auto row = ledger->start("s", attempt(serial, hash));
            ASSERT_TRUE(row);
            if (outcome != Outcome::Started) {
                ASSERT_FALSE(ledger->finish(*row, {outcome}));
            }
        }
        const auto held = ledger->holdsConfigured(serial, "h1");
        ASSERT_TRUE(held) << held.error().message;
        EXPECT_EQ(*held, c.held);
    }
}

// Numbers start at START, go up, skip what a failed reader took and never
// repeat, even when a later run asks for a lower START. A row holds its
// number only once the reader does: the failed reader's row holds none.
TEST_P(LedgerRows, AssetNumbersGoUpFromStartAndNeverRepeat)
{
    auto ledger = open(newLocator());
    ASSERT_TRUE(ledger);
    const struct {
        int64_t start;
        int64_t handedOut;
    } steps[] = {{1000, 1000}, {1000, 1001}, {5000, 5000}, {10, 5001}};
    std::vector<RowId> rows;
    for (const auto& step : steps) {
        const auto row = ledger->start("s", attempt("SN" + std::to_string(rows.size())));
        ASSERT_TRUE(row);
        rows.push_back(*row);
        const auto number = ledger->takeAssetNumber(step.start);
        ASSERT_TRUE(number) << number.error().message;
        EXPECT_EQ(*number, step.handedOut) << "START " << step.start;
        if (rows.size() == 2) {
            ASSERT_FALSE(ledger->finish(*row, {Outcome::Failed, "", "", "pulled out", 5}));
        } else {
            ASSERT_FALSE(ledger->finish(*row, {Outcome::Configured, "", "", "", 0, *number}));
        }
    }
    const auto held = ledger->rows({});
    ASSERT_TRUE(held);
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ((*held)[i].assetNumber, i == 1 ? std::nullopt : std::optional(steps[i].handedOut)) << i;
    // A reader numbered again: its latest number is the one it holds.
    const auto again = ledger->start("s", attempt("SN0"));
    ASSERT_TRUE(again);
    ASSERT_FALSE(ledger->finish(*again, {Outcome::Configured, "", "", "", 0, 7000}));
    for (const auto& [serial, number] : {std::pair{"SN0", std::optional<int64_t>(7000)},
                                         std::pair{"SN1", std::optional<int64_t>()},
                                         std::pair{"SN3", std::optional<int64_t>(5001)}}) {
        const auto recorded = ledger->assetNumberOf(serial);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(*recorded, number) << serial;
    }
}

// The largest number is handed out once; after it there is none, and the
// ledger says so rather than repeating it.
TEST_P(LedgerRows, AfterTheLargestNumberNoneIsLeft)
{
    auto ledger = open(newLocator());
    ASSERT_TRUE(ledger);
    const auto first = ledger->start("s", attempt("SN1"));
    const auto second = ledger->start("s", attempt("SN2"));
    ASSERT_TRUE(first && second);
    const auto largest = ledger->takeAssetNumber(kLargestAssetNumber);
    ASSERT_TRUE(largest) << largest.error().message;
    EXPECT_EQ(*largest, kLargestAssetNumber);
    const auto none = ledger->takeAssetNumber(0);
    ASSERT_FALSE(none);
    EXPECT_THAT(none.error().message, testing::HasSubstr("every asset number up to 9223372036854775806"));
    // The ledger still takes rows.
    EXPECT_FALSE(ledger->finish(*second, {Outcome::Failed, "", "", "no number left", 5}));
}

// Two stations on one ledger (two connections) take numbers at once.
TEST_P(LedgerRows, TwoConnectionsNeverTakeTheSameNumber)
{
    const std::string locator = newLocator();
    auto first = open(locator);
    auto second = open(locator);
    ASSERT_TRUE(first && second);
    constexpr int kEach = 25;
    std::vector<int64_t> numbers[2];
    const auto take = [&](Ledger& ledger, std::vector<int64_t>& into) {
        for (int i = 0; i < kEach; ++i) {
            const auto row = ledger.start("s", attempt("SN"));
            if (!row) return;
            const auto number = ledger.takeAssetNumber(1);
            if (number) into.push_back(*number);
        }
    };
    std::thread other(take, std::ref(*second), std::ref(numbers[1]));
    take(*first, numbers[0]);
    other.join();
    std::set<int64_t> distinct(numbers[0].begin(), numbers[0].end());
    distinct.insert(numbers[1].begin(), numbers[1].end());
    EXPECT_EQ(numbers[0].size() + numbers[1].size(), 2u * kEach);
    EXPECT_EQ(distinct.size(), 2u * kEach);
}

// Two stations of one name would each take the other's readers in hand for
// rows it left: only one at a time may run under a name, on one ledger.
// The name is free again once its station closes the ledger (or dies).
TEST_P(LedgerRows, OneStationAtATimeRunsUnderAName)
{
    const std::string locator = newLocator();
    auto first = open(locator);
    auto second = open(locator);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->claimStation("bench-1"));
    const Status taken = second->claimStation("bench-1");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->failure, Failure::Unusable);
    EXPECT_THAT(taken->message, testing::HasSubstr("station bench-1 is already running on this ledger"));
    EXPECT_FALSE(second->claimStation("bench-2"));
    first.reset();
    // PostgreSQL lets the lock go once the closed connection's backend has
    // ended; each claim waits for that a while.
    Status claimed = second->claimStation("bench-1");
    for (int i = 0; claimed && i < 10; ++i) claimed = second->claimStation("bench-1");
    EXPECT_FALSE(claimed) << claimed->message;
}

// An SQLite ledger another program holds locked says at once that it waits
// for that program, and once the lock is free how long it waited; a
// station that seemed to hang now tells why.
TEST(SqliteLedgerLock, AWaitIsToldAtOnceAndItsLengthAfter)
{
    testing_support::TemporaryFolder folder;
    const std::string locator = folder.path() + "/ledger.sqlite";
    std::mutex noticesMutex;
    std::vector<std::string> notices;
    const auto notice = [&](const std::string& text) {
        std::lock_guard lock(noticesMutex);
        notices.push_back(text);
    };
    const auto told = [&] {
        std::lock_guard lock(noticesMutex);
        return notices;
    };
    // A wait far longer than the test, so that only the release ends it.
    auto opened = Ledger::open(locator, Access::Write, std::chrono::system_clock::now, std::chrono::minutes(10),
                               notice);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_TRUE(told().empty());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(locator.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto starting = std::async(std::launch::async, [&] { return opened.value()->start("s", {"SN1", "1-1", "p", "aa"}); });
    for (int i = 0; i < 60000 && told().empty(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(told(), std::vector<std::string>{locator + ": another program is writing to the ledger; "
                                                         "waiting for it (up to 600 s)"});
    EXPECT_EQ(starting.wait_for(0ms), std::future_status::timeout);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(starting.get());
    const auto all = told();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_THAT(all[1], testing::MatchesRegex(locator + ": waited [0-9]+\\.[0-9] s for the other program"));
}

// Readers configured in parallel start and complete their rows at once;
// each gets its own row back, whatever batch it was written in.
TEST_P(LedgerRows, ReadersStartedTogetherEachGetTheirOwnRow)
{
    auto ledger = open(newLocator());
    ASSERT_TRUE(ledger);
    constexpr int kReaders = 16;
    std::vector<std::string> failures(kReaders);
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&, i] {
            const auto row = ledger->start("s", attempt("SN" + std::to_string(i)));
            if (!row) return void(failures[i] = row.error().message);
            if (Status failed = ledger->finish(*row, {Outcome::Configured, "fw" + std::to_string(i)}))
                failures[i] = failed->message;
        });
    for (std::thread& reader : readers) reader.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    const auto rows = ledger->rows({});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), size_t(kReaders));
    for (const Row& row : *rows) {
        EXPECT_EQ(row.completion.outcome, Outcome::Configured) << row.attempt.serial;
        EXPECT_EQ("fw" + row.attempt.serial.substr(2), row.completion.firmware);
    }
}

// Another station stopped inside a transaction (Ctrl-Z, a cut network)
// holds the lock on the asset counter: the ledger gives up after its lock
// wait, with a reason, rather than wait for ever.
TEST_P(LedgerRows, ALockHeldByAStoppedStationIsWaitedForOnlySoLong)
{
    const std::string locator = newLocator();
    auto opened = Ledger::open(locator, Access::Write, clock_.function(), std::chrono::milliseconds(100));
    ASSERT_TRUE(opened) << opened.error().message;
    Ledger& ledger = *opened.value();
    const auto row = ledger.start("s", attempt("SN1"));
    ASSERT_TRUE(row);

    // The other station, stopped with its transaction open.
    std::function<void()> release;
    if (GetParam() == Engine::Sqlite) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(locator.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        release = [other] {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        };
    } else {
        PGconn* other = PQconnectdb(locator.c_str());
        ASSERT_EQ(PQstatus(other), CONNECTION_OK);
        PQclear(PQexec(other, "BEGIN"));
        PGresult* locked = PQexec(other, "UPDATE asset_counter SET next_number = next_number");
        ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK);
        PQclear(locked);
        release = [other] {
            PQclear(PQexec(other, "ROLLBACK"));
            PQfinish(other);
        };
    }
    auto taking = std::async(std::launch::async, [&] { return ledger.takeAssetNumber(1); });
    // A bound reached only when the ledger waits on.
    const bool gaveUp = taking.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release();
    EXPECT_TRUE(gaveUp) << "still waiting for the lock";
    const auto number = taking.get();
    ASSERT_FALSE(number);
    EXPECT_EQ(number.error().failure, Failure::Lost);
    EXPECT_THAT(number.error().message, testing::AnyOf(testing::HasSubstr("database is locked"),
                                                       testing::HasSubstr("lock timeout")));
}

// A station that died leaves "started" rows; its next start reports them
// once, as interrupted, and leaves other stations' rows alone.
TEST_P(LedgerRows, StartedRowsAreReportedInterruptedAtTheStationsNextStart)
{
    const std::string locator = newLocator();
    {
        auto died = open(locator);
        ASSERT_TRUE(died);
        const auto done = died->start("line-a", attempt("SN1"));
        ASSERT_TRUE(done);
        ASSERT_FALSE(died->finish(*done, {Outcome::Configured}));
        ASSERT_TRUE(died->start("line-a", attempt("SN2")));
        ASSERT_TRUE(died->start("line-b", attempt("SN3")));
    }
    auto next = open(locator);
    ASSERT_TRUE(next);
    const auto interrupted = next->takeInterrupted("line-a");
    ASSERT_TRUE(interrupted);
    EXPECT_EQ(serials(*interrupted), std::vector<std::string>{"SN2"});
    const auto again = next->takeInterrupted("line-a");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    const auto rows = next->rows({});
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[1].completion.outcome, Outcome::Interrupted);
    EXPECT_EQ((*rows)[2].completion.outcome, Outcome::Started);
}

TEST_P(LedgerRows, FiltersSelectRows)
{
    auto ledger = open(newLocator());
    ASSERT_TRUE(ledger);
    const struct {
        const char* station;
        const char* serial;
        Outcome outcome;
    } written[] = {{"a", "SN1", Outcome::Configured}, {"b", "SN2", Outcome::Failed}, {"a", "SN1", Outcome::Failed}};
    for (const auto& row : written) {
        clock_.now += 24h;
        ASSERT_FALSE(ledger->recordSkipped(row.station, attempt(row.serial), {row.outcome}));
    }
    const struct {
        const char* name;
        RowFilter filter;
        std::vector<std::string> serials;
    } cases[] = {
        {"none", {}, {"SN1", "SN2", "SN1"}},
        {"since a day", {"2026-03-03"}, {"SN2", "SN1"}},
        {"since a time", {"2026-03-04T08:00:00.000Z"}, {"SN1"}},
        {"station", {"", "a"}, {"SN1", "SN1"}},
        {"serial", {"", "", "SN2"}, {"SN2"}},
        {"outcome", {"", "", "", Outcome::Failed}, {"SN2", "SN1"}},
        {"station and outcome", {"", "a", "", Outcome::Failed}, {"SN1"}},
        {"nothing matches", {"", "c"}, {}},
    };
    for (const auto& c : cases) {
        const auto rows = ledger->rows(c.filter);
        ASSERT_TRUE(rows);
        EXPECT_EQ(serials(*rows), c.serials) << c.name;
    }
}

// Each filter takes its value exactly: not a station, serial or outcome
// that sorts after it or merely starts with it; --since from that very
// millisecond on.
TEST_P(LedgerRows, EachFilterTakesExactlyItsValue)
{
    auto ledger = open(newLocator());
    ASSERT_TRUE(ledger);
    const struct {
        const char* station;
        const char* serial;
        std::optional<Outcome> outcome;  // none: left started
    } written[] = {
        {"line-1", "SN1", Outcome::Configured},         // 08:00:00.000
        {"line-10", "SN10", Outcome::Failed},           // 08:00:00.001
        {"line-2", "SN2", Outcome::Interrupted},        // 08:00:00.002
        {"line-1", "SN2", Outcome::AlreadyProvisioned}, // 08:00:00.003
        {"line-1", "SN3", std::nullopt},                // 08:00:00.004
    };
    for (const auto& row : written) {
        if (row.outcome)
            ASSERT_FALSE(ledger->recordSkipped(row.station, attempt(row.serial), {*row.outcome}));
        else
            ASSERT_TRUE(ledger->start(row.station, attempt(row.serial)));
        clock_.now += 1ms;
    }
    const struct {
        const char* name;
        RowFilter filter;
        std::vector<std::string> serials;
    } cases[] = {
        {"station", {"", "line-1"}, {"SN1", "SN2", "SN3"}},
        {"station sorting after", {"", "line-10"}, {"SN10"}},
        {"serial", {"", "", "SN1"}, {"SN1"}},
        {"serial of two rows", {"", "", "SN2"}, {"SN2", "SN2"}},
        {"configured", {"", "", "", Outcome::Configured}, {"SN1"}},
        {"failed", {"", "", "", Outcome::Failed}, {"SN10"}},
        {"interrupted", {"", "", "", Outcome::Interrupted}, {"SN2"}},
        {"already provisioned", {"", "", "", Outcome::AlreadyProvisioned}, {"SN2"}},
        {"started", {"", "", "", Outcome::Started}, {"SN3"}},
        {"since the millisecond", {"2026-03-01T08:00:00.002"}, {"SN2", "SN2", "SN3"}},
        {"since the millisecond after", {"2026-03-01T08:00:00.003"}, {"SN2", "SN3"}},
        {"station and since", {"2026-03-01T08:00:00.001", "line-1"}, {"SN2", "SN3"}},
        {"serial and outcome", {"", "", "SN2", Outcome::Interrupted}, {"SN2"}},
    };
    for (const auto& c : cases) {
        const auto rows = ledger->rows(c.filter);
        ASSERT_TRUE(rows) << rows.error().message;
        EXPECT_EQ(serials(*rows), c.serials) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LedgerRows, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         testing_support::engineName);

}  // namespace
