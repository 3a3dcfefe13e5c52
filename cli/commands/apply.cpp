// corvanectl apply FILE [--watch]: writes the settings of a profile, on the
// chosen readers or, with --watch, on each reader as it is plugged in; with
// --ledger each reader gets a row in the provisioning ledger.
#include "command.h"
#include "interrupts.h"
#include "commands/station.h"
#include "options/ledger_options.h"
#include "output/on_readers.h"
#include "provision/profile_file.h"
#include "provision/recorded_apply.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

class ApplyCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        CLI::App* apply = line.add_subcommand("apply", "write the settings of a profile (show --json output)");
        apply->add_option("file", profile_, "the profile, or - for standard input")->required();
        apply->add_flag("--watch", watch_, "configure each reader as it is plugged in, until Ctrl-C");
        apply->add_flag("--include-attached", includeAttached_,
                        "with --watch: configure the readers attached when it starts, first");
        apply->add_flag("--no-verify", noVerify_, "do not read the settings back");
        addLedgerOptions(*apply, ledger_);
        return apply;
    }

    int run(Context& context) override
    {
        Settings change = settingsFromProfile(readProfile(profile_, context.io.in), profileName());
        if (change.empty()) throw InputError(profile_ + ": the profile holds no setting");
        if (includeAttached_ && !watch_)
            throw InputError("--include-attached belongs to --watch; without it apply configures the "
                             "attached reader (or every one with --all)");
        if (watch_ && (context.options.readerGiven || context.options.all)) {
            context.io.err << "corvanectl: apply --watch configures each reader as it arrives; "
                              "--reader and --all do not apply\n";
            return code(ExitStatus::BadInput);
        }
        // The ledger is opened before any reader is looked at: one that
        // cannot be used touches none.
        OpenedSession ledger;
        if (Failure fault = openSession(ledger_, profile_, change, context.io, ledger)) {
            context.io.err << "corvanectl: " << fault.message << '\n';
            return code(fault.problem);
        }
        LedgerSession* session = ledger.session.get();
        // Ctrl-C finishes the setting in flight on the chosen readers; the
        // station stops between readers as before.
        const StopCheck stop = watch_ ? StopCheck{} : takeInterrupts(context);
        const ReaderJob job = applyJob(std::move(change), {!noVerify_, stop, session});
        const auto lost = [session] { return session && session->lost; };
        const int status = watch_ ? code(runStation(context, job, includeAttached_, session).firstFailure) : runOnChosen(context, job);
        return lost() ? code(Problem::LedgerLost) : status;
    }

private:
    std::string profileName() const { return profile_ == "-" ? "standard input" : profile_; }

    std::string profile_;
    bool watch_ = false;
    bool includeAttached_ = false;
    bool noVerify_ = false;
    LedgerOptions ledger_;
};

}  // namespace

std::unique_ptr<Command> makeApplyCommand() { return std::make_unique<ApplyCommand>(); }

}  // namespace corvanectl
