// The keyboard layout key presses are read under, and the keymap that
// turns them into text (libxkbcommon). The layout in use is the desktop
// session's when there is one (from the X server), else the system's
// (/etc/default/keyboard, or what systemd-localed wrote), else US.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "exit_status.h"

struct xkb_context;
struct xkb_keymap;

namespace corvanectl {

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

// One key event of an evdev keyboard: its code and 1 pressed, 0 released,
// 2 repeated.
struct KeyStroke {
    uint16_t code = 0;
    int32_t value = 0;
};

class Keymap {
public:
    ~Keymap();
    Keymap(Keymap&&) noexcept;
    Keymap& operator=(Keymap&&) = delete;

    // The keymap of a layout by its names; nullopt when XKB does not know
    // the layout or the variant.
    static std::optional<Keymap> fromNames(const LayoutName& name);
    // The keymap of the desktop session's keyboard, from the X server at
    // $DISPLAY; nullopt when there is none to reach.
    static std::optional<Keymap> fromDesktop();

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

}  // namespace corvanectl
