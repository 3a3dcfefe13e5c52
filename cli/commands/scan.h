// corvanectl scan: what a reader types when a card is tapped, and what a
// program on this machine receives of it. The reader's keyboard interface
// is taken exclusively (so the card does not also land in the window that
// has the focus), and each card gives one line: the keys pressed, as the
// reader means them on a US layout, and the text they make under the
// layout in use, with a warning when the two differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "application.h"
#include "exit_status.h"
#include "provision/card_text.h"
#include "provision/frame_log.h"
#include "reader/reader.h"

namespace corvanectl {

struct ScanOptions {
    std::optional<std::string> layout;   // --layout; none: the layout in use
    std::optional<std::string> variant;  // --variant
    std::optional<unsigned> count;       // stop after this many cards
    std::optional<double> timeoutSeconds;  // stop after this long
    bool json = false;
    // Where the system's layout files are, and whether the desktop
    // session is asked: tests keep the machine's own out.
    std::string systemRoot = "/";
    bool askDesktop = true;
};

// The keymap the cards are read under: --layout/--variant, else the
// desktop session's, else the system's, else US. A fault (bad input) for
// a layout or variant XKB does not know.
std::variant<provision::Keymap, Failure> scanKeymap(const ScanOptions& options);

// Scans cards on the keyboard interface of a chosen reader until --count
// cards, --timeout, or io.stopFd (Ctrl-C, SIGTERM); returns the exit status.
// The interface is released however the scan ends.
int scanCards(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader,
              const provision::Keymap& keymap, const ScanOptions& options, Streams& io, FrameLog* log);

// Finds which formats of a card's group type `expected` (none: shows them
// all), with a card tapped once per format; each tap waits up to --timeout.
// The reader's settings are written back however it ends; returns the exit status.
int findFormats(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader,
                const provision::Keymap& keymap, const ScanOptions& options,
                const std::optional<std::string>& expected, Streams& io);

}  // namespace corvanectl
