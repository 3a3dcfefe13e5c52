#include "application.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "exit_status.h"
#include "operations.h"
#include "progress_display.h"
#include "reader_list.h"
#include "settings.h"
#include "text_output.h"
#include "verbose_observer.h"
#include "watch.h"

#ifndef CORVANECTL_VERSION
#define CORVANECTL_VERSION "0"
#endif

namespace corvanectl {

namespace {

// Everything the command line asked for.
struct CommandLine {
    std::string reader;
    bool readerGiven = false;
    bool all = false;
    bool json = false;
    bool verbose = false;
    bool withOlder = false;
    bool noVerify = false;
    bool watch = false;
    std::string idFormats, icFormats, ic7Formats, mode, prefix;
    std::string profile;
    std::string hex;
};

std::vector<uint8_t> parseHex(const std::string& text, const std::string& what)
{
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '-') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw InputError(what + ": '" + std::string(1, c) + "' is not a hex digit");
        digits += c;
    }
    if (digits.size() % 2)
        throw InputError(what + ": an odd number of hex digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A profile is a few hundred bytes; anything much larger is not one, and
// /dev/zero would never end.
constexpr size_t kLargestProfile = 1 << 20;

std::string readProfileFrom(std::istream& from, const std::string& path)
{
    std::string text;
    char chunk[4096];
    while (from.read(chunk, sizeof chunk) || from.gcount() > 0) {
        text.append(chunk, size_t(from.gcount()));
        if (text.size() > kLargestProfile) throw InputError(path + ": larger than 1 MiB, no profile");
    }
    if (from.bad()) throw InputError(path + ": cannot be read");
    return text;
}

std::string readProfile(const std::string& path, std::istream& in)
{
    if (path == "-") return readProfileFrom(in, "standard input");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputError(path + ": cannot be read");
    return readProfileFrom(file, path);
}

nlohmann::json listJson(const std::vector<ReaderInfo>& readers)
{
    nlohmann::json list = nlohmann::json::array();
    for (const ReaderInfo& reader : readers) {
        nlohmann::json entry = {{"position", reader.position},
                                {"path", reader.node},
                                {"syspath", reader.path},
                                {"serial", reader.serial ? nlohmann::json(*reader.serial) : nlohmann::json()},
                                {"usb_path", reader.usbPath},
                                {"release", reader.bcdDevice},
                                {"accessible", reader.accessible}};
        if (!reader.accessible) entry["error"] = std::strerror(openErrorOf(reader));
        list.push_back(entry);
    }
    return list;
}

std::string listLine(const ReaderInfo& reader)
{
    char release[8];
    std::snprintf(release, sizeof release, "%x.%02x", reader.bcdDevice >> 8, reader.bcdDevice & 0xFF);
    std::string line = std::to_string(reader.position) + "  " + reader.node + "  serial " +
                       printable(reader.serial.value_or("-")) + "  version " + release + "  usb " +
                       (reader.usbPath.empty() ? "-" : reader.usbPath) + "  ";
    return line + (reader.accessible ? "accessible"
                                     : std::string("not accessible: ") + std::strerror(openErrorOf(reader)));
}

// The attached readers; -v shows the search's decisions.
reader::Result<std::vector<ReaderInfo>> listAttached(reader::platform::HidPlatform& hid, FrameLog* log)
{
    std::optional<VerboseObserver> observer;
    if (log) observer.emplace(*log, "search");
    return attachedReaders(hid, observer ? &*observer : nullptr);
}

int listCommand(reader::platform::HidPlatform& hid, const CommandLine& line, Streams& io, FrameLog* log)
{
    const auto listed = listAttached(hid, log);
    if (!listed) {
        io.err << "corvanectl: " << listed.error().describe() << '\n';
        return code(ExitStatus::NoReader);
    }
    const std::vector<ReaderInfo>& readers = listed.value();
    if (line.json) {
        io.out << jsonText(listJson(readers), 2) << '\n';
        return code(ExitStatus::Success);
    }
    if (readers.empty()) io.out << "No reader attached.\n";
    bool inaccessible = false;
    for (const ReaderInfo& reader : readers) {
        io.out << listLine(reader) << '\n';
        inaccessible = inaccessible || !reader.accessible;
    }
    if (inaccessible)
        io.out << "A reader that is not accessible needs the udev rule 70-rfid-reader.rules "
                  "(see corvanectl(1)).\n";
    return code(ExitStatus::Success);
}

// The readers the command runs on, or a fault.
Fault chooseReaders(reader::platform::HidPlatform& hid, const CommandLine& line, FrameLog* log,
                    std::vector<ReaderInfo>& chosen)
{
    const auto listed = listAttached(hid, log);
    if (!listed) return faultOf(listed.error(), "", "listing the readers");
    const std::vector<ReaderInfo>& readers = listed.value();
    if (line.readerGiven) {
        const auto reader = findReader(readers, line.reader);
        if (!reader && readersMatching(readers, line.reader).size() > 1)
            return {ExitStatus::NoneChosen, "'" + line.reader + "' fits several readers; choose one by its node "
                                            "(`corvanectl list`)"};
        if (!reader)
            return {ExitStatus::NoReader, "no reader matches '" + line.reader +
                                              "' (give a position, node, sysfs path or serial "
                                              "from `corvanectl list`)"};
        chosen = {*reader};
        return {};
    }
    if (readers.empty()) return {ExitStatus::NoReader, "no reader attached"};
    if (line.all || readers.size() == 1) {
        chosen = readers;
        return {};
    }
    std::string message = std::to_string(readers.size()) +
                          " readers are attached; choose one with --reader or all with --all:";
    for (const ReaderInfo& reader : readers) message += "\n  " + listLine(reader);
    return {ExitStatus::NoneChosen, message};
}

int runOnChosen(reader::platform::HidPlatform& hid, const CommandLine& line, const Request& request,
                Streams& io, FrameLog* log)
{
    // One listing for every chosen reader: each opens from it without
    // searching again.
    std::vector<ReaderInfo> readers;
    if (Fault fault = chooseReaders(hid, line, log, readers)) {
        io.err << "corvanectl: " << fault.message << '\n';
        return code(fault.status);
    }
    if (log)
        for (const ReaderInfo& reader : readers) log->note(reader.node, "search: chose " + reader.path);
    if (!line.all) {
        const ReaderOutcome outcome = runOn(hid, readers.front(), request, log);
        if (outcome.fault) {
            io.err << "corvanectl: " << outcome.fault.message << '\n';
            return code(outcome.fault.status);
        }
        if (line.json)
            io.out << jsonText(outcome.result, 2) << '\n';
        else
            io.out << outcome.text;
        return code(ExitStatus::Success);
    }

    // Every reader in a thread of its own. On a terminal each reader's line
    // follows its steps, when the lines fit on the screen and -v does not
    // write there too; elsewhere a line each as it finishes.
    std::optional<ProgressDisplay> display;
    if (io.terminal && !line.json && !log && readers.size() < io.terminal->rows) {
        std::vector<std::string> names;
        for (const ReaderInfo& reader : readers) names.push_back(readerName(reader));
        display.emplace(io.out, std::move(names), io.terminal->columns);
    }
    std::vector<ReaderOutcome> outcomes(readers.size());
    std::mutex printing;
    const auto runReader = [&](size_t i) {
        StepNotice notice;
        if (display) notice = [&, i](const std::string& step) { display->step(i, step); };
        outcomes[i] = runOn(hid, readers[i], request, log, notice);
        const bool failed = bool(outcomes[i].fault);
        const std::string text = failed ? oneLine(outcomes[i].fault.message) : oneLine(outcomes[i].text, ";");
        if (display) {
            display->finish(i, failed, text);
        } else if (!line.json) {
            std::lock_guard lock(printing);
            io.out << readerName(readers[i]) << ": " << (failed ? "failed: " : "") << text << '\n'
                   << std::flush;
        }
    };
    // A reader whose thread cannot be started (the process's thread limit)
    // runs on this thread once the others are under way.
    std::vector<std::thread> threads;
    std::vector<size_t> withoutThread;
    for (size_t i = 0; i < readers.size(); ++i) {
        try {
            threads.emplace_back(runReader, i);
        } catch (const std::system_error&) {
            withoutThread.push_back(i);
        }
    }
    for (const size_t i : withoutThread) runReader(i);
    for (std::thread& thread : threads) thread.join();
    if (display) display->close();

    int status = code(ExitStatus::Success);
    nlohmann::json results = nlohmann::json::array();
    for (size_t i = 0; i < readers.size(); ++i) {
        results.push_back(outcomeJson(readers[i], outcomes[i]));
        if (outcomes[i].fault && status == code(ExitStatus::Success))
            status = code(outcomes[i].fault.status);
    }
    if (line.json) io.out << jsonText(results, 2) << '\n';
    return status;
}

}  // namespace

int run(int argc, const char* const* argv, Streams& io)
{
    CLI::App app{"corvanectl — configure USB HID RFID card readers from the command line"};
    app.name("corvanectl");
    app.footer(std::string("Readers are chosen by position (from list), node (/dev/hidraw3), sysfs path "
                           "or serial number.\n\n") + kExitStatusHelp);
    app.set_version_flag("--version", "corvanectl " CORVANECTL_VERSION);
    app.require_subcommand(1);
    app.fallthrough();

    CommandLine line;
    auto* readerOption = app.add_option("-r,--reader", line.reader,
                                        "the reader: position, node, sysfs path or serial");
    auto* allFlag = app.add_flag("-a,--all", line.all, "run on every attached reader, in parallel");
    readerOption->excludes(allFlag);
    app.add_flag("--json", line.json, "output for scripts");
    app.add_flag("-v,--verbose", line.verbose,
                 "frames sent and received, with time stamps, and the search's decisions on stderr");

    auto* list = app.add_subcommand("list", "the attached readers");
    auto* show = app.add_subcommand("show", "what the reader holds");
    show->add_flag("--lf", line.withOlder, "also what the older command set reports");
    auto* set = app.add_subcommand("set", "write settings; only those given are sent");
    set->add_option("--id-formats", line.idFormats, "ID formats, e.g. A,V");
    set->add_option("--ic-formats", line.icFormats, "IC (4UID) formats, e.g. MFD,MFL");
    set->add_option("--ic7-formats", line.ic7Formats, "IC (7UID) formats, e.g. 14H_Forward");
    set->add_option("--mode", line.mode, "lf, hf or dual");
    set->add_option("--prefix", line.prefix, "on or off");
    set->add_flag("--no-verify", line.noVerify, "do not read the settings back");
    auto* apply = app.add_subcommand("apply", "write the settings of a profile (show --json output)");
    apply->add_option("file", line.profile, "the profile, or - for standard input")->required();
    apply->add_flag("--watch", line.watch,
                    "configure each reader as it is plugged in, until Ctrl-C");
    apply->add_flag("--no-verify", line.noVerify, "do not read the settings back");
    auto* data = app.add_subcommand("data", "the 20-byte data block (older command set)");
    data->require_subcommand(1);
    auto* dataRead = data->add_subcommand("read", "print the data block in hex");
    auto* dataWrite = data->add_subcommand("write", "write the data block");
    dataWrite->add_option("hex", line.hex, "exactly 20 bytes of hex")->required();
    auto* raw = app.add_subcommand("raw", "one feature report, for diagnosis");
    raw->require_subcommand(1);
    auto* rawSend = raw->add_subcommand("send", "send one feature report");
    rawSend->add_option("hex", line.hex, "the report in hex, report id first")->required();
    auto* rawGet = raw->add_subcommand("get", "read one feature report");
    int reportId = 1;
    rawGet->add_option("--report-id", reportId, "the report id asked for (default 1)")
        ->check(CLI::Range(0, 255));
    for (CLI::App* sub : {data, raw}) sub->fallthrough();
    for (CLI::App* sub : {dataRead, dataWrite, rawSend, rawGet}) sub->fallthrough();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, io.out, io.err);
        return status == 0 ? code(ExitStatus::Success) : code(ExitStatus::BadInput);
    }

    line.readerGiven = readerOption->count() > 0;
    if (line.readerGiven && line.reader.empty()) {
        io.err << "corvanectl: --reader: an empty text names no reader\n";
        return code(ExitStatus::BadInput);
    }
    FrameLog frameLog(io.err);
    FrameLog* log = line.verbose ? &frameLog : nullptr;
    const std::unique_ptr<reader::platform::HidPlatform> hid = reader::systemPlatform();
    if (list->parsed()) return listCommand(*hid, line, io, log);

    // Everything is checked before any reader is looked at.
    Request request;
    try {
        if (show->parsed()) {
            request.operation = Operation::Show;
            request.withOlder = line.withOlder;
        } else if (set->parsed()) {
            request.operation = Operation::Set;
            const std::pair<FormatList, CLI::Option*> lists[] = {
                {FormatList::Id, set->get_option("--id-formats")},
                {FormatList::Ic, set->get_option("--ic-formats")},
                {FormatList::Ic7, set->get_option("--ic7-formats")}};
            for (const auto& [formatList, option] : lists)
                if (option->count())
                    request.change.formats(formatList) =
                        parseFormatList(formatList, option->as<std::string>());
            if (set->get_option("--mode")->count()) request.change.mode = parseMode(line.mode);
            if (set->get_option("--prefix")->count()) request.change.prefix = parsePrefix(line.prefix);
            if (request.change.empty())
                throw InputError("set: nothing to set; give --id-formats, --ic-formats, "
                                 "--ic7-formats, --mode or --prefix");
        } else if (apply->parsed()) {
            request.operation = Operation::Set;
            request.change = settingsFromProfile(readProfile(line.profile, io.in));
            if (request.change.empty())
                throw InputError(line.profile + ": the profile holds no setting");
        } else if (dataRead->parsed()) {
            request.operation = Operation::DataRead;
        } else if (dataWrite->parsed()) {
            request.operation = Operation::DataWrite;
            const std::vector<uint8_t> block = parseHex(line.hex, "data write");
            if (block.size() != kDataBlockSize)
                throw InputError("data write: " + std::to_string(block.size()) +
                                 " bytes given; the data block takes exactly 20");
            std::copy(block.begin(), block.end(), request.block.begin());
        } else if (rawSend->parsed()) {
            request.operation = Operation::RawSend;
            request.report = parseHex(line.hex, "raw send");
            if (request.report.empty() || request.report.size() > 33)
                throw InputError("raw send: a report takes 1 to 33 bytes, report id first");
        } else if (rawGet->parsed()) {
            request.operation = Operation::RawGet;
            request.reportId = uint8_t(reportId);
        }
    } catch (const InputError& error) {
        io.err << "corvanectl: " << error.what() << '\n';
        return code(ExitStatus::BadInput);
    }
    request.verify = !line.noVerify;

    if (line.watch) {
        if (line.readerGiven || line.all) {
            io.err << "corvanectl: apply --watch configures each reader as it arrives; "
                      "--reader and --all do not apply\n";
            return code(ExitStatus::BadInput);
        }
        const WatchSummary summary = watchAndApply(*hid, request, line.json, io.out, io.err, log, io.stopFd,
                                                   io.watching, io.watchingContext);
        return code(summary.firstFailure);
    }
    return runOnChosen(*hid, line, request, io, log);
}

}  // namespace corvanectl
