// Which format gives the number an integrator expects: a card is tapped
// once to learn its group (ID cards, IC cards with 4- or 7-byte UIDs), then
// once more for each format of that group, set alone; the table says what
// the reader typed in each. The reader's settings are written back as they
// were however the finder ends: done, stopped, a card not tapped in time,
// or a failure midway.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "provision/card_scan.h"
#include "provision/card_text.h"
#include "provision/settings.h"

namespace provision {

// One format tried: what the card typed in it.
struct FormatTried {
    uint8_t code = 0;
    std::string name;  // its name, or its code when it has none
    CardText card;
    bool matches = false;  // its text is the expected one
};

struct FoundFormats {
    std::optional<FormatList> group;  // once the first card told it
    std::vector<FormatTried> formats;
    bool restored = false;  // the settings held before are written back and read back
};

// What the finder tells as it goes.
class FormatFinderObserver {
public:
    virtual ~FormatFinderObserver() = default;
    // A card is wanted: for its group (no format yet), or in format `tried`
    // (0-based) of `of`.
    virtual void tapWanted(std::optional<std::string> format, size_t tried, size_t of) = 0;
    virtual void tried(const FormatTried& format) = 0;
};

// The expected text as it is compared: without a trailing Enter.
std::string withoutEnter(std::string text);

// Finds which formats of the tapped card's group type `expected` (none:
// the whole table). Each card is waited for up to limits.timeoutSeconds; a
// card not tapped in time, or a stop, ends it with Interrupted (after the
// settings are written back). `table` holds what was found either way.
Failure findFormats(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader, const Keymap& keymap,
                    const std::optional<std::string>& expected, const ScanLimits& limits,
                    FormatFinderObserver& observer, FoundFormats& table);

}  // namespace provision
