#include "operations.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "text_output.h"
#include "verbose_observer.h"

namespace corvanectl {

namespace {

using reader::formats::kLists;
using reader::Reader;

// The steps of a command on one reader: each is named to the caller (a
// progress display) before it runs, and the core's answer becomes a Fault
// that says what was being done.
class Steps {
public:
    Steps(Reader& reader, const StepNotice& notice) : reader_(reader), notice_(notice) {}

    Reader& reader() { return reader_; }

    // Runs a getter of the reader and takes its value.
    template <typename T, typename Getter, typename... Args>
    Fault read(const std::string& what, T& into, Getter getter, Args&&... args)
    {
        announce(what);
        auto result = std::invoke(getter, reader_, std::forward<Args>(args)...);
        if (!result) return faultOf(result.error(), reader_.info().node, what);
        into = std::move(result.value());
        return {};
    }

    // Runs a setter of the reader.
    template <typename Setter, typename... Args>
    Fault write(const std::string& what, Setter setter, Args&&... args)
    {
        announce(what);
        const reader::Status status = std::invoke(setter, reader_, std::forward<Args>(args)...);
        return status ? faultOf(*status, reader_.info().node, what) : Fault{};
    }

    void announce(const std::string& what)
    {
        if (notice_) notice_(what);
    }

private:
    Reader& reader_;
    const StepNotice& notice_;
};

// The reader's version bytes as text, up to the first zero.
std::string versionText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t(0)));
}

const char* listName(FormatList list)
{
    switch (list) {
    case FormatList::Id: return "the ID formats";
    case FormatList::Ic: return "the IC formats";
    case FormatList::Ic7: return "the 7UID formats";
    }
    return "";
}

Fault readFormats(Steps& steps, FormatList list, std::vector<uint8_t>& codes)
{
    const auto getter = list == FormatList::Id   ? &Reader::idFormats
                        : list == FormatList::Ic ? &Reader::icFormats
                                                 : &Reader::ic7Formats;
    return steps.read(std::string("reading ") + listName(list), codes, getter);
}

Fault writeFormats(Steps& steps, FormatList list, const std::vector<uint8_t>& codes)
{
    const auto setter = list == FormatList::Id   ? &Reader::setIdFormats
                        : list == FormatList::Ic ? &Reader::setIcFormats
                                                 : &Reader::setIc7Formats;
    return steps.write(std::string("setting ") + listName(list), setter, std::span(codes));
}

Fault readSettings(Steps& steps, Settings& settings, std::string& version)
{
    std::vector<uint8_t> versionBytes;
    if (Fault fault = steps.read("reading the version", versionBytes, &Reader::version)) return fault;
    version = versionText(versionBytes);
    for (FormatList list : kLists) {
        std::vector<uint8_t> codes;
        if (Fault fault = readFormats(steps, list, codes)) return fault;
        settings.formats(list) = codes;
    }
    uint8_t enter = 0;
    if (Fault fault = steps.read("reading the prefix", enter, &Reader::enter)) return fault;
    settings.prefix = reader::prefix::isOn(enter);
    uint8_t mode = 0;
    if (Fault fault = steps.read("reading the mode", mode, &Reader::mode)) return fault;
    settings.mode = mode;
    return {};
}

Fault writeSettings(Steps& steps, const Settings& change)
{
    for (FormatList list : kLists)
        if (const auto& codes = change.formats(list))
            if (Fault fault = writeFormats(steps, list, *codes)) return fault;
    if (change.prefix)
        if (Fault fault = steps.write("setting the prefix", &Reader::setEnter,
                                      reader::prefix::valueOf(*change.prefix)))
            return fault;
    if (change.mode)
        if (Fault fault = steps.write("setting the mode", &Reader::setMode, *change.mode)) return fault;
    return {};
}

// Reads back what the change sets and compares; a Fault when they differ.
Fault verifySettings(Steps& steps, const Settings& change)
{
    const std::string& node = steps.reader().info().node;
    for (FormatList list : kLists) {
        const auto& wanted = change.formats(list);
        if (!wanted) continue;
        std::vector<uint8_t> held;
        if (Fault fault = readFormats(steps, list, held)) return fault;
        if (held != *wanted)
            return {ExitStatus::ReaderRefused, node + ": " + info(list).jsonKey + " read back differ from those set"};
    }
    if (change.prefix) {
        uint8_t held = 0;
        if (Fault fault = steps.read("reading the prefix", held, &Reader::enter)) return fault;
        if (reader::prefix::isOn(held) != *change.prefix)
            return {ExitStatus::ReaderRefused, node + ": the prefix read back differs"};
    }
    if (change.mode) {
        uint8_t held = 0;
        if (Fault fault = steps.read("reading the mode", held, &Reader::mode)) return fault;
        if (held != *change.mode)
            return {ExitStatus::ReaderRefused, node + ": the mode read back differs"};
    }
    return {};
}

// What the older command set reports.
struct OlderSettings {
    std::string version;
    uint8_t idFormat = 0;
    uint8_t icFormat = 0;
    uint8_t ic7Format = 0;  // the older set's one value; its output keys keep their names
    uint8_t mode = 0;
    reader::Reader::DataBlock block{};
};

Fault readOlderSettings(Steps& steps, OlderSettings& settings)
{
    std::vector<uint8_t> version;
    if (Fault fault = steps.read("reading the LF version", version, &Reader::lfVersion)) return fault;
    settings.version = versionText(version);
    if (Fault fault = steps.read("reading the LF ID format", settings.idFormat, &Reader::lfIdFormat))
        return fault;
    if (Fault fault = steps.read("reading the LF IC format", settings.icFormat, &Reader::lfIcFormat))
        return fault;
    if (Fault fault = steps.read("reading the LF IC2 format", settings.ic7Format, &Reader::lfIc7Format))
        return fault;
    if (Fault fault = steps.read("reading the LF mode", settings.mode, &Reader::lfMode)) return fault;
    return steps.read("reading the data block", settings.block, &Reader::readData);
}

ReaderOutcome show(Steps& steps, bool withOlder)
{
    ReaderOutcome outcome;
    Settings settings;
    std::string version;
    if ((outcome.fault = readSettings(steps, settings, version))) return outcome;
    outcome.result = {{"version", version}};
    outcome.result.update(toJson(settings));
    outcome.text = describe(settings, version);
    if (withOlder) {
        OlderSettings older;
        if ((outcome.fault = readOlderSettings(steps, older))) return outcome;
        outcome.result["lf"] = {{"version", older.version},
                                {"id_format", older.idFormat},
                                {"ic_format", older.icFormat},
                                {"ic2_format", older.ic7Format},
                                {"mode", older.mode},
                                {"data", hexBytes(older.block, "")}};
        outcome.text += "LF version: " + printable(older.version) +
                        "\nLF ID format: " + std::to_string(older.idFormat) +
                        "\nLF IC format: " + std::to_string(older.icFormat) +
                        "\nLF IC2 format: " + std::to_string(older.ic7Format) +
                        "\nLF mode: " + std::to_string(older.mode) +
                        "\nLF data: " + hexBytes(older.block, "") + "\n";
    }
    return outcome;
}

}  // namespace

std::string describe(const Settings& settings, const std::string& version)
{
    auto names = [&](FormatList list) {
        std::string text;
        for (uint8_t code : settings.formats(list).value_or(std::vector<uint8_t>{}))
            text += (text.empty() ? "" : ", ") + formatName(list, code);
        return text.empty() ? std::string("(none)") : text;
    };
    return "version: " + printable(version) + "\nID formats: " + names(FormatList::Id) +
           "\nIC formats (4UID): " + names(FormatList::Ic) +
           "\nIC formats (7UID): " + names(FormatList::Ic7) +
           "\nprefix: " + std::string(reader::prefix::wordOf(settings.prefix.value_or(false))) +
           "\nmode: " + modeWord(settings.mode.value_or(0)) + "\n";
}

ReaderOutcome runOn(reader::platform::HidPlatform& hid, const ReaderInfo& info,
                    const Request& request, FrameLog* log, const StepNotice& notice)
{
    ReaderOutcome outcome;
    if (!info.accessible) {
        outcome.fault = {ExitStatus::NoAccess, accessAdvice(info, openErrorOf(info))};
        return outcome;
    }
    if (notice) notice("opening");
    std::optional<VerboseObserver> observer;
    if (log) observer.emplace(*log, info.node);
    auto opened = reader::openListed(hid, info, observer ? &*observer : nullptr);
    if (!opened) {
        outcome.fault = faultOf(opened.error(), info.node, "opening it");
        return outcome;
    }
    Steps steps(opened.value(), notice);

    switch (request.operation) {
    case Operation::Show:
        return show(steps, request.withOlder);
    case Operation::Set:
        if ((outcome.fault = writeSettings(steps, request.change))) return outcome;
        if (request.verify && (outcome.fault = verifySettings(steps, request.change))) return outcome;
        outcome.result = {{"configured", true}, {"verified", request.verify}};
        outcome.text = request.verify ? "configured and verified\n" : "configured\n";
        return outcome;
    case Operation::DataRead: {
        Reader::DataBlock block{};
        if ((outcome.fault = steps.read("reading the data block", block, &Reader::readData)))
            return outcome;
        outcome.result = {{"data", hexBytes(block, "")}};
        outcome.text = hexBytes(block, "") + "\n";
        return outcome;
    }
    case Operation::DataWrite:
        if ((outcome.fault = steps.write("writing the data block", &Reader::writeData, request.block)))
            return outcome;
        outcome.result = {{"written", true}};
        outcome.text = "data block written\n";
        return outcome;
    case Operation::RawSend:
        if ((outcome.fault = steps.write("sending the report", &Reader::sendReport, std::span(request.report))))
            return outcome;
        outcome.result = {{"sent", hexBytes(request.report, "")}};
        outcome.text = "sent\n";
        return outcome;
    case Operation::RawGet: {
        std::vector<uint8_t> report;
        if ((outcome.fault = steps.read("reading a report", report, &Reader::fetchReport, request.reportId)))
            return outcome;
        outcome.result = {{"report", hexBytes(report, "")}};
        outcome.text = hexBytes(report) + "\n";
        return outcome;
    }
    }
    return outcome;
}

}  // namespace corvanectl
