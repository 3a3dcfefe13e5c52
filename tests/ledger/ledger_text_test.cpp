// The ledger's texts: masked connection strings, exports, the asset block.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "asset_number.h"
#include "connection_text.h"
#include "row_export.h"
#include "sha256.h"

namespace {

using namespace ledger;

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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(masked(c.locator), c.shown);
        EXPECT_TRUE(isConnectionString(c.locator));
    }
    EXPECT_EQ(withoutPassword("FATAL: s3cret is wrong", "postgresql://u:s3cret@h/d"), "FATAL: *** is wrong");
    EXPECT_FALSE(isConnectionString("/var/lib/station/ledger.sqlite"));
    EXPECT_FALSE(isConnectionString("postgresql.sqlite"));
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
