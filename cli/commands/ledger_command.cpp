#include "commands/ledger_command.h"

#include <chrono>
#include <optional>
#include <regex>

#include "ledger.h"
#include "row_export.h"
#include "provision/text.h"
#include "exit_status.h"

namespace corvanectl {

// A date, or a date and time, as the rows hold them ("2026-03-01",
// "2026-03-01T08:00"), as the text to compare the start times with;
// nothing when it is no such time. Every time is UTC, so a closing Z says
// nothing and is dropped: kept, it would sort after the ':' of the rows'
// own times and leave out the rows of the minute it names.
std::optional<std::string> timePrefix(const std::string& text)
{
    static const std::regex kTime(R"((\d{4})-(\d{2})-(\d{2})(T(\d{2})(:(\d{2})(:(\d{2})(\.\d{1,3})?)?)?Z?)?)");
    std::smatch parts;
    if (!std::regex_match(text, parts, kTime)) return std::nullopt;
    const auto number = [&](int part) { return parts[part].matched ? std::stoi(parts[part].str()) : 0; };
    const std::chrono::year_month_day date{std::chrono::year(number(1)), std::chrono::month(unsigned(number(2))),
                                           std::chrono::day(unsigned(number(3)))};
    if (!date.ok() || number(5) > 23 || number(7) > 59 || number(9) > 59) return std::nullopt;
    return text.back() == 'Z' ? text.substr(0, text.size() - 1) : text;
}

int printLedger(const LedgerQuery& query, std::ostream& out, std::ostream& err)
{
    ledger::RowFilter filter;
    filter.station = query.station;
    filter.serial = query.serial;
    if (!query.since.empty()) {
        const auto since = timePrefix(query.since);
        if (!since) {
            err << "corvanectl: --since: '" << query.since
                << "' is no UTC date or time (e.g. 2026-03-01 or 2026-03-01T08:00)\n";
            return code(ExitStatus::BadInput);
        }
        filter.since = *since;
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
        // Serials come from the readers' USB descriptors: escaped for the
        // terminal, and a row stays one line.
        for (const ledger::Row& row : *rows) out << printable(ledger::lineOf(row)) << '\n';
        break;
    }
    return code(ExitStatus::Success);
}

}  // namespace corvanectl
