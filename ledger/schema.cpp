#include "schema.h"

namespace ledger::schema {

namespace {

// Version 1. Times are text (UTC, ISO 8601 with milliseconds) in both
// engines, so rows compare and export alike. asset_counter holds one row:
// the next asset number; UNIQUE on asset_number keeps a duplicate out even
// if the counter were wrong.
constexpr Migration kMigrations[] = {
    {1,
     "CREATE TABLE provisioning ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
     " station TEXT NOT NULL,"
     " started_at TEXT NOT NULL,"
     " finished_at TEXT,"
     " serial TEXT NOT NULL,"
     " usb_path TEXT NOT NULL,"
     " profile_name TEXT NOT NULL,"
     " profile_sha256 TEXT NOT NULL,"
     " outcome TEXT NOT NULL,"
     " firmware TEXT,"
     " settings TEXT,"
     " error TEXT,"
     " exit_status INTEGER,"
     " duration_ms INTEGER,"
     " asset_number INTEGER UNIQUE);"
     "CREATE INDEX provisioning_serial ON provisioning (serial, outcome);"
     "CREATE INDEX provisioning_station ON provisioning (station, outcome);"
     "CREATE TABLE asset_counter (next_number INTEGER NOT NULL);"
     "INSERT INTO asset_counter VALUES (0)",
     "CREATE TABLE provisioning ("
     " id BIGSERIAL PRIMARY KEY,"
     " station TEXT NOT NULL,"
     " started_at TEXT NOT NULL,"
     " finished_at TEXT,"
     " serial TEXT NOT NULL,"
     " usb_path TEXT NOT NULL,"
     " profile_name TEXT NOT NULL,"
     " profile_sha256 TEXT NOT NULL,"
     " outcome TEXT NOT NULL,"
     " firmware TEXT,"
     " settings TEXT,"
     " error TEXT,"
     " exit_status INTEGER,"
     " duration_ms BIGINT,"
     " asset_number BIGINT UNIQUE);"
     "CREATE INDEX provisioning_serial ON provisioning (serial, outcome);"
     "CREATE INDEX provisioning_station ON provisioning (station, outcome);"
     "CREATE TABLE asset_counter (next_number BIGINT NOT NULL);"
     "INSERT INTO asset_counter VALUES (0)"},
    // Version 2: the problem of a failed row in the provisioning library's
    // words ("transfer_failed"); exit_status stays, filled as before, so
    // older programs, exports and queries read the same.
    {2, "ALTER TABLE provisioning ADD COLUMN problem TEXT", "ALTER TABLE provisioning ADD COLUMN problem TEXT"},
};

}  // namespace

std::span<const Migration> migrations() { return kMigrations; }

std::string rowColumns(int version)
{
    return std::string("id, station, started_at, COALESCE(finished_at, ''), serial, usb_path, profile_name, "
                       "profile_sha256, outcome, COALESCE(firmware, ''), COALESCE(settings, ''), "
                       "COALESCE(error, ''), exit_status, duration_ms, asset_number, ") +
           (version >= 2 ? "COALESCE(problem, '')" : "''");
}

}  // namespace ledger::schema
