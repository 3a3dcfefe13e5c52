// apply with a ledger: each reader's row is written "started" before the
// first request reaches it and completed after the read-back, so no reader
// is ever configured without its row.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "provision/problem.h"
#include "ledger.h"
#include "provision/steps.h"
#include "provision/apply.h"
#include "provision/settings.h"

namespace provision {

struct LedgerSession {
    ledger::Ledger& ledger;
    std::string station;
    std::string profileName;    // the profile's file name
    std::string profileSha256;  // of the profile's canonical JSON
    bool once = false;          // leave readers the ledger holds as configured with this profile
    std::optional<int64_t> assetStart;
    ledger::Reconnect reconnect;  // how a lost connection to a server is made again
    // Set when the ledger stopped taking rows: the station stops, exit 5.
    std::atomic<bool> lost{false};
};

// Opens the ledger for apply; a Failure with exit status 1 when it cannot be
// used. Nothing is sent to any reader before this. A wait for another
// program's lock is told on err as it begins and ends.
Failure openLedger(const std::string& locator, std::unique_ptr<ledger::Ledger>& opened, std::ostream& err);

// The SHA-256 by which rows name a profile: of its settings as canonical
// JSON (sorted keys, no spaces), so a re-indented file is the same profile.
std::string profileHash(const Settings& profile);

// Tells on err which readers an earlier run of this station left
// "started" (it died midway), and marks them interrupted.
Failure reportInterrupted(LedgerSession& session, std::ostream& err);

// apply's job with the reader's row around it: the version is read for the
// row, the change written and (when verify) read back, and with an asset
// number its data block written and read back.
ReaderJob recordedSettingsJob(Settings change, bool verify, StopCheck stop, LedgerSession& session);

}  // namespace provision
