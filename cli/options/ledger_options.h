// apply's ledger options (--ledger, --station, --once, --asset-number) and
// the session they open.
#pragma once

#include <CLI/CLI.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "application.h"
#include "provision/recorded_apply.h"
#include "exit_status.h"

namespace corvanectl {

struct LedgerOptions {
    std::string locator;  // empty: no ledger
    std::string station;
    bool once = false;
    std::optional<int64_t> assetStart;
    // How long a lost connection to a PostgreSQL server is tried again.
    std::chrono::milliseconds reconnectWait{60000};
};

void addLedgerOptions(CLI::App& apply, LedgerOptions& options);

// The station's ledger for these options, open, with what its last run
// left reported on err; nothing when no --ledger was given. A Failure
// (status 1) when the ledger cannot be used: nothing was sent yet.
Failure openSession(const LedgerOptions& options, const std::string& profilePath, const Settings& profile,
                  Streams& io, OpenedSession& opened);

}  // namespace corvanectl
