// Scanning cards on a reader's keyboard interface: the interface is found
// for the chosen reader, taken exclusively (so that a card does not also
// land in the window that has the focus), and each card typed on it is
// read under a keymap, until a number of cards, a timeout or a stop. The
// interface is let go however the scan ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "provision/card_text.h"
#include "provision/problem.h"
#include "reader/reader.h"

namespace reader::platform {
class Clock;
class HidPlatform;
}  // namespace reader::platform

namespace provision {

// How long a scan may still wait for a key: a timeout from its start, on
// the platform's clock.
class ScanDeadline {
public:
    ScanDeadline(reader::platform::Clock& clock, std::optional<double> timeoutSeconds);
    // Milliseconds to wait: -1 without a timeout, 0 once it is up.
    int waitMs() const;

private:
    reader::platform::Clock& clock_;
    std::optional<uint64_t> deadlineMs_;
};

// When a scan ends, other than by a failure.
struct ScanLimits {
    std::optional<unsigned> count;         // after this many cards
    std::optional<double> timeoutSeconds;  // after this long, from when the interface is taken
    int stopDescriptor = -1;               // once this polls readable (Ctrl-C, SIGTERM); -1: none
};

// What a scan sees, as it happens.
class CardScanObserver {
public:
    virtual ~CardScanObserver() = default;
    // The keyboard interface at `keyboardNode` is taken: cards tapped from
    // now on are read.
    virtual void taken(const std::string& keyboardNode) = 0;
    // Every key event, for a trace.
    virtual void keyEvent(const KeyStroke& stroke) { (void)stroke; }
    virtual void card(const CardText& card) = 0;
    // A card was cut short (see CardEnd) and is not read; it can be tapped again.
    virtual void cutShort() = 0;
};

// Scans the cards a chosen reader types, read under `keymap`; no Failure
// once a limit ended it. NoReader when the reader has no keyboard
// interface, NoAccess when it cannot be opened or another program holds
// it, TransferFailed when the reader went away.
Failure scanCards(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader, const Keymap& keymap,
                  const ScanLimits& limits, CardScanObserver& observer);

}  // namespace provision
