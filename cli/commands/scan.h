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
#include "provision/frame_log.h"
#include "keyboard_layout.h"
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

// How long a scan may still wait for a key: --timeout seconds from its
// start, on the platform's clock.
class ScanDeadline {
public:
    ScanDeadline(reader::platform::Clock& clock, std::optional<double> timeoutSeconds);
    // Milliseconds for poll(): -1 without a timeout, 0 once it is up.
    int waitMs() const;

private:
    reader::platform::Clock& clock_;
    std::optional<uint64_t> deadlineMs_;
};

// The keymap the cards are read under: --layout/--variant, else the
// desktop session's, else the system's, else US. A fault (bad input) for
// a layout or variant XKB does not know.
std::variant<Keymap, Failure> scanKeymap(const ScanOptions& options);

// Scans cards on the keyboard interface of a chosen reader until --count
// cards, --timeout, or io.stopFd (Ctrl-C, SIGTERM); returns the exit status.
// The interface is released however the scan ends.
int scanCards(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader,
              const Keymap& keymap, const ScanOptions& options, Streams& io, FrameLog* log);

}  // namespace corvanectl
