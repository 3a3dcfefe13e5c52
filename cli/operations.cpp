#include "operations.h"

#include <memory>

namespace corvanectl {

namespace {

constexpr FormatList kLists[] = {FormatList::Id, FormatList::Ic, FormatList::Ic7};

Fault readSettings(Reader& reader, Settings& settings, std::string& version)
{
    if (Fault fault = reader.version(version)) return fault;
    for (FormatList list : kLists) {
        std::vector<uint8_t> codes;
        if (Fault fault = reader.formats(int(list), codes)) return fault;
        settings.formats(list) = codes;
    }
    bool prefix = false;
    if (Fault fault = reader.prefix(prefix)) return fault;
    settings.prefix = prefix;
    uint8_t mode = 0;
    if (Fault fault = reader.mode(mode)) return fault;
    settings.mode = mode;
    return {};
}

Fault writeSettings(Reader& reader, const Settings& change)
{
    for (FormatList list : kLists)
        if (const auto& codes = change.formats(list))
            if (Fault fault = reader.setFormats(int(list), *codes)) return fault;
    if (change.prefix)
        if (Fault fault = reader.setPrefix(*change.prefix)) return fault;
    if (change.mode)
        if (Fault fault = reader.setMode(*change.mode)) return fault;
    return {};
}

ReaderOutcome show(Reader& reader, bool withOlder)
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
        if ((outcome.fault = reader.olderSettings(older))) return outcome;
        outcome.result["lf"] = {{"version", older.version},
                                {"id_format", older.idFormat},
                                {"ic_format", older.icFormat},
                                {"ic2_format", older.ic2Format},
                                {"mode", older.mode},
                                {"data", hexBytes(older.block, "")}};
        outcome.text += "LF version: " + older.version +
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
    return "version: " + version + "\nID formats: " + names(FormatList::Id) +
           "\nIC formats (4UID): " + names(FormatList::Ic) +
           "\nIC formats (7UID): " + names(FormatList::Ic7) +
           "\nprefix: " + (settings.prefix.value_or(false) ? "on" : "off") +
           "\nmode: " + modeWord(settings.mode.value_or(0)) + "\n";
}

Fault verifySettings(Reader& reader, const Settings& change)
{
    for (FormatList list : kLists) {
        const auto& wanted = change.formats(list);
        if (!wanted) continue;
        std::vector<uint8_t> held;
        if (Fault fault = reader.formats(int(list), held)) return fault;
        if (held != *wanted)
            return {ExitStatus::ReaderRefused,
                    reader.info().node + ": " + info(list).jsonKey + " read back differ from those set"};
    }
    if (change.prefix) {
        bool held = false;
        if (Fault fault = reader.prefix(held)) return fault;
        if (held != *change.prefix)
            return {ExitStatus::ReaderRefused, reader.info().node + ": the prefix read back differs"};
    }
    if (change.mode) {
        uint8_t held = 0;
        if (Fault fault = reader.mode(held)) return fault;
        if (held != *change.mode)
            return {ExitStatus::ReaderRefused, reader.info().node + ": the mode read back differs"};
    }
    return {};
}

ReaderOutcome runOn(const ReaderInfo& info, const Request& request, FrameLog* log)
{
    ReaderOutcome outcome;
    if (!info.accessible) {
        outcome.fault = {ExitStatus::NoAccess, accessAdvice(info)};
        return outcome;
    }
    const std::unique_ptr<Reader> reader = Reader::open(info, log, outcome.fault);
    if (!reader) return outcome;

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
        std::array<uint8_t, kDataBlockSize> block{};
        if ((outcome.fault = reader->readData(block))) return outcome;
        outcome.result = {{"data", hexBytes(block, "")}};
        outcome.text = hexBytes(block, "") + "\n";
        return outcome;
    }
    case Operation::DataWrite:
        if ((outcome.fault = reader->writeData(request.block))) return outcome;
        outcome.result = {{"written", true}};
        outcome.text = "data block written\n";
        return outcome;
    case Operation::RawSend:
        if ((outcome.fault = reader->sendReport(request.report))) return outcome;
        outcome.result = {{"sent", hexBytes(request.report, "")}};
        outcome.text = "sent\n";
        return outcome;
    case Operation::RawGet: {
        std::vector<uint8_t> report;
        if ((outcome.fault = reader->getReport(request.reportId, report))) return outcome;
        outcome.result = {{"report", hexBytes(report, "")}};
        outcome.text = hexBytes(report) + "\n";
        return outcome;
    }
    }
    return outcome;
}

}  // namespace corvanectl
