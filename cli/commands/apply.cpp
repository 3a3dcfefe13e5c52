// corvanectl apply FILE [--watch]: writes the settings of a profile, on the
// chosen readers or, with --watch, on each reader as it is plugged in.
#include "command.h"
#include "interrupts.h"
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
        apply->add_flag("--no-verify", noVerify_, "do not read the settings back");
        return apply;
    }

    int run(Context& context) override
    {
        Settings change = settingsFromProfile(readProfile(profile_, context.io.in), profileName());
        if (change.empty()) throw InputError(profile_ + ": the profile holds no setting");
        if (!watch_)
            return runOnChosen(context, writeSettingsJob(std::move(change), !noVerify_, takeInterrupts(context)));
        if (context.options.readerGiven || context.options.all) {
            context.io.err << "corvanectl: apply --watch configures each reader as it arrives; "
                              "--reader and --all do not apply\n";
            return code(ExitStatus::BadInput);
        }
        return code(runStation(context, writeSettingsJob(std::move(change), !noVerify_)).firstFailure);
    }

private:
    std::string profileName() const { return profile_ == "-" ? "standard input" : profile_; }

    std::string profile_;
    bool watch_ = false;
    bool noVerify_ = false;
};

}  // namespace

std::unique_ptr<Command> makeApplyCommand() { return std::make_unique<ApplyCommand>(); }

}  // namespace corvanectl
