// apply's ledger options (--ledger, --station, --once, --asset-number) and
// the session they open.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "application.h"
#include "provision/ledger_session.h"
#include "exit_status.h"

namespace corvanectl {

void addLedgerOptions(CLI::App& apply, LedgerOptions& options);

// The station's ledger, open, with what its last run left reported on err;
// nothing when no --ledger was given. A Failure (status 1) when the ledger
// cannot be used: nothing was sent yet.
Failure openSession(const LedgerOptions& options, const std::string& profilePath, const Settings& profile,
                  Streams& io, OpenedSession& opened);

}  // namespace corvanectl
