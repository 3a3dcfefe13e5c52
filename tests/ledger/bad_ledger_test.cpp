// Ledgers that cannot be used are refused when opened, with a reason, and a
// ledger that stops taking rows midway says so as a lost ledger.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "ledger.h"
#include "ledger_backends.h"

namespace {

using namespace ledger;
using testing_support::sharedCluster;

void runSqlite(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

void expectRefused(const std::string& locator, Access access, const std::string& reason)
{
    const auto opened = Ledger::open(locator, access);
    ASSERT_FALSE(opened) << locator << " was opened";
    EXPECT_EQ(opened.error().failure, Failure::Unusable);
    EXPECT_NE(opened.error().message.find(reason), std::string::npos)
        << "wanted '" << reason << "' in: " << opened.error().message;
}

TEST(BadSqliteLedger, IsRefusedWithItsReason)
{
    testing_support::TemporaryFolder folder;
    const std::string base = folder.path();
    std::ofstream(base + "/notes.txt") << "not a database, but long enough to look like a header of one\n";
    runSqlite(base + "/other.sqlite", "CREATE TABLE photos (name TEXT)");
    ASSERT_TRUE(Ledger::open(base + "/newer.sqlite", Access::Write));
    runSqlite(base + "/newer.sqlite", "UPDATE ledger_schema SET version = 99");

    const struct {
        const char* name;
        std::string path;
        Access access;
        const char* reason;
    } cases[] = {
        {"folder that does not exist", base + "/missing/ledger.sqlite", Access::Write, "cannot be created"},
        {"a folder", base, Access::Write, "a folder"},
        {"a text file", base + "/notes.txt", Access::Write, "not a ledger"},
        {"another program's database", base + "/other.sqlite", Access::Write, "not a ledger"},
        {"a newer schema", base + "/newer.sqlite", Access::Write, "schema version 99 is newer"},
        {"nothing to list", base + "/absent.sqlite", Access::Read, "no ledger there"},
        {"empty", "", Access::Write, "names no ledger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.path, c.access, c.reason);
    }
    // Reading never creates a ledger.
    EXPECT_FALSE(std::filesystem::exists(base + "/absent.sqlite"));
}

// Rows that can no longer be written are a lost ledger, not a crash.
TEST(BadSqliteLedger, RowsThatCannotBeWrittenAreALostLedger)
{
    testing_support::TemporaryFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    auto opened = Ledger::open(path, Access::Write);
    ASSERT_TRUE(opened);
    runSqlite(path, "DROP TABLE provisioning");
    const auto row = opened.value()->start("s", {"SN1", "1-1", "p.json", "aa"});
    ASSERT_FALSE(row);
    EXPECT_EQ(row.error().failure, Failure::Lost);
}

class BadPostgresLedger : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sharedCluster().started()) GTEST_SKIP() << "PostgreSQL: " << sharedCluster().why();
    }
};

TEST_F(BadPostgresLedger, IsRefusedWithItsReasonAndNoPassword)
{
    auto& cluster = sharedCluster();
    const std::string newer = cluster.newDatabase();
    ASSERT_TRUE(Ledger::open(cluster.locator(newer), Access::Write));
    ASSERT_TRUE(cluster.execute(newer, "UPDATE ledger_schema SET version = 99"));
    const std::string other = cluster.newDatabase();
    ASSERT_TRUE(cluster.execute(other, "CREATE TABLE provisioning (anything TEXT)"));
    ASSERT_TRUE(cluster.execute("postgres", "CREATE ROLE station LOGIN PASSWORD 'right-one'"));
    testing_support::TemporaryFolder nowhere;

    const struct {
        const char* name;
        std::string locator;
        const char* reason;
    } cases[] = {
        {"no server", "postgresql:///ledger?host=" + nowhere.path() + "&user=ledger", "cannot connect"},
        {"no such database", cluster.locator("absent"), "does not exist"},
        {"wrong password", "postgresql://station:wrong-one@/" + other + "?host=" + cluster.socketFolder(),
         "password authentication failed"},
        {"wrong password as a parameter",
         cluster.locator(other, "station") + "&password=wrong-one", "password authentication failed"},
        {"a newer schema", cluster.locator(newer), "schema version 99 is newer"},
        {"another program's table", cluster.locator(other), "not a ledger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.locator, Access::Write, c.reason);
        const auto opened = Ledger::open(c.locator, Access::Write);
        if (!opened) {
            EXPECT_EQ(opened.error().message.find("wrong-one"), std::string::npos) << opened.error().message;
        }
    }
}

// libpq's password file is used; the password never shows.
TEST_F(BadPostgresLedger, PasswordFileIsUsed)
{
    auto& cluster = sharedCluster();
    ASSERT_TRUE(cluster.execute("postgres", "CREATE ROLE filed LOGIN PASSWORD 'from-the-file'"));
    const std::string name = cluster.newDatabase();
    ASSERT_TRUE(cluster.execute(name, "GRANT ALL ON SCHEMA public TO filed"));
    testing_support::TemporaryFolder folder;
    const std::string passFile = folder.path() + "/pgpass";
    std::ofstream(passFile) << "*:*:*:filed:from-the-file\n";
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    setenv("PGPASSFILE", passFile.c_str(), 1);
    const auto opened = Ledger::open(cluster.locator(name, "filed"), Access::Write);
    unsetenv("PGPASSFILE");
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
}

// The server going away midway is a lost ledger.
TEST_F(BadPostgresLedger, ServerGoneMidwayIsALostLedger)
{
    auto& cluster = sharedCluster();
    const std::string name = cluster.newDatabase();
    auto opened = Ledger::open(cluster.locator(name), Access::Write);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(cluster.execute("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                            "WHERE datname = '" + name + "'"));
    const auto row = opened.value()->start("s", {"SN1", "1-1", "p.json", "aa"});
    ASSERT_FALSE(row);
    EXPECT_EQ(row.error().failure, Failure::Lost);
}

}  // namespace
