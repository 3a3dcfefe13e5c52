// corvanectl ledger list|show|export: the rows of a provisioning ledger.
#include "options/blank_values.h"
#include "command.h"
#include "commands/ledger_command.h"
#include "provision/settings.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

// The options of all three subcommands write into one shared query; run checks it, settles the
// output form and passes it to printLedger.
class LedgerCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        CLI::App* command = line.add_subcommand("ledger", "the rows of a provisioning ledger");
        command->require_subcommand(1);
        command->fallthrough();
        CLI::App* list = command->add_subcommand("list", "the rows, one a line");
        show_ = command->add_subcommand("show", "one reader's history");
        // Fills the same field as --serial does for list and export, which is why show does not
        // get that option below.
        show_->add_option("serial", query_.serial, "the reader's serial")->required();
        export_ = command->add_subcommand("export", "the rows as CSV or JSON");
        auto* csv = export_->add_flag("--csv", query_.csv, "CSV (RFC 4180) with a header row");
        // The subcommand's own flag, apart from the global --json: after export it sets the
        // query's field, not the global option.
        auto* json = export_->add_flag("--json", query_.json, "a JSON array");
        csv->excludes(json);
        for (CLI::App* sub : {list, show_, export_}) {
            sub->add_option("--ledger", query_.locator, "the ledger: an SQLite file or a postgresql:// string")
                ->required();
            // These filters belong to list and export; show is already narrowed to one serial.
            if (sub != show_) {
                sub->add_option("--since", query_.since, "rows started at or after this UTC date or time");
                sub->add_option("--station", query_.station, "rows of this station");
                sub->add_option("--serial", query_.serial, "rows of this serial");
                sub->add_option("--outcome", query_.outcome,
                                "rows with this outcome: started, configured, failed, already provisioned, "
                                "interrupted");
            }
            sub->fallthrough();
        }
        return command;
    }

    int run(Context& context) override
    {
        // An empty serial would filter nothing and list every reader's rows.
        if (show_->parsed() && isBlank(query_.serial)) throw InputError("ledger show: give the reader's serial");
        // Export insists on a form of its own. A global --json placed before the command does not
        // count, so "--json ledger export" without a flag after it is refused.
        if (export_->parsed()) {
            if (!query_.csv && !query_.json) throw InputError("ledger export: give --csv or --json");
            // The two flags exclude each other, so without CSV it must be JSON.
            query_.form = query_.csv ? LedgerQuery::Form::Csv : LedgerQuery::Form::Json;
        } else if (context.options.json) {
            // For list and show the global option selects JSON; without it the form keeps the
            // query's default.
            query_.form = LedgerQuery::Form::Json;
        }
        return printLedger(query_, context.io.out, context.io.err);
    }

private:
    LedgerQuery query_;
    CLI::App* show_ = nullptr;
    CLI::App* export_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> makeLedgerCommand() { return std::make_unique<LedgerCommand>(); }

}  // namespace corvanectl
