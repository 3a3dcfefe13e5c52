#include "operations.h"

#include <cstring>

#include "text_output.h"
#include "verbose_observer.h"

namespace corvanectl {

namespace {

constexpr FormatList kLists[] = {FormatList::Id, FormatList::Ic, FormatList::Ic7};

Fault check(const reader::Reader& reader, const reader::Status& status, const std::string& what)
{
    return status ? faultOf(*status, reader.info().node, what) : Fault{};
}

template <typename T>
Fault take(const reader::Reader& reader, reader::Result<T> result, T& into, const std::string& what)
{
    if (!result) return faultOf(result.error(), reader.info().node, what);
    into = std::move(result.value());
    return {};
}

// The reader's version bytes as text, up to the first zero.
std::string versionText(const std::vector<uint8_t>& bytes)
{
    const char* text = reinterpret_cast<const char*>(bytes.data());
    return std::string(text, strnlen(text, bytes.size()));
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

Fault readFormats(reader::Reader& reader, FormatList list, std::vector<uint8_t>& codes)
{
    auto result = list == FormatList::Id   ? reader.idFormats()
                  : list == FormatList::Ic ? reader.icFormats()
                                           : reader.ic7Formats();
    return take(reader, std::move(result), codes, std::string("reading ") + listName(list));
}

Fault writeFormats(reader::Reader& reader, FormatList list, const std::vector<uint8_t>& codes)
{
    const reader::Status status = list == FormatList::Id   ? reader.setIdFormats(codes)
                                  : list == FormatList::Ic ? reader.setIcFormats(codes)
                                                           : reader.setIc7Formats(codes);
    return check(reader, status, std::string("setting ") + listName(list));
}

Fault readSettings(reader::Reader& reader, Settings& settings, std::string& version)
{
    std::vector<uint8_t> versionBytes;
    if (Fault fault = take(reader, reader.version(), versionBytes, "reading the version")) return fault;
    version = versionText(versionBytes);
    for (FormatList list : kLists) {
        std::vector<uint8_t> codes;
        if (Fault fault = readFormats(reader, list, codes)) return fault;
        settings.formats(list) = codes;
    }
    uint8_t enter = 0;
    if (Fault fault = take(reader, reader.enter(), enter, "reading the prefix")) return fault;
    settings.prefix = enter != 0;
    uint8_t mode = 0;
    if (Fault fault = take(reader, reader.mode(), mode, "reading the mode")) return fault;
    settings.mode = mode;
    return {};
}

Fault writeSettings(reader::Reader& reader, const Settings& change)
{
    for (FormatList list : kLists)
        if (const auto& codes = change.formats(list))
            if (Fault fault = writeFormats(reader, list, *codes)) return fault;
    if (change.prefix)
        if (Fault fault = check(reader, reader.setEnter(*change.prefix ? 1 : 0), "setting the prefix"))
            return fault;
    if (change.mode)
        if (Fault fault = check(reader, reader.setMode(*change.mode), "setting the mode")) return fault;
    return {};
}

// What the older command set reports.
struct OlderSettings {
    std::string version;
    uint8_t idFormat = 0;
    uint8_t icFormat = 0;
    uint8_t ic2Format = 0;
    uint8_t mode = 0;
    reader::Reader::DataBlock block{};
};

Fault readOlderSettings(reader::Reader& reader, OlderSettings& settings)
{
    std::vector<uint8_t> version;
    if (Fault fault = take(reader, reader.lfVersion(), version, "reading the LF version")) return fault;
    settings.version = versionText(version);
    if (Fault fault = take(reader, reader.lfIdFormat(), settings.idFormat, "reading the LF ID format"))
        return fault;
    if (Fault fault = take(reader, reader.lfIcFormat(), settings.icFormat, "reading the LF IC format"))
        return fault;
    if (Fault fault = take(reader, reader.lfIc2Format(), settings.ic2Format, "reading the LF IC2 format"))
        return fault;
    if (Fault fault = take(reader, reader.lfMode(), settings.mode, "reading the LF mode")) return fault;
    return take(reader, reader.readData(), settings.block, "reading the data block");
}

ReaderOutcome show(reader::Reader& reader, bool withOlder)
{
    ReaderOutcome outcome;
    Settings settings;
    std::string version;
    if ((outcome.fault = readSettings(reader, settings, version))) return outcome;
    outcome.result = {{"version", version}};
    outcome.result.update(toJson(settings));
    outcome.text = describe(settings, version);
    if (withOlder) {
        OlderSettings older;
        if ((outcome.fault = readOlderSettings(reader, older))) return outcome;
        outcome.result["lf"] = {{"version", older.version},
                                {"id_format", older.idFormat},
                                {"ic_format", older.icFormat},
                                {"ic2_format", older.ic2Format},
                                {"mode", older.mode},
                                {"data", hexBytes(older.block, "")}};
        outcome.text += "LF version: " + printable(older.version) +
                        "\nLF ID format: " + std::to_string(older.idFormat) +
                        "\nLF IC format: " + std::to_string(older.icFormat) +
                        "\nLF IC2 format: " + std::to_string(older.ic2Format) +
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
           "\nprefix: " + (settings.prefix.value_or(false) ? "on" : "off") +
           "\nmode: " + modeWord(settings.mode.value_or(0)) + "\n";
}

Fault verifySettings(reader::Reader& reader, const Settings& change)
{
    for (FormatList list : kLists) {
        const auto& wanted = change.formats(list);
        if (!wanted) continue;
        std::vector<uint8_t> held;
        if (Fault fault = readFormats(reader, list, held)) return fault;
        if (held != *wanted)
            return {ExitStatus::ReaderRefused,
                    reader.info().node + ": " + info(list).jsonKey + " read back differ from those set"};
    }
    if (change.prefix) {
        uint8_t held = 0;
        if (Fault fault = take(reader, reader.enter(), held, "reading the prefix")) return fault;
        if ((held != 0) != *change.prefix)
            return {ExitStatus::ReaderRefused, reader.info().node + ": the prefix read back differs"};
    }
    if (change.mode) {
        uint8_t held = 0;
        if (Fault fault = take(reader, reader.mode(), held, "reading the mode")) return fault;
        if (held != *change.mode)
            return {ExitStatus::ReaderRefused, reader.info().node + ": the mode read back differs"};
    }
    return {};
}

ReaderOutcome runOn(reader::platform::HidPlatform& hid, const ReaderInfo& info,
                    const Request& request, FrameLog* log)
{
    ReaderOutcome outcome;
    if (!info.accessible) {
        outcome.fault = {ExitStatus::NoAccess, accessAdvice(info, openErrorOf(info))};
        return outcome;
    }
    std::optional<VerboseObserver> observer;
    if (log) observer.emplace(*log, info.node);
    auto opened = reader::openListed(hid, info, observer ? &*observer : nullptr);
    if (!opened) {
        outcome.fault = faultOf(opened.error(), info.node, "opening it");
        return outcome;
    }
    reader::Reader* reader = &opened.value();

    switch (request.operation) {
    case Operation::Show:
        return show(*reader, request.withOlder);
    case Operation::Set:
        if ((outcome.fault = writeSettings(*reader, request.change))) return outcome;
        if (request.verify && (outcome.fault = verifySettings(*reader, request.change))) return outcome;
        outcome.result = {{"configured", true}, {"verified", request.verify}};
        outcome.text = request.verify ? "configured and verified\n" : "configured\n";
        return outcome;
    case Operation::DataRead: {
        reader::Reader::DataBlock block{};
        if ((outcome.fault = take(*reader, reader->readData(), block, "reading the data block")))
            return outcome;
        outcome.result = {{"data", hexBytes(block, "")}};
        outcome.text = hexBytes(block, "") + "\n";
        return outcome;
    }
    case Operation::DataWrite:
        if ((outcome.fault = check(*reader, reader->writeData(request.block), "writing the data block")))
            return outcome;
        outcome.result = {{"written", true}};
        outcome.text = "data block written\n";
        return outcome;
    case Operation::RawSend:
        if ((outcome.fault = check(*reader, reader->sendReport(request.report), "sending the report")))
            return outcome;
        outcome.result = {{"sent", hexBytes(request.report, "")}};
        outcome.text = "sent\n";
        return outcome;
    case Operation::RawGet: {
        std::vector<uint8_t> report;
        if ((outcome.fault = take(*reader, reader->fetchReport(request.reportId), report, "reading a report")))
            return outcome;
        outcome.result = {{"report", hexBytes(report, "")}};
        outcome.text = hexBytes(report) + "\n";
        return outcome;
    }
    }
    return outcome;
}

}  // namespace corvanectl
