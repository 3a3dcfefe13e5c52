// corvanectl ledger list|export|show: the rows of a ledger, for people,
// as CSV or as JSON. Reading never creates a ledger.
#pragma once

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

// Prints the rows; returns the exit status (1 when the query or the ledger
// cannot be used, with the reason on err).
int printLedger(const LedgerQuery& query, std::ostream& out, std::ostream& err);

}  // namespace corvanectl
