// corvanectl apply FILE [--watch]: writes the settings of a profile, on the
// chosen readers or, with --watch, on each reader as it is plugged in.
#include "command.h"
#include "commands/station.h"
#include "on_readers.h"
#include "profile_file.h"
#include "reader_settings.h"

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
        return apply;
    }

    int run(Context& context) override
    {
        Settings change = settingsFromProfile(readProfile(profile_, context.io.in));
        if (change.empty()) throw InputError(profile_ + ": the profile holds no setting");
        if (includeAttached_ && !watch_)
            throw InputError("--include-attached belongs to --watch; without it apply configures the "
                             "attached reader (or every one with --all)");
        ReaderJob job = writeSettingsJob(std::move(change), !noVerify_);
        if (!watch_) return runOnChosen(context, job);
        if (context.options.readerGiven || context.options.all) {
            context.io.err << "corvanectl: apply --watch configures each reader as it arrives; "
                              "--reader and --all do not apply\n";
            return code(ExitStatus::BadInput);
        }
        return code(runStation(context, job, includeAttached_).firstFailure);
    }

private:
    std::string profile_;
    bool watch_ = false;
    bool includeAttached_ = false;
    bool noVerify_ = false;
};

}  // namespace

std::unique_ptr<Command> makeApplyCommand() { return std::make_unique<ApplyCommand>(); }

}  // namespace corvanectl
