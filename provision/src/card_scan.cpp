/*
 * Runs a card scan on one reader, from finding its keyboard interface to handing finished cards to
 * the observer. scanCards goes through the steps in order (find, open, take exclusively, read) and
 * returns at the first that fails, with a Failure worded for the user. CardReading then alternates
 * between waiting and taking events, passing strokes to the CardDecoder, until a count, a timeout,
 * a stop or a failure. ScanDeadline fixes the end once, so each wait gets only the time left.
 */
#include "provision/card_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "reader/host.h"

namespace provision {
namespace {

using ReaderFailure = reader::Failure;
using reader::platform::KeyboardInput;
using reader::platform::KeyEvent;
using reader::platform::KeyEvents;
using reader::platform::KeyWait;

// The system's reason for an error, as messages give it.
std::string systemReason(const reader::Error& error)
{
    // A systemError of 0 means that no errno came with the error, so its own description is used.
    return error.systemError ? std::strerror(error.systemError) : error.describe();
}

std::string keyboardAccessAdvice(const std::string& node, const reader::Error& error)
{
    return node + " (the reader's keyboard interface) cannot be opened for reading (" + systemReason(error) +
           "). The packaged udev rule leaves it closed: access to it lets every program of the user read the "
           "card numbers typed. Where scan is used, the package's second rule 71-rfid-reader-keyboard.rules "
           "grants it to the user at the seat:\n"
           "  sudo cp /usr/share/rfid-reader/71-rfid-reader-keyboard.rules /etc/udev/rules.d/ && "
           "sudo udevadm control --reload && sudo udevadm trigger\n"
           "(from the sources: packaging/71-rfid-reader-keyboard.rules; for a group, `corvanectl doctor` gives "
           "the rule; or run corvanectl scan as root)";
}

// The keyboard interface of the chosen reader, or why there is none.
std::variant<reader::platform::KeyboardInterface, Failure> keyboardOf(
    reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader)
{
    const auto found = reader::keyboardInterfaceOf(hid, reader.path);
    // Two layers can be empty: the result, when the search itself failed, and the optional inside
    // it, when the search worked and found none.
    if (!found) {
        if (found.error().failure == ReaderFailure::Gone)
            return Failure{Problem::TransferFailed, reader.node + ": the reader went away"};
        return Failure{Problem::NoReader, reader.node + ": its keyboard interface cannot be looked for: " +
                                                         found.error().describe()};
    }
    if (!*found)
        return Failure{Problem::NoReader,
                                  reader.node + ": the reader has no keyboard interface (no input device on its "
                                                "USB device); it does not type cards on this machine"};
    return **found;
}

Failure openingFailure(const reader::Error& error, const std::string& node)
{
    if (error.failure == ReaderFailure::AccessDenied) return {Problem::NoAccess, keyboardAccessAdvice(node, error)};
    if (error.failure == ReaderFailure::Gone)
        return {Problem::TransferFailed, node + ": the reader went away before the scan"};
    return {Problem::NoAccess, node + " cannot be opened: " + systemReason(error)};
}

Failure takingFailure(const reader::Error& error, const std::string& node)
{
    // The node is already open at this point, so a refusal no longer speaks of permissions but of
    // another program's hold.
    if (error.failure == ReaderFailure::AccessDenied)
        return {Problem::NoAccess, node + " (the reader's keyboard interface) is held exclusively by another "
                                          "program; end it and scan again (`fuser -v " + node + "` names it)"};
    if (error.failure == ReaderFailure::Gone) return {Problem::TransferFailed, node + ": the reader went away"};
    return {Problem::NoAccess, node + " cannot be taken exclusively: " + systemReason(error)};
}

// Reads cards from a keyboard interface taken exclusively until a limit.
class CardReading {
public:
    // input, limits and observer are kept by reference and must outlive the reading.
    CardReading(KeyboardInput& input, std::string node, const Keymap& us, const Keymap& keymap,
                const ScanLimits& limits, CardScanObserver& observer)
        : input_(input), node_(std::move(node)), decoder_(us, keymap), limits_(limits), observer_(observer)
    {
    }

    // Returns an empty Failure when the count, the timeout or a stop ends the scan. A count of 0
    // is reached before the first wait.
    Failure run(reader::platform::Clock& clock)
    {
        const ScanDeadline deadline(clock, limits_.timeoutSeconds);
        while (!countReached()) {
            const auto woke = input_.wait(limits_.stopDescriptor, deadline.waitMs());
            if (!woke) return {Problem::TransferFailed, node_ + ": " + systemReason(woke.error())};
            // A wake without keys goes round again with the time that is left, so it does not push
            // the deadline back.
            if (*woke == KeyWait::Woken) continue;
            if (*woke != KeyWait::Keys) break;  // the timeout, or a stop
            const KeyEvents received = input_.receive();
            take(received);
            // The end is looked at after the batch's keys, so cards completed just before it are
            // still reported and counted in the message.
            if (received.end)
                return {Problem::TransferFailed, node_ + ": the reader went away during the scan (" +
                                                     std::to_string(cards_) + " card(s) read)"};
        }
        return {};
    }

private:
    bool countReached() const { return limits_.count && cards_ >= *limits_.count; }

    // The events received, up to the card that reaches the count.
    void take(const KeyEvents& received)
    {
        for (const KeyEvent& event : received.events) {
            // Lost events may have held digits, so the decoder forgets the strokes so far and
            // reports the next Enter as a card cut short, which is not counted.
            if (event.kind == KeyEvent::Kind::Dropped) {
                decoder_.dropped();
                continue;
            }
            const KeyStroke stroke{event.code, event.value, event.timeUs};
            observer_.keyEvent(stroke);
            const std::optional<CardEnd> end = decoder_.key(stroke);
            if (!end) continue;
            if (end->cutShort) {
                observer_.cutShort();
                continue;
            }
            ++cards_;
            observer_.card(end->card);
            // Later events of the same batch are left: with a count of 1, a batch holding two
            // cards reports one.
            if (countReached()) break;
        }
    }

    KeyboardInput& input_;
    std::string node_;
    CardDecoder decoder_;
    const ScanLimits& limits_;
    CardScanObserver& observer_;
    unsigned cards_ = 0;
};

}  // namespace

ScanDeadline::ScanDeadline(reader::platform::Clock& clock, std::optional<double> timeoutSeconds) : clock_(clock)
{
    // A timeout of 2.5 seconds sets the deadline 2500 ms after the clock's present reading.
    if (timeoutSeconds) deadlineMs_ = clock.nowMs() + uint64_t(std::llround(*timeoutSeconds * 1000));
}

int ScanDeadline::waitMs() const
{
    if (!deadlineMs_) return -1;
    const uint64_t now = clock_.nowMs();
    // The comparison comes first because the unsigned difference would wrap once the deadline has
    // passed. With a deadline of 5000, a clock at 4200 gives 800 and one at 5001 gives 0; the cap
    // keeps the cast within int.
    return now >= *deadlineMs_ ? 0 : int(std::min<uint64_t>(*deadlineMs_ - now, INT32_MAX));
}

Failure scanCards(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader,
                             const Keymap& keymap, const ScanLimits& limits, CardScanObserver& observer)
{
    auto found = keyboardOf(hid, reader);
    if (auto* failure = std::get_if<Failure>(&found)) return std::move(*failure);
    const auto& keyboard = std::get<reader::platform::KeyboardInterface>(found);
    // The decoder reads each complete card by the US layout as well as by the given one. Compiling
    // it before the keyboard is opened means that a failure here leaves the reader untouched.
    const auto us = Keymap::fromNames({"us", "", "US"});
    if (!us) return {Problem::BadInput, "the US layout cannot be compiled (is xkb-data installed?)"};
    auto opened = reader::openKeyboard(hid, keyboard);
    if (!opened) return openingFailure(opened.error(), keyboard.node);
    std::unique_ptr<KeyboardInput> input = std::move(*opened);
    if (reader::Status refused = input->takeExclusively()) return takingFailure(*refused, keyboard.node);
    observer.taken(keyboard.node);
    return CardReading(*input, keyboard.node, *us, keymap, limits, observer).run(reader::clockOf(hid));
}

}  // namespace provision
