#include "provision/format_finder.h"

#include <poll.h>

#include "provision/apply.h"
#include "provision/steps.h"

namespace provision {
namespace {

using reader::formats::kLists;

// The probe that tells a card's group by the length of what it types:
// each list holds its hex rendering alone, which is 10 digits for an ID
// card (10H), 8 for a 4-byte UID (8H_Forward) and 14 for a 7-byte one
// (14H_Forward).
struct Probe {
    FormatList list;
    const char* format;
    size_t digits;
};
constexpr Probe kProbes[] = {
    {FormatList::Id, "10H", 10}, {FormatList::Ic, "8H_Forward", 8}, {FormatList::Ic7, "14H_Forward", 14}};

Settings probeSettings()
{
    Settings probe;
    for (const Probe& p : kProbes) probe.formats(p.list) = std::vector<uint8_t>{uint8_t(formatCode(p.list, p.format))};
    return probe;
}

bool stopAsked(int stopDescriptor)
{
    if (stopDescriptor < 0) return false;
    pollfd stop = {stopDescriptor, POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

// The one card a tap gives, through a scan of one card.
class OneCard final : public CardScanObserver {
public:
    void taken(const std::string&) override {}
    void card(const CardText& card) override { card_ = card; }
    void cutShort() override {}
    std::optional<CardText> card_;
};

// Runs a job on the reader, opened for it alone.
Failure onReader(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader,
                 const std::function<Failure(Steps&)>& work)
{
    return runOn(hid, reader, [&](Steps& steps) {
               ReaderOutcome outcome;
               outcome.failure = work(steps);
               return outcome;
           },
                 nullptr)
        .failure;
}

class Finder {
public:
    Finder(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader, const Keymap& keymap,
           const std::optional<std::string>& expected, const ScanLimits& limits, FormatFinderObserver& observer,
           FoundFormats& table)
        : hid_(hid), reader_(reader), keymap_(keymap), expected_(expected), limits_(limits), observer_(observer),
          table_(table)
    {
    }

    // Everything after the settings held were read; they are written back after it.
    Failure run()
    {
        if (Failure failure = write(probeSettings())) return failure;
        observer_.tapWanted(std::nullopt, 0, 0);
        std::optional<CardText> first;
        if (Failure failure = tap(first)) return failure;
        for (const Probe& probe : kProbes)
            if (first->keys.size() == probe.digits) table_.group = probe.list;
        if (!table_.group)
            return {Problem::BadInput, reader_.node + ": the card typed \"" + first->keys +
                                           "\", which is no hex UID of 10, 8 or 14 digits: its group is unknown"};
        const reader::FormatTable& formats = reader::formats::table(*table_.group);
        for (size_t i = 0; i < formats.formats.size(); ++i) {
            const reader::Format& format = formats.formats[i];
            Settings alone;
            alone.formats(*table_.group) = std::vector<uint8_t>{format.code};
            if (Failure failure = write(alone)) return failure;
            observer_.tapWanted(std::string(format.name), i, formats.formats.size());
            std::optional<CardText> card;
            if (Failure failure = tap(card)) return failure;
            FormatTried tried{format.code, std::string(format.name), *card,
                              expected_ && card->text == withoutEnter(*expected_)};
            table_.formats.push_back(tried);
            observer_.tried(tried);
        }
        return {};
    }

private:
    // Not read back: what the card types next shows the format it holds.
    Failure write(const Settings& change)
    {
        return onReader(hid_, reader_, [&](Steps& steps) { return applySettings(steps, change, false, {}); });
    }

    // One card tapped, or why none came: a stop or the timeout.
    Failure tap(std::optional<CardText>& card)
    {
        OneCard one;
        if (Failure failure = scanCards(hid_, reader_, keymap_, {1, limits_.timeoutSeconds, limits_.stopDescriptor}, one))
            return failure;
        if (one.card_) {
            card = one.card_;
            return {};
        }
        if (stopAsked(limits_.stopDescriptor)) return {Problem::Interrupted, reader_.node + ": stopped"};
        return {Problem::Interrupted, reader_.node + ": no card was tapped within the timeout"};
    }

    reader::platform::HidPlatform& hid_;
    const reader::ReaderInfo& reader_;
    const Keymap& keymap_;
    const std::optional<std::string>& expected_;
    const ScanLimits& limits_;
    FormatFinderObserver& observer_;
    FoundFormats& table_;
};

}  // namespace

std::string withoutEnter(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

Failure findFormats(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader, const Keymap& keymap,
                    const std::optional<std::string>& expected, const ScanLimits& limits,
                    FormatFinderObserver& observer, FoundFormats& table)
{
    Settings held;
    std::string version;
    if (Failure failure = onReader(hid, reader, [&](Steps& steps) { return readSettings(steps, held, version); }))
        return failure;
    Failure failure = Finder(hid, reader, keymap, expected, limits, observer, table).run();
    // Written back whatever ended the finder; a failure to do so is said
    // after the one that ended it.
    const Failure restoring =
        onReader(hid, reader, [&](Steps& steps) { return applySettings(steps, held, true, {}); });
    table.restored = !restoring;
    if (restoring) {
        const std::string lost = reader.node + ": the settings held before could not be written back: " +
                                 restoring.message;
        if (!failure) return {restoring.problem, lost};
        failure.message += "; " + lost;
    }
    return failure;
}

}  // namespace provision
