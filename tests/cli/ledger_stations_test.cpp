// Stations as processes of their own on one ledger: two at once taking
// asset numbers from one PostgreSQL database, and one killed midway.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "ledger.h"
#include "ledger_backends.h"

namespace {

using testing_support::ChildProcess;
using testing_support::sharedCluster;

// Each reader's number as its data block holds it, from station_process's
// "block SERIAL TEXT" lines.
std::map<std::string, std::string> blocksIn(const std::string& output)
{
    std::map<std::string, std::string> blocks;
    std::istringstream lines(output);
    std::string word, serial, block;
    while (lines >> word)
        if (word == "block" && lines >> serial >> block) blocks[serial] = block;
    return blocks;
}

std::vector<std::string> station(const std::string& prefix, int count, std::vector<std::string> args)
{
    std::vector<std::string> command{STATION_PROCESS, std::to_string(count), prefix, "--"};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

class LedgerStations : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile_ = folder_.path() + "/line.json";
        std::ofstream(profile_) << R"({"mode": "dual"})";
    }
    testing_support::TemporaryFolder folder_;
    std::string profile_;
};

// Two stations configure 16 readers each at once with --asset-number: 32
// numbers, none twice, each in its reader's block and in its row.
TEST_F(LedgerStations, TwoStationsOnOnePostgresLedgerNeverShareANumber)
{
    if (!sharedCluster().started()) GTEST_SKIP() << "PostgreSQL: " << sharedCluster().why();
    const std::string locator = sharedCluster().locator(sharedCluster().newDatabase());
    ChildProcess a(station("A-", 16, {"apply", profile_, "--all", "--ledger", locator, "--station", "a",
                                      "--asset-number", "500"}));
    ChildProcess b(station("B-", 16, {"apply", profile_, "--all", "--ledger", locator, "--station", "b",
                                      "--asset-number", "500"}));
    ASSERT_TRUE(a.started() && b.started());
    EXPECT_EQ(a.finish(), 0) << a.err << a.out;
    EXPECT_EQ(b.finish(), 0) << b.err << b.out;
    auto blocks = blocksIn(a.out);
    blocks.merge(blocksIn(b.out));
    ASSERT_EQ(blocks.size(), 32u);

    auto opened = ledger::Ledger::open(locator, ledger::Access::Read);
    ASSERT_TRUE(opened);
    const auto rows = opened.value()->rows({});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 32u);
    std::set<int64_t> numbers;
    for (const ledger::Row& row : *rows) {
        SCOPED_TRACE(row.attempt.serial + ": " + row.completion.error);
        EXPECT_EQ(row.completion.outcome, ledger::Outcome::Configured);
        ASSERT_TRUE(row.assetNumber);
        EXPECT_GE(*row.assetNumber, 500);
        numbers.insert(*row.assetNumber);
        const std::string digits = std::to_string(*row.assetNumber);
        EXPECT_EQ(blocks[row.attempt.serial], std::string(20 - digits.size(), '0') + digits);
    }
    EXPECT_EQ(numbers.size(), 32u);
}

// SIGKILL while readers are being configured leaves "started" rows; the
// station's next start names each of them.
TEST_F(LedgerStations, KilledStationLeavesStartedRowsItsNextStartReports)
{
    const std::string locator = folder_.path() + "/ledger.sqlite";
    ChildProcess killed(station("K-", 16, {"apply", profile_, "--all", "--ledger", locator, "--station", "k"}));
    ASSERT_TRUE(killed.started());
    // Rows are "started" for as long as their readers take to configure.
    std::vector<ledger::Row> started;
    for (int i = 0; i < 1000 && started.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto opened = ledger::Ledger::open(locator, ledger::Access::Read);
        if (!opened) continue;
        if (auto rows = opened.value()->rows({"", "k", "", ledger::Outcome::Started})) started = *rows;
    }
    ASSERT_FALSE(started.empty()) << "no row was started";
    killed.killHard();
    const int status = killed.finish();
    ASSERT_TRUE(WIFSIGNALED(status));

    auto opened = ledger::Ledger::open(locator, ledger::Access::Read);
    ASSERT_TRUE(opened);
    const auto left = opened.value()->rows({"", "k", "", ledger::Outcome::Started});
    ASSERT_TRUE(left);
    ASSERT_FALSE(left->empty());
    opened.value().reset();

    ChildProcess next(station("N-", 1, {"apply", profile_, "--all", "--ledger", locator, "--station", "k"}));
    EXPECT_EQ(next.finish(), 0) << next.err;
    for (const ledger::Row& row : *left) EXPECT_THAT(next.err, ::testing::HasSubstr(row.attempt.serial + " ("));
    EXPECT_EQ(size_t(std::count(next.err.begin(), next.err.end(), '\n')), left->size()) << next.err;
}

}  // namespace
