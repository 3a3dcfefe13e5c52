// The ledger's texts: masked connection strings, exports, the asset block.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "asset_number.h"
#include "connection_text.h"
#include "free_space.h"
#include "row_export.h"
#include "sha256.h"

namespace {

using namespace ledger;

// SQLite says "database or disk is full" or "disk I/O error"; the note
// beside it says whether the disk is full, by the free space of the
// ledger's folder.
TEST(FreeSpace, TheNoteSaysWhetherTheDiskIsFull)
{
    const struct {
        uint64_t free;
        const char* note;
    } cases[] = {
        {0, "the disk is full: 0 bytes free in /srv/station"},
        {1023, "the disk is full: 1023 bytes free in /srv/station"},
        {512 * 1024, "the disk is full: 512.0 KiB free in /srv/station"},
        {1024 * 1024 - 1, "the disk is full: 1024.0 KiB free in /srv/station"},
        {1024 * 1024, "1.0 MiB free in /srv/station"},
        {uint64_t(5) * 1024 * 1024 * 1024 + 300 * 1024 * 1024, "5.3 GiB free in /srv/station"},
        {uint64_t(3) << 40, "3.0 TiB free in /srv/station"},
    };
    for (const auto& c : cases) EXPECT_EQ(freeSpaceNote(c.free, "/srv/station"), c.note) << c.free;
}

TEST(ConnectionText, PasswordsAreMaskedWhereverTheyStand)
{
    const struct {
        const char* locator;
        const char* shown;
    } cases[] = {
        {"postgresql://station:s3cret@db.example/ledger", "postgresql://station:***@db.example/ledger"},
        {"postgres://station:p@ss@db/ledger", "postgres://station:***@db/ledger"},
        {"postgresql://station@db/ledger?password=s3cret&sslmode=require",
         "postgresql://station@db/ledger?password=***&sslmode=require"},
        {"postgresql:///ledger?host=/run/postgresql", "postgresql:///ledger?host=/run/postgresql"},
        {"postgresql://db:5432/ledger", "postgresql://db:5432/ledger"},
        // libpq ends the user information at the first '@' before a '/':
        // a '?' there is part of the password; an unencoded '/' in it makes
        // libpq misread the string, which still must not show it.
        {"postgresql://station:pa?ss@db/ledger", "postgresql://station:***@db/ledger"},
        {"postgresql://station:pa/ss@db/ledger", "postgresql://station:***@db/ledger"},
        {"postgresql://station:p%40ss%2Fw@db/ledger", "postgresql://station:***@db/ledger"},
        // A URI parameter ends at '&' only.
        {"postgresql://db/ledger?password=two words&sslmode=require",
         "postgresql://db/ledger?password=***&sslmode=require"},
        // libpq's keyword=value form: values end at white space unless
        // quoted or escaped, and may hold '&'.
        {"host=db dbname=ledger password=s3cret user=station", "host=db dbname=ledger password=*** user=station"},
        {"host=db password = 'two words' dbname=ledger", "host=db password = *** dbname=ledger"},
        {"host=db password=a&b dbname=ledger", "host=db password=*** dbname=ledger"},
        {"password=two\\ words host=db", "password=*** host=db"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(masked(c.locator), c.shown) << c.locator;
        EXPECT_TRUE(isConnectionString(c.locator)) << c.locator;
    }
    EXPECT_EQ(withoutPassword("FATAL: s3cret is wrong", "postgresql://u:s3cret@h/d"), "FATAL: *** is wrong");
    // libpq decodes a percent-encoded password; a message may hold either.
    EXPECT_EQ(withoutPassword("p%40ss or p@ss", "postgresql://u:p%40ss@h/d"), "*** or ***");
    // Paths stay files, even with a '=' in them; a keyword libpq does not
    // know makes no connection string.
    for (const char* path : {"/var/lib/station/ledger.sqlite", "postgresql.sqlite", "run=3/ledger.sqlite",
                             "ledger=2.sqlite", "./host=db"})
        EXPECT_FALSE(isConnectionString(path)) << path;
}

TEST(RowExport, CsvQuotesOnlyWhatNeedsIt)
{
    Row row;
    row.id = 7;
    row.station = "line, 2";
    row.startedAt = "2026-03-01T08:00:00.000Z";
    row.attempt = {"SN\"1\"", "1-2", "p.json", "ab"};
    row.completion = {Outcome::Failed, "V1", "", "first line\nsecond", 5};
    row.assetNumber = 42;
    const std::string csv = csvOf({row});
    const std::string header = csv.substr(0, csv.find("\r\n"));
    EXPECT_EQ(header, "id,station,started_at,finished_at,serial,usb_path,firmware,profile,profile_sha256,outcome,"
                      "settings,error,exit_status,duration_ms,asset_number");
    EXPECT_EQ(csv.substr(header.size() + 2),
              "7,\"line, 2\",2026-03-01T08:00:00.000Z,,\"SN\"\"1\"\"\",1-2,V1,p.json,ab,failed,,"
              "\"first line\nsecond\",5,,42\r\n");
}

// A serial is whatever the reader's USB descriptor says, and the CSV goes
// to a spreadsheet: a text a spreadsheet would run as a formula is kept
// as text by a leading apostrophe; numbers are left as they are.
TEST(RowExport, CsvKeepsFormulasFromRunningInASpreadsheet)
{
    const struct {
        const char* serial;
        const char* field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1"},
        {"-1+1", "'-1+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"SN-1=2", "SN-1=2"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Row row;
        row.attempt.serial = c.serial;
        row.durationMs = -5;  // a clock set back; a number, not a formula
        const std::string csv = csvOf({row});
        EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), "0,,,," + std::string(c.field) + ",,,,,configured,,,0,-5,\r\n")
            << c.serial;
    }
}

TEST(RowExport, JsonKeepsSettingsAsAnObject)
{
    Row row;
    row.completion.settings = R"({"mode":"dual"})";
    row.completion.outcome = Outcome::AlreadyProvisioned;
    const auto list = nlohmann::json::parse(jsonOf({row}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["settings"]["mode"], "dual");
    EXPECT_EQ(list[0]["outcome"], "already provisioned");
    EXPECT_TRUE(list[0]["asset_number"].is_null());
}

// The line `ledger list` and `ledger show` print for a row: start time,
// station, serial ("-" for none), profile, outcome, then the asset number
// and the error when there are any.
TEST(RowExport, LineSaysEachFieldOfTheRow)
{
    const auto row = [](const char* serial, Outcome outcome, std::optional<int64_t> asset, const char* error) {
        Row made;
        made.station = "line-1";
        made.startedAt = "2026-03-01T08:00:00.000Z";
        made.attempt = {serial, "1-2", "line.json", "ab"};
        made.completion = {outcome, "V1", "", error, 4};
        made.assetNumber = asset;
        return made;
    };
    const struct {
        Row row;
        const char* line;
    } cases[] = {
        {row("SN1", Outcome::Configured, 1000, ""),
         "2026-03-01T08:00:00.000Z  line-1  serial SN1  line.json  configured  asset 1000"},
        {row("SN2", Outcome::Failed, std::nullopt, "/dev/hidraw1: the mode read back differs"),
         "2026-03-01T08:00:00.000Z  line-1  serial SN2  line.json  failed: /dev/hidraw1: the mode read back differs"},
        {row("SN3", Outcome::Failed, 1001, "pulled out"),
         "2026-03-01T08:00:00.000Z  line-1  serial SN3  line.json  failed  asset 1001: pulled out"},
        {row("", Outcome::Started, std::nullopt, ""), "2026-03-01T08:00:00.000Z  line-1  serial -  line.json  started"},
    };
    for (const auto& c : cases) EXPECT_EQ(lineOf(c.row), c.line);
}

TEST(AssetBlock, HoldsTheNumberAsZeroPaddedDecimal)
{
    const struct {
        int64_t number;
        const char* block;
    } cases[] = {{0, "00000000000000000000"}, {1042, "00000000000000001042"},
                 {9223372036854775807, "09223372036854775807"}};
    for (const auto& c : cases) {
        const AssetBlock block = assetBlockOf(c.number);
        EXPECT_EQ(std::string(block.begin(), block.end()), c.block);
        EXPECT_EQ(assetNumberIn(block), c.number);
    }
    AssetBlock foreign{};
    EXPECT_EQ(assetNumberIn(foreign), std::nullopt);
    AssetBlock tooLarge;
    tooLarge.fill('9');
    EXPECT_EQ(assetNumberIn(tooLarge), std::nullopt);
}

TEST(Sha256, MatchesTheStandardsExample)
{
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
