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
};

}  // namespace

std::span<const Migration> migrations() { return kMigrations; }

}  // namespace ledger::schema
