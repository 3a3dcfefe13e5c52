#include "reader_commands.h"

#include <stdexcept>
#include <utility>

namespace corvane {
namespace {

using reader::FormatList;
using reader::Mode;

constexpr size_t kLongestList = 26;  // the longest answer the reader library hands back
constexpr int32_t kModeWaitMilliseconds = 1000;

// A failure raised inside a call of a reader library, told apart from
// one raised by the window's own work around it.
class LibraryFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename Call>
int32_t callLibrary(Call&& call)
{
    try {
        return std::forward<Call>(call)();
    } catch (const std::exception& failure) {
        throw LibraryFailure(failure.what());
    }
}

const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::Lf: return "LF Mode";
    case Mode::Hf: return "HF Mode";
    case Mode::Dual: return "Double Frequency Mode";
    }
    return "";
}

}  // namespace

ReaderCommands::ReaderCommands(ReaderLibraries& libraries, CommandLog& log, Prompt& prompt,
                               CommandClock& clock)
    : libraries_(libraries), log_(log), prompt_(prompt), clock_(clock)
{
}

// A failure a command lets through ends it and goes to the error report;
// the window goes on as before.
template <typename Flow>
void ReaderCommands::run(const Flow& flow)
{
    try {
        flow();
    } catch (const std::exception& failure) {
        prompt_.errorReport(failure.what());
    }
}

bool ReaderCommands::openReader(OnOpenFailure onFailure)
{
    if (succeeded(callLibrary([&] { return libraries_.devOpen(); }))) return true;
    if (onFailure == OnOpenFailure::ShowConnectFail) prompt_.connectionMessage(kConnectFail);
    return false;
}

std::string ReaderCommands::stampNow()
{
    return stampText(clock_.now());
}

void ReaderCommands::setIdAndIcFormats(const SelectionModel& selection)
{
    run([&] {
        const SelectionModel::Split codes = selection.splitICAndID();
        const std::string when = stampNow();
        if (!openReader(OnOpenFailure::ShowConnectFail)) return;
        // Once the reader is open, a failure inside a library call ends the
        // press without a word in the window: the remaining call is skipped.
        try {
            if (!codes.ic.empty()) {
                const bool ok = succeeded(callLibrary([&] {
                    return libraries_.devSetICFormat(codes.ic.data(), uint8_t(codes.ic.size()));
                }));
                log_.stamped(when, ok ? " HF DownLoad Success!" : "HF DownLoad Fail!");
            }
            if (!codes.id.empty()) {
                const bool ok = succeeded(callLibrary([&] {
                    return libraries_.devSetIDFormat(codes.id.data(), uint8_t(codes.id.size()));
                }));
                log_.stamped(when, ok ? " LF DownLoad Success!" : "LF DownLoad Fail!");
            }
        } catch (const LibraryFailure& failure) {
            log_.dropped(std::string("Set ID/IC(4UID): ") + failure.what());
        }
    });
}

void ReaderCommands::setIc7Formats(const SelectionModel& selection)
{
    run([&] {
        if (selection.tickedCount(FormatList::Ic7) == 0) {
            log_.plain(kNoFormatChosen);
            return;
        }
        const std::vector<uint8_t> codes = selection.mapWholeList(FormatList::Ic7);
        const std::string when = stampNow();
        if (!openReader(OnOpenFailure::ShowConnectFail)) return;
        const bool ok = succeeded(callLibrary(
            [&] { return libraries_.devSetICFormat2(codes.data(), uint8_t(codes.size())); }));
        log_.stamped(when, ok ? "DownLoad Success!" : "DownLoad Fail!");
    });
}

void ReaderCommands::setMode(std::optional<Mode> chosen)
{
    run([&] {
        if (!chosen) {
            prompt_.warning(kWorkingModeWarning);
            return;
        }
        const std::string when = stampNow();
        // A failed open is not reported: it shows as a failed setting.
        callLibrary([&] { return libraries_.devOpen(); });
        const bool ok = succeeded(callLibrary([&] { return libraries_.devSetMode(uint8_t(*chosen)); }));
        waitProcessingMessages(clock_, kModeWaitMilliseconds);
        log_.stamped(when, std::string(modeName(*chosen)) + (ok ? " Selected" : " Set Fail!"));
    });
}

void ReaderCommands::setPrefix(bool addPrefix)
{
    run([&] {
        const std::string when = stampNow();
        if (!openReader(OnOpenFailure::ShowConnectFail)) return;
        if (succeeded(callLibrary([&] { return libraries_.devSetEnter(reader::prefix::valueOf(addPrefix)); })))
            log_.stamped(when, addPrefix ? "Add prefix Success!" : "Remove prefix Success!");
    });
}

void ReaderCommands::downloadList(const SelectionModel& selection, FormatList list)
{
    run([&] {
        if (selection.tickedCount(list) == 0) {
            log_.plain(kNoFormatChosen);
            return;
        }
        const bool id = list == FormatList::Id;
        const std::vector<uint8_t> codes = selection.mapWholeList(list);
        if (!openReader(OnOpenFailure::ShowConnectFail)) return;
        const uint8_t count = uint8_t(codes.size());
        const bool ok = succeeded(callLibrary([&] {
            return id ? libraries_.devSetIDFormat(codes.data(), count)
                      : libraries_.devSetICFormat(codes.data(), count);
        }));
        log_.plain(std::string(id ? "LF" : "HF") + (ok ? " DownLoad Success!" : " DownLoad Fail!"));
    });
}

void ReaderCommands::readIDFormats()
{
    run([&] {
        if (!openReader(OnOpenFailure::ShowConnectFail)) return;
        uint8_t codes[kLongestList] = {};
        uint8_t count = 0;
        const bool ok = succeeded(callLibrary([&] { return libraries_.devGetIDFormat(codes, &count); }));
        log_.plain(ok ? "DownLoad Success!" : "DownLoad Fail!");
    });
}

void ReaderCommands::showLFFormat()
{
    run([&] {
        if (!openReader(OnOpenFailure::SayNothing)) return;
        uint8_t code = 0;
        if (!succeeded(callLibrary([&] { return libraries_.lfGetIDFormat(&code); }))) return;
        // Codes without a name are shown by their number.
        const auto name = lfFormatName(code);
        prompt_.connectionMessage(name ? *name
                                       : "Setting LF Format " + std::to_string(code) + " (no name)");
    });
}

void ReaderCommands::setLFIDFormat(const SelectionModel& selection)
{
    run([&] {
        const std::vector<uint8_t> codes = selection.idCodesOnly();
        if (!openReader(OnOpenFailure::ShowConnectFail)) return;
        if (codes.empty()) return;
        // The LF library takes one code: the first ID format of the list. A
        // failure inside its call ends the press without a word in the window.
        try {
            const bool ok = succeeded(callLibrary([&] { return libraries_.lfSetIDFormat(codes.front()); }));
            log_.plain(ok ? " LF DownLoad Success!" : "LF DownLoad Fail!");
        } catch (const LibraryFailure& failure) {
            log_.dropped(std::string("Set ID: ") + failure.what());
        }
    });
}

std::optional<std::string> ReaderCommands::readVersion()
{
    std::optional<std::string> version;
    run([&] {
        uint8_t text[kLongestList] = {};
        uint8_t length = 0;
        // No DevOpen: the read uses the connection an earlier command left open.
        if (!succeeded(callLibrary([&] { return libraries_.devGetVersion(text, &length); }))) return;
        version.emplace();
        for (uint8_t i = 0; i < length && i < kLongestList; ++i) version->push_back(char(text[i]));
    });
    return version;
}

void ReaderCommands::togglePrefix(const std::string& caption,
                                  const std::function<void(const std::string&)>& recaption)
{
    const bool add = caption == kWithPrefixCaption;
    run([&] {
        recaption(add ? kNoPrefixCaption : kWithPrefixCaption);
        // A failed open says nothing; the caption has changed all the same.
        if (!openReader(OnOpenFailure::SayNothing)) return;
        if (succeeded(callLibrary([&] { return libraries_.devSetEnter(reader::prefix::valueOf(add)); })))
            log_.plain(add ? "Add prefix Success!" : "Remove prefix Success!");
    });
}

void ReaderCommands::close()
{
    libraries_.devClose();
}

}  // namespace corvane
