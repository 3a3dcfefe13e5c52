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

// One evdev event, as struct input_event carries it without its time.
struct KeyEvent {
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;

    bool operator==(const KeyEvent&) const = default;
};

// The events that type `text` and Enter; nullopt when a character has no
// key a reader presses (it types digits and Latin letters).
std::optional<std::vector<KeyEvent>> keyStrokesFor(std::string_view text);

}  // namespace sim
