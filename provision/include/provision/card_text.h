// The text a card's number becomes: the keys a keyboard-wedge reader types
// for it, read under a keyboard layout (libxkbcommon). The reader means its
// keys as on a US layout; a program on this machine receives what they type
// under the layout in use, which for some layouts is another text.
//
// The layout in use is the one named, else the system's (/etc/default/keyboard,
// or what systemd-localed wrote), else US. The desktop session's layout
// comes from its display server, which a front end asks (corvanectl asks
// the X server) and hands over as a keymap in XKB's text format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "provision/problem.h"

struct xkb_context;
struct xkb_keymap;

namespace provision {

// A layout by its XKB names, and where it came from ("--layout",
// "/etc/default/keyboard", "the default").
struct LayoutName {
    std::string layout;
    std::string variant;
    std::string source;
};

// The system's layout as the files below `root` ("/" on a machine) name
// it; nullopt when none does.
std::optional<LayoutName> systemLayout(const std::string& root);

// One key event of a keyboard: its Linux input event code and 1 pressed,
// 0 released, 2 repeated.
struct KeyStroke {
    uint16_t code = 0;
    int32_t value = 0;
    int64_t timeUs = 0;  // when the host stamped it
};

class Keymap {
public:
    ~Keymap();
    Keymap(Keymap&&) noexcept;
    Keymap& operator=(Keymap&&) = delete;

    // The keymap of a layout by its names; nullopt when XKB does not know
    // the layout or the variant.
    static std::optional<Keymap> fromNames(const LayoutName& name);
    // The keymap XKB's text format describes (a display server's, as
    // xkb_keymap_get_as_string writes it), typing in its layout (XKB group)
    // `layout`; nullopt when XKB cannot compile it.
    static std::optional<Keymap> fromText(const std::string& text, std::string name, std::string source,
                                          uint32_t layout);

    // What the layout is called, as the line for a card shows it: "fr",
    // "de (nodeadkeys)", or the desktop's name for it.
    const std::string& name() const { return name_; }
    const std::string& source() const { return source_; }

    // The text the strokes type under this keymap, in its layout in use
    // (the desktop session's active one, else the first), from no modifier held;
    // a key that types nothing is shown by its key name in angle brackets
    // ("<F1>").
    std::string textOf(const std::vector<KeyStroke>& strokes) const;

private:
    Keymap(xkb_context* context, xkb_keymap* keymap, std::string name, std::string source, uint32_t layout = 0);
    xkb_context* context_;
    xkb_keymap* keymap_;
    uint32_t layout_;  // the keymap's layout (XKB group) keys are typed in
    std::string name_;
    std::string source_;
};

// Which layout cards are read under.
struct LayoutChoice {
    std::optional<std::string> layout;   // by its XKB name; none: the system's, else US
    std::optional<std::string> variant;  // the layout's variant
    std::string systemRoot = "/";        // below which the system's layout files are
};

// The keymap of the layout chosen: the one named (a variant alone names
// it on US), else the system's, else US. BadInput for a layout or variant
// XKB does not know, named or in the system's files.
std::variant<Keymap, Failure> keymapFor(const LayoutChoice& choice);

// A card's keys that come slower than a reader types, or with a long gap
// among quick ones, are what a remote desktop or a loaded host may drop or
// reorder. A reader types a key every few milliseconds.
inline constexpr int64_t kSlowMedianGapUs = 30'000;  // slow: keys further apart than this, most of them
inline constexpr int64_t kUnevenGapUs = 100'000;     // uneven: a gap longer than this,
inline constexpr int64_t kUnevenTimesMedian = 4;     // and this many times the usual one

// How a card's keys came, by the times the host stamped their presses:
// the keys before Enter (without Shift and the other modifiers), the time
// from the first to Enter, and the gaps between two presses, Enter's included.
struct CardTiming {
    unsigned keys = 0;
    int64_t firstKeyToEnterUs = 0;
    int64_t longestGapUs = 0;
    int64_t medianGapUs = 0;
    bool slow() const { return medianGapUs > kSlowMedianGapUs; }
    bool uneven() const { return longestGapUs > kUnevenGapUs && longestGapUs > kUnevenTimesMedian * medianGapUs; }
};

// The timing of a card's strokes, ended by Enter pressed at enterUs.
CardTiming timingOf(const std::vector<KeyStroke>& strokes, int64_t enterUs);

// One card as a program receives it.
struct CardText {
    std::string keys;  // what the reader typed, as it means it (the keys under US)
    std::string text;  // what they type under the layout in use
    CardTiming timing;
    bool differs() const { return keys != text; }
};

// What a key event ended: a card, or one cut short.
struct CardEnd {
    // The keyboard's events of the card were dropped (the reader of them
    // fell behind): what is left of it is no card number.
    bool cutShort = false;
    CardText card;  // the card's text, when it was not cut short
};

// Key events to cards: a card is the keys before an Enter (or the keypad's
// Enter) is pressed; an Enter held down ends one card, not several.
class CardDecoder {
public:
    // `us` reads the keys as the reader means them, `typed` as the layout
    // in use types them; both outlive the decoder.
    CardDecoder(const Keymap& us, const Keymap& typed) : us_(us), typed_(typed) {}

    // Takes a key event; the card it ends, if it ends one.
    std::optional<CardEnd> key(const KeyStroke& stroke);
    // The keyboard dropped events: the card being typed is cut short.
    void dropped();

private:
    const Keymap& us_;
    const Keymap& typed_;
    std::vector<KeyStroke> strokes_;  // of the card being typed
    bool cutShort_ = false;
};

}  // namespace provision
