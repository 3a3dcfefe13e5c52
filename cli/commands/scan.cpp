#include "commands/scan.h"

#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "command.h"
#include "options/desktop_layout.h"
#include "options/number_options.h"
#include "output/on_readers.h"
#include "provision/card_scan.h"
#include "provision/format_finder.h"
#include "provision/text.h"

namespace corvanectl {
namespace {

// The kernel gives a key event the value 1 for a press, 0 for a release and 2 for a repeat.
constexpr int32_t kPressed = 1;

std::string quoted(const std::string& text)
{
    return "\"" + printable(text) + "\"";
}

// Milliseconds of a time in microseconds, as people read them ("4 ms").
std::string milliseconds(int64_t us)
{
    return std::to_string((us + 500) / 1000) + " ms";
}

// How the card's keys came, and what a slow or uneven rhythm risks.
std::string timingText(const provision::CardTiming& timing)
{
    std::string text = "; " + std::to_string(timing.keys) + (timing.keys == 1 ? " key, " : " keys, ") +
                       milliseconds(timing.firstKeyToEnterUs) +
                       " from the first to Enter, longest gap " + milliseconds(timing.longestGapUs);
    if (timing.slow())
        text += " - SLOW: most keys came " + milliseconds(timing.medianGapUs) +
                " apart (a reader types one every few ms); a remote desktop or a loaded host may drop or "
                "reorder keystrokes this slow";
    if (timing.uneven())
        text += " - UNEVEN: a gap of " + milliseconds(timing.longestGapUs) + " among keys " +
                milliseconds(timing.medianGapUs) +
                " apart; a remote desktop or a loaded host may drop keystrokes after such a pause";
    return text;
}

// One card as people read it.
std::string cardLine(const provision::CardText& card, const provision::Keymap& keymap)
{
    std::string line = "keys " + printable(card.keys) + " Enter; typed under " + keymap.name() + " (" +
                       keymap.source() + "): " + quoted(card.text);
    if (!card.differs()) return line + " - the same" + timingText(card.timing);
    return line + " - DIFFERS: a program on this layout receives " + quoted(card.text) + " instead of " +
           quoted(card.keys) +
           ". Give the input a layout whose number row types digits (us), or have the "
           "receiving program read it with one" + timingText(card.timing);
}

// What a scan shows as it goes: on standard output a line (or a JSON
// object) per card, on standard error what the scan is doing, with -v its
// key events.
class ScanOutput final : public provision::CardScanObserver {
public:
    ScanOutput(const reader::ReaderInfo& reader, const provision::Keymap& keymap, bool json, Streams& io,
               FrameLog* log)
        : reader_(reader), keymap_(keymap), json_(json), io_(io), log_(log)
    {
    }

    unsigned cards() const { return cards_; }

    void taken(const std::string& keyboardNode) override
    {
        node_ = keyboardNode;
        if (log_) log_->note(node_, "scan: took the keyboard interface of " + reader_.node + " exclusively");
        if (!json_)
            io_.err << "Scanning " << node_ << " (keyboard interface of " << reader_.node << ") under "
                    << keymap_.name() << " (" << keymap_.source() << "); tap a card, Ctrl-C ends.\n"
                    << std::flush;
        if (io_.watching) io_.watching(io_.watchingContext);
    }

    void keyEvent(const provision::KeyStroke& stroke) override
    {
        if (log_)
            log_->note(node_, "key " + std::to_string(stroke.code) +
                                  (stroke.value == kPressed ? " pressed" : stroke.value ? " repeated" : " released"));
    }

    void card(const provision::CardText& card) override
    {
        ++cards_;
        if (json_)
            io_.out << jsonText({{"serial", reader_.serial ? nlohmann::json(*reader_.serial) : nlohmann::json()},
                                 {"keyboard", node_},
                                 {"keys", card.keys},
                                 {"text", card.text},
                                 {"layout", keymap_.name()},
                                 {"layout_source", keymap_.source()},
                                 {"differs", card.differs()},
                                 {"key_count", card.timing.keys},
                                 {"typing_ms", double(card.timing.firstKeyToEnterUs) / 1000},
                                 {"longest_gap_ms", double(card.timing.longestGapUs) / 1000},
                                 {"median_gap_ms", double(card.timing.medianGapUs) / 1000},
                                 {"slow", card.timing.slow()},
                                 {"uneven", card.timing.uneven()}})
                    << '\n';
        else
            io_.out << cardLine(card, keymap_) << '\n';
        io_.out << std::flush;
    }

    void cutShort() override
    {
        io_.err << "corvanectl: " << node_
                << ": a card was cut short (the kernel dropped its key events while the scan fell "
                   "behind); tap it again\n"
                << std::flush;
    }

private:
    const reader::ReaderInfo& reader_;
    const provision::Keymap& keymap_;
    bool json_;
    Streams& io_;
    FrameLog* log_;
    std::string node_;  // the keyboard interface's, once taken
    unsigned cards_ = 0;
};

const char* groupWord(reader::FormatList list)
{
    switch (list) {
    case reader::FormatList::Ic: return "ic";
    case reader::FormatList::Ic7: return "ic7";
    case reader::FormatList::Id: break;
    }
    return "id";
}

// What the format finder shows as it goes: on standard error what to tap,
// on standard output a row per format (or, with --json, one object at the end).
class FinderOutput final : public provision::FormatFinderObserver {
public:
    FinderOutput(const provision::Keymap& keymap, const std::optional<std::string>& expected, bool json, Streams& io)
        : keymap_(keymap), expected_(expected), json_(json), io_(io)
    {
    }

    void tapWanted(std::optional<std::string> format, size_t tried, size_t of) override
    {
        if (json_) return;
        if (!format)
            io_.err << "Tap the card: its first tap tells its group.\n";
        else
            io_.err << "Tap the same card again (format " << *format << ", " << tried + 1 << " of " << of << ").\n";
        io_.err << std::flush;
    }

    void tried(const provision::FormatTried& format) override
    {
        if (json_) return;
        if (!headed_)
            io_.out << "Format          typed under " << keymap_.name() << " (" << keymap_.source() << ")\n";
        headed_ = true;
        std::string name = format.name;
        name.resize(std::max<size_t>(name.size() + 1, 16), ' ');
        io_.out << name << quoted(format.card.text) << (format.matches ? "  <- the expected text" : "") << '\n'
                << std::flush;
    }

    void end(const provision::FoundFormats& table)
    {
        if (json_) {
            nlohmann::json formats = nlohmann::json::array();
            for (const provision::FormatTried& format : table.formats)
                formats.push_back({{"format", format.name},
                                   {"code", format.code},
                                   {"keys", format.card.keys},
                                   {"text", format.card.text},
                                   {"matches", format.matches}});
            io_.out << jsonText({{"group", table.group ? nlohmann::json(groupWord(*table.group)) : nlohmann::json()},
                                 {"expected", expected_ ? nlohmann::json(provision::withoutEnter(*expected_))
                                                        : nlohmann::json()},
                                 {"layout", keymap_.name()},
                                 {"formats", formats},
                                 {"restored", table.restored}})
                    << '\n';
        } else if (expected_ && !table.formats.empty()) {
            std::string matching;
            for (const provision::FormatTried& format : table.formats)
                if (format.matches) matching += (matching.empty() ? "" : ", ") + format.name;
            io_.out << (matching.empty() ? "No format of this card's group types " + quoted(*expected_) + "."
                                         : quoted(*expected_) + " is typed in: " + matching + ".")
                    << '\n';
        }
        if (table.restored && !json_) io_.err << "The reader's settings are written back as they were.\n";
        io_.out << std::flush;
    }

private:
    const provision::Keymap& keymap_;
    const std::optional<std::string>& expected_;
    bool json_;
    Streams& io_;
    bool headed_ = false;
};

}  // namespace

int findFormats(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader,
                const provision::Keymap& keymap, const ScanOptions& options,
                const std::optional<std::string>& expected, Streams& io)
{
    FinderOutput output(keymap, expected, options.json, io);
    provision::FoundFormats table;
    const Failure failure = provision::findFormats(hid, reader, keymap, expected,
                                                   {std::nullopt, options.timeoutSeconds, io.stopFd}, output, table);
    if (failure) io.err << "corvanectl: " << failure.message << '\n';
    output.end(table);
    return code(failure.problem);
}

std::variant<provision::Keymap, Failure> scanKeymap(const ScanOptions& options)
{
    if (!options.layout && !options.variant && options.askDesktop)
        if (auto keymap = desktopKeymap()) return std::move(*keymap);
    auto keymap = provision::keymapFor({options.layout, options.variant, options.systemRoot});
    if (auto* failure = std::get_if<Failure>(&keymap)) return std::move(*failure);
    return std::move(std::get<provision::Keymap>(keymap));
}

int scanCards(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader,
              const provision::Keymap& keymap, const ScanOptions& options, Streams& io, FrameLog* log)
{
    ScanOutput output(reader, keymap, options.json, io, log);
    const Failure failure =
        provision::scanCards(hid, reader, keymap, {options.count, options.timeoutSeconds, io.stopFd}, output);
    if (failure) {
        io.err << "corvanectl: " << failure.message << '\n';
        return code(failure.problem);
    }
    if (!options.json) io.err << output.cards() << " card(s) read.\n";
    return code(ExitStatus::Success);
}

namespace {

// The longest --timeout, in seconds (about 31 years): its deadline in
// milliseconds stays far within the clock's numbers.
constexpr int64_t kLongestScan = 1'000'000'000;

class ScanCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        CLI::App* scan = line.add_subcommand("scan", "what the reader types when a card is tapped, "
                                                     "and what arrives under the keyboard layout");
        scan->add_option("--layout", layout_, "the keyboard layout by its XKB name (us, de, fr); "
                                              "default: the desktop's, else the system's, else us");
        scan->add_option("--variant", variant_, "the layout's variant (nodeadkeys, ...)");
        scan->add_option("--count", count_, "stop after N cards")
            ->check(wholeNumberIn("--count", 1, std::numeric_limits<unsigned>::max()));
        scan->add_option("--timeout", timeout_, "stop after S seconds")->check(secondsUpTo("--timeout", kLongestScan));
        findFormat_ = scan->add_option("--find-format", expected_,
                                       "tap a card once per format of its group and show what each types; "
                                       "EXPECTED marks the formats that type it")
                          ->expected(0, 1);
        return scan;
    }

    int run(Context& context) override
    {
        if (context.options.all) {
            context.io.err << "corvanectl: scan reads one reader; choose it with --reader, not --all\n";
            return code(ExitStatus::BadInput);
        }
        ScanOptions options;
        options.layout = layout_;
        options.variant = variant_;
        options.count = count_;
        options.timeoutSeconds = timeout_;
        options.json = context.options.json;
        // The layout is checked before any reader is looked at.
        auto keymap = scanKeymap(options);
        if (const Failure* fault = std::get_if<Failure>(&keymap)) {
            context.io.err << "corvanectl: " << fault->message << '\n';
            return code(fault->problem);
        }
        std::vector<ReaderInfo> chosen;
        if (Failure fault = chooseReaders(context, chosen, provision::Several::OnlyOne)) {
            context.io.err << "corvanectl: " << fault.message << '\n';
            return code(fault.problem);
        }
        if (findFormat_->count()) {
            if (count_)
                throw InputError("--count belongs to a scan; --find-format taps one card per format of its group");
            const std::optional<std::string> expected = expected_.empty() ? std::nullopt : std::optional(expected_);
            return findFormats(context.hid, chosen.front(), std::get<provision::Keymap>(keymap), options, expected,
                               context.io);
        }
        return scanCards(context.hid, chosen.front(), std::get<provision::Keymap>(keymap), options, context.io,
                         context.log);
    }

private:
    std::optional<std::string> layout_;
    std::optional<std::string> variant_;
    std::optional<unsigned> count_;
    std::optional<double> timeout_;
    CLI::Option* findFormat_ = nullptr;
    std::string expected_;
};

}  // namespace

std::unique_ptr<Command> makeScanCommand() { return std::make_unique<ScanCommand>(); }

}  // namespace corvanectl
