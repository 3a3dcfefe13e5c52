// How much room the disk under a ledger has left: SQLite says "database or
// disk is full" or "disk I/O error" alike when a write fails, and only the
// free space tells whether the disk is full.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ledger {

// Below this a ledger's disk counts as full: a commit of a few rows needs
// pages for the data, the index and the journal.
inline constexpr uint64_t kFullBelowBytes = 1024 * 1024;

// The bytes an ordinary user may still write in the folder; none when the
// folder cannot be asked.
std::optional<uint64_t> freeBytesIn(const std::string& folder);

// "the disk is full: 12.0 KiB free in /srv/station", or "3.2 GiB free in
// /srv/station" when it is not.
std::string freeSpaceNote(uint64_t freeBytes, const std::string& folder);

}  // namespace ledger
