// corvanectl show [--lf]: what the reader holds, by name; --lf adds what
// the older command set reports.
#include "command.h"
#include "output/on_readers.h"
#include "provision/apply.h"
#include "provision/text.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

using reader::Reader;

// What the older command set reports.
struct OlderSettings {
    std::string version;
    uint8_t idFormat = 0;
    uint8_t icFormat = 0;
    uint8_t ic7Format = 0;  // the older set's one value; its output keys keep their names
    uint8_t mode = 0;
    Reader::DataBlock block{};
};

Failure readOlderSettings(Steps& steps, OlderSettings& settings)
{
    std::vector<uint8_t> version;
    if (Failure fault = steps.read("reading the LF version", version, &Reader::lfVersion)) return fault;
    settings.version = versionText(version);
    if (Failure fault = steps.read("reading the LF ID format", settings.idFormat, &Reader::lfIdFormat))
        return fault;
    if (Failure fault = steps.read("reading the LF IC format", settings.icFormat, &Reader::lfIcFormat))
        return fault;
    if (Failure fault = steps.read("reading the LF IC2 format", settings.ic7Format, &Reader::lfIc7Format))
        return fault;
    if (Failure fault = steps.read("reading the LF mode", settings.mode, &Reader::lfMode)) return fault;
    return steps.read("reading the data block", settings.block, &Reader::readData);
}

// Human text of the settings show reads.
std::string describe(const Settings& settings, const std::string& version)
{
    auto names = [&](FormatList list) {
        std::string text;
        for (uint8_t code : settings.formats(list).value_or(std::vector<uint8_t>{}))
            text += (text.empty() ? "" : ", ") + formatName(list, code);
        return text.empty() ? std::string("(none)") : text;
    };
    return "firmware: " + printable(version) + "\nID formats: " + names(FormatList::Id) +
           "\nIC formats (4UID): " + names(FormatList::Ic) +
           "\nIC formats (7UID): " + names(FormatList::Ic7) +
           "\nprefix: " + std::string(reader::prefix::wordOf(settings.prefix.value_or(false))) +
           "\nmode: " + modeWord(settings.mode.value_or(0)) + "\n";
}

void addOlder(ReaderOutcome& outcome, const OlderSettings& older)
{
    outcome.result["lf"] = {{"version", older.version},
                            {"id_format", older.idFormat},
                            {"ic_format", older.icFormat},
                            {"ic2_format", older.ic7Format},
                            {"mode", older.mode},
                            {"data", hexBytes(older.block, "")}};
    // The older set's one value per list is a code of the same list.
    outcome.text += "LF firmware: " + printable(older.version) +
                    "\nLF ID format: " + formatName(FormatList::Id, older.idFormat) +
                    "\nLF IC format: " + formatName(FormatList::Ic, older.icFormat) +
                    "\nLF IC2 format: " + formatName(FormatList::Ic7, older.ic7Format) +
                    "\nLF mode: " + modeWord(older.mode) +
                    "\nLF data: " + hexBytes(older.block, "") + "\n";
}

ReaderOutcome show(Steps& steps, bool withOlder)
{
    ReaderOutcome outcome;
    Settings settings;
    std::string version;
    if ((outcome.failure = readSettings(steps, settings, version))) return outcome;
    outcome.result = {{"version", version}};
    outcome.result.update(toJson(settings));
    outcome.text = describe(settings, version);
    if (withOlder) {
        OlderSettings older;
        if ((outcome.failure = readOlderSettings(steps, older))) return outcome;
        addOlder(outcome, older);
    }
    return outcome;
}

class ShowCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        CLI::App* show = line.add_subcommand("show", "what the reader holds");
        show->add_flag("--lf", withOlder_, "also what the older command set reports");
        return show;
    }

    int run(Context& context) override
    {
        const bool withOlder = withOlder_;
        return runOnChosen(context, [withOlder](Steps& steps) { return show(steps, withOlder); },
                           AllReadersText::Blocks);
    }

private:
    bool withOlder_ = false;
};

}  // namespace

std::unique_ptr<Command> makeShowCommand() { return std::make_unique<ShowCommand>(); }

}  // namespace corvanectl
