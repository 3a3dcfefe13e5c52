// What a keyboard-wedge reader sends for a card: for each character a key
// press and release, with Shift held around it where a US keyboard needs
// it, each event followed by a report of its own, and Enter at the end.
// The reader means its keys on a US layout; what arrives depends on the
// host's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

// One evdev event, as struct input_event carries it, its time as the
// milliseconds after the card's first event.
struct KeyEvent {
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;
    uint32_t atMs = 0;

    bool operator==(const KeyEvent&) const = default;
};

// How fast the reader types a card: the time from one key's press to the
// next one's. Steady is a reader's own rate; slow and uneven are what a
// host that takes keystrokes late sees (a remote desktop may drop them).
enum class Pace {
    Steady,  // a key every 4 ms
    Slow,    // a key every 60 ms
    Uneven,  // a key every 4 ms, but 200 ms after every third key
};
inline constexpr uint32_t kSteadyGapMs = 4;
inline constexpr uint32_t kSlowGapMs = 60;
inline constexpr uint32_t kUnevenPauseMs = 200;
inline constexpr uint32_t kKeyHeldMs = 1;  // from a key's press to its release

// "steady", "slow", "uneven".
std::optional<Pace> paceNamed(std::string_view word);

// The events that type `text` and Enter at that pace; nullopt when a
// character has no key a reader presses (it types digits and Latin letters).
std::optional<std::vector<KeyEvent>> keyStrokesFor(std::string_view text, Pace pace = Pace::Steady);

}  // namespace sim
