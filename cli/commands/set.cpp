// corvanectl set: writes the settings given, and only those, then reads
// them back.
#include "command.h"
#include "interrupts.h"
#include "options/number_options.h"
#include "output/on_readers.h"
#include "provision/apply.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

class SetCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        set_ = line.add_subcommand("set", "write settings; only those given are sent");
        set_->add_option("--id-formats", idFormats_, "ID formats, e.g. A,V");
        set_->add_option("--ic-formats", icFormats_, "IC (4UID) formats, e.g. MFD,MFL");
        set_->add_option("--ic7-formats", ic7Formats_, "IC (7UID) formats, e.g. 14H_Forward");
        set_->add_option("--mode", mode_, "lf, hf or dual");
        set_->add_option("--prefix", prefix_, "on or off");
        set_->add_option("--end-format", endFormat_, "end format code 0-255 (written; the reader cannot report it)")
            ->check(wholeNumberIn("--end-format", 0, 255));
        set_->add_flag("--no-verify", noVerify_, "do not read the settings back");
        return set_;
    }

    int run(Context& context) override
    {
        // The input is checked before the interrupts are taken and before runOnChosen() is called,
        // so a bad value ends the command with no setting sent.
        Settings settings = change();
        return runOnChosen(context, writeSettingsJob(std::move(settings), !noVerify_, takeInterrupts(context)));
    }

private:
    // The settings given, checked; InputError when one is bad or none is given.
    Settings change() const
    {
        Settings change;
        const std::pair<FormatList, const char*> lists[] = {
            {FormatList::Id, "--id-formats"}, {FormatList::Ic, "--ic-formats"}, {FormatList::Ic7, "--ic7-formats"}};
        for (const auto& [list, name] : lists)
            if (const CLI::Option* option = set_->get_option(name); option->count())
                change.formats(list) = parseFormatList(list, option->as<std::string>());
        if (set_->get_option("--mode")->count()) change.mode = parseMode(mode_);
        if (set_->get_option("--prefix")->count()) change.prefix = parsePrefix(prefix_);
        if (set_->get_option("--end-format")->count()) change.endFormat = uint8_t(endFormat_);
        if (change.empty())
            throw InputError("set: nothing to set; give --id-formats, --ic-formats, "
                             "--ic7-formats, --mode, --prefix or --end-format");
        return change;
    }

    CLI::App* set_ = nullptr;
    std::string idFormats_, icFormats_, ic7Formats_, mode_, prefix_;
    unsigned endFormat_ = 0;
    bool noVerify_ = false;
};

}  // namespace

std::unique_ptr<Command> makeSetCommand() { return std::make_unique<SetCommand>(); }

}  // namespace corvanectl
