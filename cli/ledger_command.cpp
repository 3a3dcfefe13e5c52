#include "ledger_command.h"

#include <regex>

#include "ledger.h"
#include "row_export.h"
#include "text_output.h"

namespace corvanectl {

namespace {

// A date, or a date and time, as the rows hold them ("2026-03-01",
// "2026-03-01T08:00"): the start times are compared as text.
bool isTimePrefix(const std::string& text)
{
    static const std::regex kTime(R"(\d{4}-\d{2}-\d{2}(T\d{2}(:\d{2}(:\d{2}(\.\d{1,3})?)?)?Z?)?)");
    return std::regex_match(text, kTime);
}

}  // namespace

int printLedger(const LedgerQuery& query, std::ostream& out, std::ostream& err)
{
    ledger::RowFilter filter;
    filter.station = query.station;
    filter.serial = query.serial;
    if (!query.since.empty()) {
        if (!isTimePrefix(query.since)) {
            err << "corvanectl: --since: '" << query.since
                << "' is no UTC date or time (e.g. 2026-03-01 or 2026-03-01T08:00)\n";
            return code(ExitStatus::BadInput);
        }
        filter.since = query.since;
    }
    if (!query.outcome.empty()) {
        filter.outcome = ledger::outcomeNamed(query.outcome);
        if (!filter.outcome) {
            err << "corvanectl: --outcome: '" << query.outcome
                << "' is none of started, configured, failed, already provisioned, interrupted\n";
            return code(ExitStatus::BadInput);
        }
    }
    auto opened = ledger::Ledger::open(query.locator, ledger::Access::Read);
    if (!opened) {
        err << "corvanectl: --ledger: " << opened.error().message << '\n';
        return code(ExitStatus::BadInput);
    }
    const auto rows = opened.value()->rows(filter);
    if (!rows) {
        err << "corvanectl: --ledger: " << rows.error().message << '\n';
        return code(ExitStatus::BadInput);
    }
    switch (query.form) {
    case LedgerQuery::Form::Csv: out << ledger::csvOf(*rows); break;
    case LedgerQuery::Form::Json: out << ledger::jsonOf(*rows); break;
    case LedgerQuery::Form::Lines:
        if (rows->empty()) out << "No rows.\n";
        // A serial is whatever the reader announced: escaped for the terminal.
        for (const ledger::Row& row : *rows) out << printable(ledger::lineOf(row)) << '\n';
        break;
    }
    return code(ExitStatus::Success);
}

}  // namespace corvanectl
