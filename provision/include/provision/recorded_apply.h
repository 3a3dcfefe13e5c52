// apply with a ledger: each reader's row is written "started" before the
// first request reaches it and completed after the read-back, so no reader
// is ever configured without its row.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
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

// What a caller asks of the ledger for an apply.
struct LedgerRequest {
    std::string locator;      // an SQLite file or a postgresql:// string; empty: no ledger
    std::string station;      // the station's name in the ledger; empty: this host's name
    std::string profileName;  // what each row names the profile by (apply's file name)
    bool once = false;
    std::optional<int64_t> assetStart;
    // How long a lost connection to a PostgreSQL server is tried again.
    std::chrono::milliseconds reconnectWait{60000};
};

// The station's ledger, open, and its session; both empty without a
// ledger.
struct OpenedSession {
    std::unique_ptr<ledger::Ledger> ledger;
    std::unique_ptr<LedgerSession> session;
};

// Told each line about a lost connection being made again; called from the
// thread of the reader whose row found it lost.
using LedgerNotice = std::function<void(const std::string& text)>;

// Opens the ledger a request names, claims its station and reports on err
// what its last run left; nothing when the request names no ledger. A
// Failure (BadInput) when the ledger cannot be used: nothing was sent yet.
Failure openSession(const LedgerRequest& request, const Settings& profile, std::ostream& err,
                    LedgerNotice reconnectNotice, OpenedSession& opened);

// apply's job with the reader's row around it: the version is read for the
// row, the change written and (when verify) read back, and with an asset
// number its data block written and read back.
ReaderJob recordedSettingsJob(Settings change, bool verify, StopCheck stop, LedgerSession& session);

// How apply runs on each reader: whether the change is read back, the stop
// checked between settings, and the ledger session that records it (none:
// no row).
struct ApplyOptions {
    bool verify = true;
    StopCheck stop;
    LedgerSession* ledger = nullptr;
};

// apply's job on one reader, recorded when the options hold a session.
ReaderJob applyJob(Settings change, ApplyOptions options);

}  // namespace provision
