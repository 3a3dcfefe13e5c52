// What the ledger holds: one row per reader per run of a station.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledger {

// A row is written Started before the first request reaches the reader and
// completed with one of the others; a station that dies leaves Started,
// which its next start turns into Interrupted.
enum class Outcome { Started, Configured, Failed, AlreadyProvisioned, Interrupted };

// The word a row holds, e.g. "already provisioned".
const char* nameOf(Outcome outcome);
std::optional<Outcome> outcomeNamed(std::string_view name);

using RowId = int64_t;

// What is known of a reader before anything is sent to it.
struct Attempt {
    std::string serial;
    std::string usbPath;
    std::string profileName;    // the profile's file name
    std::string profileSha256;  // of the profile's canonical JSON, lower-case hex
};

// What is known once the reader is done with.
struct Completion {
    Outcome outcome = Outcome::Configured;
    std::string firmware;   // the reader's version text; empty when never read
    std::string settings;   // the settings read back, as JSON; empty when none
    std::string error;      // why it failed; empty otherwise
    int exitStatus = 0;     // corvanectl's exit status for this reader
    // The asset number written into the reader's data block and read back;
    // none when the reader does not hold one from this row.
    std::optional<int64_t> assetNumber;
    // The provisioning library's word for what went wrong ("transfer_failed");
    // empty when nothing did, and in rows of ledgers before version 2.
    std::string problem;
};

struct Row {
    RowId id = 0;
    std::string station;
    std::string startedAt;   // UTC, ISO 8601 with milliseconds
    std::string finishedAt;  // empty while started
    Attempt attempt;
    Completion completion;
    std::optional<int64_t> durationMs;
    std::optional<int64_t> assetNumber;
};

// Rows to list; an empty member does not filter.
struct RowFilter {
    std::string since;  // ISO 8601, compared with the start time ("2026-12-16" works)
    std::string station;
    std::string serial;
    std::optional<Outcome> outcome;
};

}  // namespace ledger
