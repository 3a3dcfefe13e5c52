#include "provision/card_text.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <utility>

namespace provision {
namespace {

// evdev numbers keys from 0, XKB from 8 (the X protocol's offset).
constexpr uint32_t kEvdevToXkb = 8;
constexpr int32_t kReleased = 0;
constexpr int32_t kPressed = 1;
// The keys that end a card, by their Linux input event codes (KEY_ENTER,
// KEY_KPENTER).
constexpr uint16_t kKeyEnter = 28;
constexpr uint16_t kKeyKeypadEnter = 96;

bool isEnter(uint16_t code)
{
    return code == kKeyEnter || code == kKeyKeypadEnter;
}

// The keys held with others, not typed themselves, by their Linux input
// event codes: Ctrl, Shift, Alt and Meta on both sides, and Caps Lock.
constexpr uint16_t kModifierKeys[] = {29, 42, 54, 56, 58, 97, 100, 125, 126};

bool isModifier(uint16_t code)
{
    return std::find(std::begin(kModifierKeys), std::end(kModifierKeys), code) != std::end(kModifierKeys);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The value a line assigns to key ("XKBLAYOUT=\"de\""), as the shell reads
// it: one word, whose parts may be quoted in double or single quotes or
// escaped with a backslash; blanks around it and a comment after it are no
// part of it. nullopt when the line assigns no value to key, or an unclosed
// quote would go on to the next line.
std::optional<std::string> valueOnLine(std::string_view line, std::string_view key)
{
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < line.size() && isBlank(line[at])) ++at;
    };
    skipBlanks();
    if (line.substr(at, key.size()) != key) return std::nullopt;
    at += key.size();
    skipBlanks();
    if (at == line.size() || line[at] != '=') return std::nullopt;
    ++at;
    skipBlanks();
    std::string value;
    if (at < line.size() && line[at] == '#') return value;  // a comment, not a value
    while (at < line.size() && !isBlank(line[at])) {
        const char c = line[at++];
        if (c == '\'') {
            const size_t close = line.find('\'', at);
            if (close == std::string_view::npos) return std::nullopt;
            value += line.substr(at, close - at);
            at = close + 1;
        } else if (c == '"') {
            for (;; ++at) {
                if (at == line.size()) return std::nullopt;
                if (line[at] == '"') break;
                if (line[at] == '\\' && at + 1 < line.size() && std::string_view("\"\\$`").find(line[at + 1]) != std::string_view::npos)
                    ++at;
                value += line[at];
            }
            ++at;
        } else if (c == '\\') {
            if (at < line.size()) value += line[at++];
        } else {
            value += c;
        }
    }
    skipBlanks();
    if (at < line.size() && line[at] != '#') return std::nullopt;
    return value;
}

// A value of a shell-style assignment file, the last line's that assigns it.
std::optional<std::string> assignedValue(const std::string& path, const std::string& key)
{
    std::ifstream file(path);
    std::string line;
    std::optional<std::string> value;
    while (std::getline(file, line))
        if (auto assigned = valueOnLine(line, key)) value = std::move(assigned);
    return value;
}

// The value of an X configuration option on a line ("Option \"XkbLayout\"
// \"de\""); nullopt when the line sets no such option. Read by hand, as the
// assignments above: a regular expression recurses once a byte, and a long
// line would overflow the stack.
std::optional<std::string> optionOnLine(std::string_view line, std::string_view option)
{
    size_t at = 0;
    const auto blanks = [&] {
        const size_t from = at;
        while (at < line.size() && isBlank(line[at])) ++at;
        return at > from;
    };
    const auto word = [&](std::string_view expected) {
        if (line.substr(at, expected.size()) != expected) return false;
        at += expected.size();
        return true;
    };
    blanks();
    if (!word("Option") || !blanks() || !word("\"") || !word(option) || !word("\"") || !blanks() || !word("\""))
        return std::nullopt;
    const size_t close = line.find('"', at);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(at, close - at));
}

// A value of an X configuration option, the first line's that sets it.
std::optional<std::string> xorgOption(const std::string& path, const std::string& option)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
        if (auto value = optionOnLine(line, option)) return value;
    return std::nullopt;
}

std::string describe(const LayoutName& name)
{
    return name.variant.empty() ? name.layout : name.layout + " (" + name.variant + ")";
}

}  // namespace

std::optional<LayoutName> systemLayout(const std::string& root)
{
    const std::string base = root.ends_with("/") ? root : root + "/";
    // Debian's file; then what systemd-localed writes for X and the console.
    const std::string debian = base + "etc/default/keyboard";
    if (auto layout = assignedValue(debian, "XKBLAYOUT"); layout && !layout->empty())
        return LayoutName{*layout, assignedValue(debian, "XKBVARIANT").value_or(""), "/etc/default/keyboard"};
    const std::string xorg = base + "etc/X11/xorg.conf.d/00-keyboard.conf";
    if (auto layout = xorgOption(xorg, "XkbLayout"); layout && !layout->empty())
        return LayoutName{*layout, xorgOption(xorg, "XkbVariant").value_or(""),
                          "systemd-localed (/etc/X11/xorg.conf.d/00-keyboard.conf)"};
    const std::string console = base + "etc/vconsole.conf";
    if (auto layout = assignedValue(console, "XKBLAYOUT"); layout && !layout->empty())
        return LayoutName{*layout, assignedValue(console, "XKBVARIANT").value_or(""),
                          "systemd-localed (/etc/vconsole.conf)"};
    return std::nullopt;
}

Keymap::Keymap(xkb_context* context, xkb_keymap* keymap, std::string name, std::string source, uint32_t layout)
    : context_(context), keymap_(keymap), layout_(layout), name_(std::move(name)), source_(std::move(source))
{
}

Keymap::Keymap(Keymap&& other) noexcept
    : context_(other.context_), keymap_(other.keymap_), layout_(other.layout_), name_(std::move(other.name_)),
      source_(std::move(other.source_))
{
    other.context_ = nullptr;
    other.keymap_ = nullptr;
}

Keymap::~Keymap()
{
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

std::optional<Keymap> Keymap::fromNames(const LayoutName& name)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context) return std::nullopt;
    // XKB's own messages would repeat ours.
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    const xkb_rule_names names{.rules = nullptr,
                               .model = nullptr,
                               .layout = name.layout.c_str(),
                               .variant = name.variant.c_str(),
                               .options = nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return std::nullopt;
    }
    return Keymap(context, keymap, describe(name), name.source);
}

std::optional<Keymap> Keymap::fromText(const std::string& text, std::string name, std::string source,
                                       uint32_t layout)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context) return std::nullopt;
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return std::nullopt;
    }
    return Keymap(context, keymap, std::move(name), std::move(source), layout);
}

std::string Keymap::textOf(const std::vector<KeyStroke>& strokes) const
{
    xkb_state* state = xkb_state_new(keymap_);
    if (!state) return {};
    // A session with several layouts types in its active one, not its first.
    xkb_state_update_mask(state, 0, 0, 0, 0, 0, layout_);
    std::string text;
    for (const KeyStroke& stroke : strokes) {
        const xkb_keycode_t key = stroke.code + kEvdevToXkb;
        if (stroke.value == kReleased) {
            xkb_state_update_key(state, key, XKB_KEY_UP);
            continue;
        }
        // The text of a press is read before the press changes the state,
        // as a terminal does it.
        char utf8[64] = {};
        xkb_state_key_get_utf8(state, key, utf8, sizeof utf8);
        const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state, key);
        const bool modifier = (symbol >= XKB_KEY_Shift_L && symbol <= XKB_KEY_Hyper_R) ||
                              (symbol >= XKB_KEY_ISO_Lock && symbol <= XKB_KEY_ISO_Level5_Lock);
        if (utf8[0] && static_cast<unsigned char>(utf8[0]) >= 0x20 && utf8[0] != 0x7F) {
            text += utf8;
        } else if (!modifier && symbol != XKB_KEY_NoSymbol) {
            char symbolName[64] = {};
            xkb_keysym_get_name(symbol, symbolName, sizeof symbolName);
            text += std::string("<") + symbolName + ">";
        }
        if (stroke.value == kPressed) xkb_state_update_key(state, key, XKB_KEY_DOWN);
    }
    xkb_state_unref(state);
    return text;
}

std::variant<Keymap, Failure> keymapFor(const LayoutChoice& choice)
{
    if (choice.layout || choice.variant) {
        const LayoutName name{choice.layout.value_or("us"), choice.variant.value_or(""),
                              choice.layout ? "--layout" : "--variant"};
        if (auto keymap = Keymap::fromNames(name)) return std::move(*keymap);
        return Failure{Problem::BadInput,
                       "unknown keyboard layout '" + name.layout +
                           (name.variant.empty() ? "" : "' with variant '" + name.variant) +
                           "' (the layouts are in /usr/share/X11/xkb/rules/base.lst; e.g. us, de, fr)"};
    }
    if (const auto name = systemLayout(choice.systemRoot)) {
        if (auto keymap = Keymap::fromNames(*name)) return std::move(*keymap);
        return Failure{Problem::BadInput, name->source + " names the layout '" + name->layout +
                                              "', which XKB does not know; give one with --layout"};
    }
    if (auto keymap = Keymap::fromNames({"us", "", "the default"})) return std::move(*keymap);
    return Failure{Problem::BadInput,
                   "no keyboard layout can be compiled (are the XKB data, xkb-data, installed?)"};
}

CardTiming timingOf(const std::vector<KeyStroke>& strokes, int64_t enterUs)
{
    std::vector<int64_t> presses;
    for (const KeyStroke& stroke : strokes)
        if (stroke.value == kPressed && !isModifier(stroke.code)) presses.push_back(stroke.timeUs);
    CardTiming timing;
    timing.keys = unsigned(presses.size());
    if (presses.empty()) return timing;
    presses.push_back(enterUs);
    timing.firstKeyToEnterUs = enterUs - presses.front();
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < presses.size(); ++i) gaps.push_back(presses[i] - presses[i - 1]);
    timing.longestGapUs = *std::max_element(gaps.begin(), gaps.end());
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    timing.medianGapUs = gaps[gaps.size() / 2];
    return timing;
}

std::optional<CardEnd> CardDecoder::key(const KeyStroke& stroke)
{
    if (!isEnter(stroke.code)) {
        strokes_.push_back(stroke);
        return std::nullopt;
    }
    if (stroke.value != kPressed) return std::nullopt;
    CardEnd end;
    if (std::exchange(cutShort_, false)) {
        end.cutShort = true;
    } else {
        end.card.keys = us_.textOf(strokes_);
        end.card.text = typed_.textOf(strokes_);
        end.card.timing = timingOf(strokes_, stroke.timeUs);
    }
    strokes_.clear();
    return end;
}

void CardDecoder::dropped()
{
    strokes_.clear();
    cutShort_ = true;
}

}  // namespace provision
