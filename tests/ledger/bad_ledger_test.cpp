// Ledgers that cannot be used are refused when opened, with a reason, and a
// ledger that stops taking rows midway says so as a lost ledger.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ledger.h"
#include "ledger_backends.h"

namespace {

using namespace ledger;
using testing_support::sharedCluster;

// Prepares ledgers that are damaged, foreign, missing or cut off, then checks that opening them is
// refused as Unusable with a telling message, or that a ledger already open reports Lost when a
// row can no longer be written. The SQLite tests work in temporary folders and use this helper to
// change a database behind the ledger's back. The PostgreSQL tests share one throwaway server,
// take a fresh database for their own changes and are skipped when the server did not start.
// Several tests also check that a refused or read-only open leaves nothing behind.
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
    // Returns from the helper if the ledger opened after all, since there is then no error to
    // inspect below.
    ASSERT_FALSE(opened) << locator << " was opened";
    EXPECT_EQ(opened.error().failure, Failure::Unusable);
    // The reason need only occur somewhere in the message, so the surrounding wording may change
    // freely.
    EXPECT_NE(opened.error().message.find(reason), std::string::npos)
        << "wanted '" << reason << "' in: " << opened.error().message;
}

TEST(BadSqliteLedger, IsRefusedWithItsReason)
{
    testing_support::TemporaryFolder folder;
    const std::string base = folder.path();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is opened as a ledger.
    std::ofstream(base + "/notes.txt") << "not a database, but long enough to look like a header of one\n";
    runSqlite(base + "/other.sqlite", "CREATE TABLE photos (name TEXT)");
    // Opening for writing creates a real ledger. The result is not kept, so the ledger is released
    // before the next line raises its version to 99.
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
        // Names the case in a failure, because the checks themselves sit in a shared helper.
        expectRefused(c.path, c.access, c.reason);
    }
    // Reading never creates a ledger.
    EXPECT_FALSE(std::filesystem::exists(base + "/absent.sqlite"));
}

// Only a regular file can hold a ledger: a FIFO or a device would take the
// rows and keep none (or, read, wait forever), and next to /dev/null the
// journal would land in /dev. A symbolic link to a ledger is a ledger.
TEST(BadSqliteLedger, AnythingButARegularFileIsRefused)
{
    testing_support::TemporaryFolder folder;
    const std::string base = folder.path();
    ASSERT_EQ(mkfifo((base + "/fifo").c_str(), 0600), 0);
    ASSERT_TRUE(Ledger::open(base + "/real.sqlite", Access::Write));
    std::filesystem::create_symlink(base + "/real.sqlite", base + "/link.sqlite");
    // A link is judged by what it points to: this one leads to a FIFO and must be refused, while
    // the link to the real ledger must open.
    std::filesystem::create_symlink(base + "/fifo", base + "/link-to-fifo");
    for (const Access access : {Access::Write, Access::Read}) {
        for (const std::string& path : {base + "/fifo", base + "/link-to-fifo", std::string("/dev/null")}) {
            SCOPED_TRACE(path);
            // This asks for more than the "not a ledger" of the text file case: the message must
            // object to the kind of file, not to its contents.
            expectRefused(path, access, "not a ledger file");
        }
        const auto linked = Ledger::open(base + "/link.sqlite", access);
        EXPECT_TRUE(linked) << (linked ? "" : linked.error().message);
    }
    // These are the names SQLite would derive from /dev/null by adding its journal suffixes.
    for (const char* journal : {"/dev/null-journal", "/dev/null-wal"}) EXPECT_FALSE(std::filesystem::exists(journal));
}

// Reading never turns a file that holds no ledger into one.
TEST(BadSqliteLedger, ReadingLeavesAnEmptyFileAlone)
{
    testing_support::TemporaryFolder folder;
    const std::string empty = folder.path() + "/empty.sqlite";
    // The braces create a temporary stream, and with it an empty file; with parentheses the line
    // would declare a variable called empty instead.
    std::ofstream{empty};
    expectRefused(empty, Access::Read, "no ledger there");
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    // The same empty file is acceptable for writing, so the refusal above depends on the access
    // asked for.
    EXPECT_TRUE(Ledger::open(empty, Access::Write));
}

// Rows that can no longer be written are a lost ledger, not a crash.
TEST(BadSqliteLedger, RowsThatCannotBeWrittenAreALostLedger)
{
    testing_support::TemporaryFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    auto opened = Ledger::open(path, Access::Write);
    ASSERT_TRUE(opened);
    // The ledger stays open while a second connection drops its table, so the failure arises when
    // the row is written, not on opening.
    runSqlite(path, "DROP TABLE provisioning");
    const auto row = opened.value()->start("s", {"SN1", "1-1", "p.json", "aa"});
    ASSERT_FALSE(row);
    EXPECT_EQ(row.error().failure, Failure::Lost);
}

class BadPostgresLedger : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so the tests below can rely on a running
        // server.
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
    // Roles belong to the whole server rather than to one database, so on this shared cluster each
    // test needs a role name of its own.
    ASSERT_TRUE(cluster.execute("postgres", "CREATE ROLE station LOGIN PASSWORD 'right-one'"));
    // libpq takes a host that starts with a slash as a socket folder; this one is empty, so there
    // is no server to reach.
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
        // Opened a second time because the helper keeps the error to itself. The message must not
        // contain the password, whether it came in the user part of the URL or as a parameter.
        const auto opened = Ledger::open(c.locator, Access::Write);
        if (!opened) {
            EXPECT_EQ(opened.error().message.find("wrong-one"), std::string::npos) << opened.error().message;
        }
    }
}

// Reading an empty database leaves it empty: `ledger list` aimed at the
// wrong database must not create the ledger's tables there.
TEST_F(BadPostgresLedger, ReadingLeavesAnEmptyDatabaseAlone)
{
    auto& cluster = sharedCluster();
    const std::string name = cluster.newDatabase();
    expectRefused(cluster.locator(name), Access::Read, "no ledger there");
    // Without IF NOT EXISTS, this statement succeeds only if the refused read left no
    // ledger_schema table.
    ASSERT_TRUE(cluster.execute(name, "CREATE TABLE ledger_schema (fresh INTEGER)"))
        << "reading created the ledger's tables";
}

// libpq's keyword=value form reaches the database, not a file of that name
// (a station on a file of its own would hand out its own asset numbers).
TEST_F(BadPostgresLedger, KeywordValueStringIsADatabase)
{
    auto& cluster = sharedCluster();
    const std::string name = cluster.newDatabase();
    testing_support::TemporaryFolder folder;
    const auto here = std::filesystem::current_path();
    // A relative file name would resolve inside this empty folder, so a string mistaken for a path
    // would leave a visible file here.
    std::filesystem::current_path(folder.path());
    const std::string locator = "host=" + cluster.socketFolder() + " dbname=" + name + " user=" +
                                testing_support::ThrowawayPostgres::kSuperuser + " password=unused";
    const auto opened = Ledger::open(locator, Access::Write);
    // Restored before the first assertion, which could otherwise leave the later tests running in
    // a folder that gets removed.
    std::filesystem::current_path(here);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "a file was created for the string";
    EXPECT_EQ(opened.value()->shownName().find("unused"), std::string::npos);
    ASSERT_TRUE(opened.value()->start("s", {"SN1", "1-1", "p.json", "aa"}));
    // The block raises an error unless exactly one row exists, which turns the count into the
    // success or failure that execute reports.
    ASSERT_TRUE(cluster.execute(name, "DO $$ BEGIN IF (SELECT count(*) FROM provisioning) <> 1 THEN "
                                      "RAISE 'no row'; END IF; END $$"));
}

// libpq's password file is used; the password never shows.
TEST_F(BadPostgresLedger, PasswordFileIsUsed)
{
    auto& cluster = sharedCluster();
    ASSERT_TRUE(cluster.execute("postgres", "CREATE ROLE filed LOGIN PASSWORD 'from-the-file'"));
    const std::string name = cluster.newDatabase();
    // Opening for writing creates the ledger's tables, and newer PostgreSQL servers do not let
    // ordinary roles create tables in the public schema by default.
    ASSERT_TRUE(cluster.execute(name, "GRANT ALL ON SCHEMA public TO filed"));
    testing_support::TemporaryFolder folder;
    const std::string passFile = folder.path() + "/pgpass";
    // The fields are host, port, database, user and password; the stars match anything, so only
    // the user name selects this line.
    std::ofstream(passFile) << "*:*:*:filed:from-the-file\n";
    // libpq ignores a password file that group or others can access, so the mode must be narrowed
    // to the owner.
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    setenv("PGPASSFILE", passFile.c_str(), 1);
    const auto opened = Ledger::open(cluster.locator(name, "filed"), Access::Write);
    // The variable applies to the whole process, so it is cleared before anything else connects.
    unsetenv("PGPASSFILE");
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
}

// libpq's bare "fe_sendauth: no password supplied" says where the password
// is looked for, the line that would give it for this connection, and why
// the file gave none: not there, ignored for its mode, or no line for it.
TEST_F(BadPostgresLedger, NoPasswordSaysWhereThePasswordIsLookedFor)
{
    auto& cluster = sharedCluster();
    ASSERT_TRUE(cluster.execute("postgres", "CREATE ROLE hinted LOGIN PASSWORD 'kept-away'"));
    const std::string name = cluster.newDatabase();
    testing_support::TemporaryFolder folder;
    const std::string passFile = folder.path() + "/pgpass";
    const std::string line = cluster.socketFolder() + ":5432:" + name + ":hinted:PASSWORD";
    const struct {
        const char* name;
        const char* content;  // nullptr: no file
        std::filesystem::perms mode;
        std::string why;
    } cases[] = {
        {"no file", nullptr, std::filesystem::perms::none,
         passFile + ", which is not there: give it a line " + line +
             " (host:port:database:user:password) and the mode 0600"},
        {"mode too wide", "*:*:*:hinted:kept-away\n", std::filesystem::perms(0644),
         passFile + ", which is ignored: its mode is 0644, not 0600 (chmod 0600 " + passFile + ")"},
        {"no line for it", "*:*:*:someone-else:kept-away\n", std::filesystem::perms(0600),
         passFile + ", where no line is for this connection: add " + line +
             " (host:port:database:user:password)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(passFile);
        if (c.content) {
            std::ofstream(passFile) << c.content;
            std::filesystem::permissions(passFile, c.mode);
        }
        setenv("PGPASSFILE", passFile.c_str(), 1);
        const auto opened = Ledger::open(cluster.locator(name, "hinted"), Access::Write);
        unsetenv("PGPASSFILE");
        ASSERT_FALSE(opened);
        EXPECT_THAT(opened.error().message,
                    testing::EndsWith("fe_sendauth: no password supplied; libpq looks for the password in " + c.why));
        EXPECT_THAT(opened.error().message, testing::Not(testing::HasSubstr("kept-away")));
    }
}

// The server going away midway, and staying away, is a lost ledger (a
// connection it ended is connected again: see reconnect_test.cpp).
TEST_F(BadPostgresLedger, ServerGoneMidwayIsALostLedger)
{
    auto& cluster = sharedCluster();
    const std::string name = cluster.newDatabase();
    auto opened = Ledger::open(cluster.locator(name), Access::Write);
    ASSERT_TRUE(opened);
    opened.value()->setReconnect({std::chrono::milliseconds(0), std::chrono::milliseconds(0), {}});
    ASSERT_TRUE(cluster.stopServer());
    const auto row = opened.value()->start("s", {"SN1", "1-1", "p.json", "aa"});
    ASSERT_TRUE(cluster.startServer());
    ASSERT_FALSE(row);
    EXPECT_EQ(row.error().failure, Failure::Lost);
}

}  // namespace
