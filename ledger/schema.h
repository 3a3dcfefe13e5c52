// The ledger's tables, as migrations from one schema version to the next.
// The table ledger_schema holds the version a ledger is at; opening a
// ledger applies the migrations it lacks, and refuses a newer version.
#pragma once

#include <span>
#include <string>

namespace ledger::schema {

// The version this program writes.
inline constexpr int kVersion = 2;

struct Migration {
    int toVersion;
    const char* sqlite;    // statements separated by ';'
    const char* postgres;  // one multi-statement text
};

std::span<const Migration> migrations();

// The columns every query of rows selects, in the order Row is read from,
// for a ledger at this version: one read and not migrated (a ledger only
// read is left at its version) gives '' for a column it lacks.
std::string rowColumns(int version);

}  // namespace ledger::schema
