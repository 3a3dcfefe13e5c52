// The ledger's tables, as migrations from one schema version to the next.
// The table ledger_schema holds the version a ledger is at; opening a
// ledger applies the migrations it lacks, and refuses a newer version.
#pragma once

#include <span>

namespace ledger::schema {

// The version this program writes.
inline constexpr int kVersion = 1;

struct Migration {
    int toVersion;
    const char* sqlite;    // statements separated by ';'
    const char* postgres;  // one multi-statement text
};

std::span<const Migration> migrations();

// The columns every query of rows selects, in the order Row is read from.
inline constexpr const char* kRowColumns =
    "id, station, started_at, COALESCE(finished_at, ''), serial, usb_path, profile_name, profile_sha256, "
    "outcome, COALESCE(firmware, ''), COALESCE(settings, ''), COALESCE(error, ''), exit_status, "
    "duration_ms, asset_number";

}  // namespace ledger::schema
