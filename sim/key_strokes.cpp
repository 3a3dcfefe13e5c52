/*
 * Turns a card's text into the timed evdev events of a keyboard typing it. keyStrokesFor walks the
 * characters, looks up a key for each, appends its press and release through press(), and moves
 * the clock on by the gap the pace gives. Enter follows the last gap.
 */
#include "key_strokes.h"

#include <linux/input-event-codes.h>

namespace sim {
namespace {

constexpr int32_t kReleased = 0;
constexpr int32_t kPressed = 1;

// The keys of the letters a to z.
constexpr uint16_t kLetterKeys[26] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

struct Key {
    uint16_t code;
    bool shifted;
};

std::optional<Key> keyFor(char c)
{
    // Zero stands apart because its key code comes after that of 9, while 1 to 9 are consecutive.
    if (c == '0') return Key{KEY_0, false};
    if (c >= '1' && c <= '9') return Key{uint16_t(KEY_1 + (c - '1')), false};
    // Letters need a table because their key codes follow the rows of the keyboard, not the
    // alphabet.
    if (c >= 'a' && c <= 'z') return Key{kLetterKeys[c - 'a'], false};
    if (c >= 'A' && c <= 'Z') return Key{kLetterKeys[c - 'A'], true};
    return std::nullopt;
}

void press(std::vector<KeyEvent>& events, uint16_t code, int32_t value, uint32_t atMs)
{
    events.push_back({EV_KEY, code, value, atMs});
    events.push_back({EV_SYN, SYN_REPORT, 0, atMs});
}

// The time from the press of key `index` (0 the first) to the next one's.
uint32_t gapAfter(size_t index, Pace pace)
{
    switch (pace) {
    case Pace::Slow: return kSlowGapMs;
    // At this pace "1234" is pressed at 0, 4, 8 and 208 ms, and Enter at 212.
    case Pace::Uneven: return index % 3 == 2 ? kUnevenPauseMs : kSteadyGapMs;
    case Pace::Steady: break;
    }
    return kSteadyGapMs;
}

}  // namespace

std::optional<Pace> paceNamed(std::string_view word)
{
    if (word == "steady") return Pace::Steady;
    if (word == "slow") return Pace::Slow;
    if (word == "uneven") return Pace::Uneven;
    return std::nullopt;
}

std::optional<std::vector<KeyEvent>> keyStrokesFor(std::string_view text, Pace pace)
{
    std::vector<KeyEvent> events;
    uint32_t at = 0;
    size_t index = 0;
    for (const char c : text) {
        const std::optional<Key> key = keyFor(c);
        // One character without a key refuses the whole text, so no card is typed in part.
        if (!key) return std::nullopt;
        // Shift goes down before the key and comes up after it; the times are equal, so the order
        // of the events carries this.
        if (key->shifted) press(events, KEY_LEFTSHIFT, kPressed, at);
        press(events, key->code, kPressed, at);
        press(events, key->code, kReleased, at + kKeyHeldMs);
        if (key->shifted) press(events, KEY_LEFTSHIFT, kReleased, at + kKeyHeldMs);
        at += gapAfter(index++, pace);
    }
    press(events, KEY_ENTER, kPressed, at);
    press(events, KEY_ENTER, kReleased, at + kKeyHeldMs);
    return events;
}

}  // namespace sim
