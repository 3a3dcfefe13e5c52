/*
 * Reads, writes and verifies a reader's settings through the named steps of one open reader. An
 * apply writes the change setting by setting, recording each success in a second Settings, then
 * reads back just what that record holds. Comparing the record with the change tells a finished
 * run from a stopped one and supplies the words for what was and was not written. The end format
 * is written but never read back, so it stays out of what is reported as verified.
 */
#include "provision/apply.h"

#include <algorithm>

namespace provision {

namespace {

using reader::formats::kLists;
using reader::Reader;

const char* listName(FormatList list)
{
    switch (list) {
    case FormatList::Id: return "the ID formats";
    case FormatList::Ic: return "the IC formats";
    case FormatList::Ic7: return "the 7UID formats";
    }
    return "";
}

Failure readFormats(Steps& steps, FormatList list, std::vector<uint8_t>& codes)
{
    // The three getters share one signature, so a member pointer picks the list and one read call
    // serves them all.
    const auto getter = list == FormatList::Id   ? &Reader::idFormats
                        : list == FormatList::Ic ? &Reader::icFormats
                                                 : &Reader::ic7Formats;
    return steps.read(std::string("reading ") + listName(list), codes, getter);
}

Failure writeFormats(Steps& steps, FormatList list, const std::vector<uint8_t>& codes)
{
    const auto setter = list == FormatList::Id   ? &Reader::setIdFormats
                        : list == FormatList::Ic ? &Reader::setIcFormats
                                                 : &Reader::setIc7Formats;
    return steps.write(std::string("setting ") + listName(list), setter, std::span(codes));
}

// "the ID formats, the prefix"
std::string namesOf(const Settings& settings)
{
    std::string names;
    const auto add = [&](const char* name) { names += (names.empty() ? "" : ", ") + std::string(name); };
    for (FormatList list : kLists)
        if (settings.formats(list)) add(listName(list));
    if (settings.prefix) add("the prefix");
    if (settings.mode) add("the mode");
    if (settings.endFormat) add("the end format");
    return names;
}

// The settings the reader can report, without the end format.
Settings verifiable(Settings settings)
{
    // Works on its own copy, so the caller's settings keep their end format.
    settings.endFormat.reset();
    return settings;
}

// "the ID formats written and read back; the mode, the data block not written"
std::string whatWasWritten(const Settings& written, const Settings& change, bool verified,
                           const std::string& writtenAfter)
{
    // Collects what the change asked for and the record lacks; a setting the change never held
    // stays unset here and is not named.
    Settings rest;
    for (FormatList list : kLists)
        if (!written.formats(list)) rest.formats(list) = change.formats(list);
    if (!written.prefix) rest.prefix = change.prefix;
    if (!written.mode) rest.mode = change.mode;
    if (!written.endFormat) rest.endFormat = change.endFormat;
    std::string left = namesOf(rest);
    if (!writtenAfter.empty()) left += (left.empty() ? "" : ", ") + writtenAfter;
    const Settings reported = verifiable(written);
    std::string done = namesOf(reported) + (verified ? " written and read back" : " written");
    // The end format gets its own clause, so "read back" never covers it. With the prefix and end
    // format written and verified and "the data block" pending, the text is "the prefix written
    // and read back; the end format written; the reader cannot report it; the data block not
    // written".
    if (written.endFormat) done = reported.empty() ? kEndFormatWritten : done + "; " + kEndFormatWritten;
    return (written.empty() ? std::string("nothing written") : done) + "; " + left + " not written";
}

}  // namespace

// Cuts the version at its first zero byte, or takes all the bytes when there is none: 56 31 00 00
// (hex) gives "V1".
std::string versionText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t(0)));
}

// Stops at the first failed read, leaving in settings what was read until then. The end format is
// left untouched, as no getter exists for it.
Failure readSettings(Steps& steps, Settings& settings, std::string& version)
{
    std::vector<uint8_t> versionBytes;
    if (Failure failure = steps.read("reading the version", versionBytes, &Reader::version)) return failure;
    version = versionText(versionBytes);
    for (FormatList list : kLists) {
        std::vector<uint8_t> codes;
        if (Failure failure = readFormats(steps, list, codes)) return failure;
        settings.formats(list) = codes;
    }
    uint8_t enter = 0;
    if (Failure failure = steps.read("reading the prefix", enter, &Reader::enter)) return failure;
    settings.prefix = reader::prefix::isOn(enter);
    uint8_t mode = 0;
    if (Failure failure = steps.read("reading the mode", mode, &Reader::mode)) return failure;
    settings.mode = mode;
    return {};
}

// Sends the settings present in change in a fixed order: lists, prefix, mode, end format. The stop
// is asked before each one, never during a write. A stop returns no failure, so the caller must
// compare written with change to notice it. Each setting enters written only after its write
// succeeded, which makes written true to the reader even when a later step fails.
Failure writeSettings(Steps& steps, const Settings& change, const StopCheck& stop, Settings& written)
{
    const auto stopping = [&] { return stop && stop(); };
    for (FormatList list : kLists)
        if (const auto& codes = change.formats(list)) {
            if (stopping()) return {};
            if (Failure failure = writeFormats(steps, list, *codes)) return failure;
            written.formats(list) = codes;
        }
    if (change.prefix) {
        if (stopping()) return {};
        if (Failure failure = steps.write("setting the prefix", &Reader::setEnter,
                                      reader::prefix::valueOf(*change.prefix)))
            return failure;
        written.prefix = change.prefix;
    }
    if (change.mode) {
        if (stopping()) return {};
        if (Failure failure = steps.write("setting the mode", &Reader::setMode, *change.mode)) return failure;
        written.mode = change.mode;
    }
    if (change.endFormat) {
        if (stopping()) return {};
        if (Failure failure = steps.write("setting the end format", &Reader::lfSetEndFormat, *change.endFormat))
            return failure;
        written.endFormat = change.endFormat;
    }
    return {};
}

// Reads back each reportable setting that change holds and ends at the first difference with
// Refused. The value read is stored in readBack before it is compared, so a caller that passes one
// also sees the value that differed. The stop is not asked here.
Failure verifySettings(Steps& steps, const Settings& change, Settings* readBack)
{
    Settings ignored;
    Settings& got = readBack ? *readBack : ignored;
    const std::string& node = steps.node();
    for (FormatList list : kLists) {
        const auto& wanted = change.formats(list);
        if (!wanted) continue;
        std::vector<uint8_t> held;
        if (Failure failure = readFormats(steps, list, held)) return failure;
        got.formats(list) = held;
        // Vectors compare element by element, so the same codes in another order count as a
        // difference.
        if (held != *wanted)
            return {Problem::Refused, node + ": " + info(list).jsonKey + " read back differ from those set"};
    }
    if (change.prefix) {
        uint8_t held = 0;
        if (Failure failure = steps.read("reading the prefix", held, &Reader::enter)) return failure;
        got.prefix = reader::prefix::isOn(held);
        if (reader::prefix::isOn(held) != *change.prefix)
            return {Problem::Refused, node + ": the prefix read back differs"};
    }
    if (change.mode) {
        uint8_t held = 0;
        if (Failure failure = steps.read("reading the mode", held, &Reader::mode)) return failure;
        got.mode = held;
        if (held != *change.mode)
            return {Problem::Refused, node + ": the mode read back differs"};
    }
    return {};
}

// Writes, optionally verifies, then decides whether the run was stopped. The writtenAfter text
// names something the caller writes once this succeeds, such as a data block; here it serves the
// messages and the last stop check, and nothing is sent for it.
Failure applySettings(Steps& steps, const Settings& change, bool verify, const StopCheck& stop, Settings* readBack,
                    const std::string& writtenAfter)
{
    Settings written;
    // A reader pulled out or failing midway says what it holds of the
    // change, as a stop does.
    if (Failure failure = writeSettings(steps, change, stop, written)) {
        // Passes false for verified even when verification was asked for, because no read-back has
        // run at this point.
        failure.message += "; " + whatWasWritten(written, change, false, writtenAfter);
        return failure;
    }
    // Verifies written rather than change: after a stop, settings that were never sent would
    // otherwise be reported as differing.
    if (verify)
        if (Failure failure = verifySettings(steps, written, readBack)) {
            // A difference already names its setting; a broken transfer does not tell what the
            // reader now holds, so that is added.
            if (failure.problem == Problem::TransferFailed) {
                failure.message += "; " + namesOf(written) + " written, not all read back";
                if (!writtenAfter.empty()) failure.message += "; " + writtenAfter + " not written";
            }
            return failure;
        }
    // The first test catches a stop between settings. The second asks once more when the caller
    // still has something to write, so that a stop prevents it. With nothing to follow, a stop
    // arriving after the last write does not turn a complete change into an interruption.
    if (written != change || (!writtenAfter.empty() && stop && stop()))
        return {Problem::Interrupted,
                steps.node() + ": stopped; " + whatWasWritten(written, change, verify, writtenAfter)};
    return {};
}

nlohmann::json configuredResult(const Settings& change, bool verify)
{
    // Verified needs at least one setting that can be read back: a change holding just the end
    // format gives "verified": false even with verify on, and "read_back": false beside its code.
    nlohmann::json result = {{"configured", true}, {"verified", verify && !verifiable(change).empty()}};
    if (change.endFormat) result["end_format"] = {{"code", *change.endFormat}, {"read_back", false}};
    return result;
}

std::string configuredText(const Settings& change, bool verify)
{
    const bool verified = verify && !verifiable(change).empty();
    return std::string(verified ? "configured and verified" : "configured") +
           (change.endFormat ? std::string("; ") + kEndFormatWritten : "");
}

ReaderJob writeSettingsJob(Settings change, bool verify, StopCheck stop)
{
    // The job keeps its own change and stop check, since it may run after the caller's arguments
    // are gone.
    return [change = std::move(change), verify, stop = std::move(stop)](Steps& steps) {
        ReaderOutcome outcome;
        // The assignment is the condition: a failure is stored in the outcome and returned with
        // result and text still empty.
        if ((outcome.failure = applySettings(steps, change, verify, stop))) return outcome;
        outcome.result = configuredResult(change, verify);
        outcome.text = configuredText(change, verify) + "\n";
        return outcome;
    };
}

}  // namespace provision
