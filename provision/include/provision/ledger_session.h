// The ledger a recorded apply writes its rows into, opened as apply opens
// it: the ledger, the station's claim on its name, and what the station's
// last run left "started" told and marked interrupted.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "provision/recorded_apply.h"

namespace provision {

struct LedgerOptions {
    std::string locator;  // an SQLite file or a postgresql:// string; empty: no ledger
    std::string station;  // empty: this machine's host name
    bool once = false;
    std::optional<int64_t> assetStart;
    // How long a lost connection to a PostgreSQL server is tried again.
    std::chrono::milliseconds reconnectWait{60000};
};

struct OpenedSession {
    std::unique_ptr<ledger::Ledger> ledger;
    std::unique_ptr<LedgerSession> session;
};

// Told as the ledger connects again after a lost connection.
using ReconnectNotice = std::function<void(const std::string& text)>;

// Opens the session; nothing when no ledger is named. A Failure (BadInput)
// when the ledger cannot be used: nothing was sent yet. profileName is what
// rows name the profile by. Waits for another program's lock and the rows
// a previous run left are told on err.
Failure openSession(const LedgerOptions& options, const std::string& profileName, const Settings& profile,
                    std::ostream& err, ReconnectNotice notice, OpenedSession& opened);

}  // namespace provision
