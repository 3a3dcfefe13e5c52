/*
 * Reads a reader's settings and presents them twice, as JSON in the outcome's result and as text
 * for people. showJob wraps show as a job that runs on an opened reader's Steps. show fills the
 * outcome from the main settings first and, when asked, reads the older command set and appends
 * its values to both forms. A failed read ends the job at once with that failure in the outcome.
 */
#include "provision/show.h"

#include "provision/apply.h"
#include "provision/frame_log.h"
#include "provision/text.h"

namespace provision {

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

// Stops at the first failing read, leaving the later fields at their defaults; show therefore uses
// the values just when no failure comes back.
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
    // An unset list and an empty one both read as "(none)".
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
           "\nmode: " + modeWord(settings.mode.value_or(0)) + "\nend format: unknown (the reader cannot report it)\n";
}

// Extends what show has already stored, so it must run after the result and text are assigned, or
// they would overwrite it. The JSON carries the raw codes, the text their names.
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
    // Merges the settings in beside version; assigning instead would lose that key.
    outcome.result.update(toJson(settings));
    // Set after the merge so that null stands whatever toJson gave. settingsFromJson skips a null
    // end_format, which lets this output serve as a profile.
    outcome.result["end_format"] = nullptr;  // written only: the reader has no getter
    outcome.text = describe(settings, version);
    if (withOlder) {
        OlderSettings older;
        // On failure the main settings stay in result and text, but the outcome counts as failed
        // and outcomeJson then prints just the error.
        if ((outcome.failure = readOlderSettings(steps, older))) return outcome;
        addOlder(outcome, older);
    }
    return outcome;
}

}  // namespace

ReaderJob showJob(bool withOlder)
{
    // withOlder is captured by value because the job runs after showJob has returned.
    return [withOlder](Steps& steps) { return show(steps, withOlder); };
}

}  // namespace provision
