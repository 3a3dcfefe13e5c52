// corvanectl ledger list|export|show: the rows of a ledger, for people,
// as CSV or as JSON. Reading never creates a ledger.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "exit_status.h"

namespace corvanectl {

struct LedgerQuery {
    enum class Form { Lines, Csv, Json };
    std::string locator;
    Form form = Form::Lines;
    std::string since, station, serial, outcome;  // filters; empty: all
    bool csv = false, json = false;               // export --csv, --json
};

// A --since text ("2026-03-01", "2026-03-01T08:00Z") as the text the rows'
// start times are compared with; nullopt when it is no UTC date or time.
std::optional<std::string> timePrefix(const std::string& text);

// Prints the rows; returns the exit status (1 when the query or the ledger
// cannot be used, with the reason on err).
int printLedger(const LedgerQuery& query, std::ostream& out, std::ostream& err);

}  // namespace corvanectl
