// The system's keyboard layout as scan reads it: /etc/default/keyboard,
// then what systemd-localed writes for X (00-keyboard.conf) and for the
// console (/etc/vconsole.conf), against any file text.
//
// Input: byte 0 picks the case; the rest is split at zero bytes.
// - 0 and 2: a layout and a variant (bytes 1 and 2 of the rest pick how the
//   assignments are written: quoted in double or single quotes or bare,
//   blanks before, a comment after) are assigned at the end of
//   /etc/default/keyboard (0) or /etc/vconsole.conf (2, the others empty),
//   after any lines without quotes or backslashes: the layout read is the
//   one assigned, as a shell would read the file.
// - 1: 00-keyboard.conf as localed writes it, the others empty.
// - 3: the three files' texts as they are: a layout read is one line, and
//   the file it is said to come from gives it alone.
#include <string>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "provision/card_text.h"
#include "scratch_root.h"

namespace {

constexpr char kDebianFile[] = "etc/default/keyboard";
constexpr char kXorgFile[] = "etc/X11/xorg.conf.d/00-keyboard.conf";
constexpr char kConsoleFile[] = "etc/vconsole.conf";

const fuzzing::ScratchRoot& root()
{
    static const fuzzing::ScratchRoot scratch;
    return scratch;
}

// An XKB name: lower-case letters, digits, '_' and '-' (a layout may list
// several, with commas).
std::string xkbName(const std::string& text, bool commas)
{
    std::string name;
    for (const char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || (commas && c == ','))
            name += c;
    return name;
}

// Lines of no shell quoting: their meaning stops at their end.
std::string unquotedLines(const std::string& text)
{
    std::string kept;
    for (const char c : text)
        if (c != '"' && c != '\'' && c != '\\') kept += c;
    return kept.empty() || kept.back() == '\n' ? kept : kept + "\n";
}

std::string assignment(const std::string& key, const std::string& value, unsigned style)
{
    const char* quotes[] = {"\"", "'", ""};
    const std::string quote = value.empty() ? "\"" : quotes[style % 3];
    const std::string blanks = (style / 3) % 2 ? "  " : "";
    const std::string comment = (style / 6) % 2 ? "  # set by hand" : "";
    return blanks + key + "=" + quote + value + quote + comment + "\n";
}

std::string localedXorgFile(const std::string& layout, const std::string& variant)
{
    std::string text =
        "# Written by systemd-localed(8), read by systemd-localed and Xorg. It's\n"
        "# probably wise not to edit this file manually. Use localectl(1) to\n"
        "# update this file.\n"
        "Section \"InputClass\"\n"
        "        Identifier \"system-keyboard\"\n"
        "        MatchIsKeyboard \"on\"\n"
        "        Option \"XkbLayout\" \"" + layout + "\"\n";
    if (!variant.empty()) text += "        Option \"XkbVariant\" \"" + variant + "\"\n";
    return text + "EndSection\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const unsigned which = data[0] % 4;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const fuzzing::ScratchRoot& scratch = root();

    if (which == 3) {
        auto [debian, others] = fuzzing::splitAt(rest, '\0');
        auto [xorg, console] = fuzzing::splitAt(others, '\0');
        scratch.write(kDebianFile, debian);
        scratch.write(kXorgFile, xorg);
        scratch.write(kConsoleFile, console);
        const auto found = provision::systemLayout(scratch.path().string());
        if (!found) return 0;
        FUZZ_CHECK(!found->layout.empty());
        FUZZ_CHECK(found->layout.find('\n') == std::string::npos && found->variant.find('\n') == std::string::npos);
        // The first file that names a layout decides: with the others gone
        // it is the same; with it gone, it is another file's.
        const char* files[] = {kDebianFile, kXorgFile, kConsoleFile};
        const size_t from = found->source == "/etc/default/keyboard"                       ? 0
                            : found->source.find("00-keyboard.conf") != std::string::npos ? 1
                                                                                          : 2;
        for (size_t other = 0; other < 3; ++other)
            if (other != from) scratch.remove(files[other]);
        const auto alone = provision::systemLayout(scratch.path().string());
        FUZZ_CHECK(alone && alone->layout == found->layout && alone->variant == found->variant &&
                   alone->source == found->source);
        return 0;
    }

    if (rest.size() < 2) return 0;
    const unsigned layoutStyle = uint8_t(rest[0]), variantStyle = uint8_t(rest[1]);
    auto [names, lines] = fuzzing::splitAt(rest.substr(2), '\0');
    auto [layoutText, variantText] = fuzzing::splitAt(names, ' ');
    const std::string layout = xkbName(layoutText, true);
    const std::string variant = xkbName(variantText, true);
    if (layout.empty()) return 0;

    const std::string assigned = unquotedLines(lines) + assignment("XKBLAYOUT", layout, layoutStyle) +
                                 assignment("XKBVARIANT", variant, variantStyle);
    scratch.write(kDebianFile, which == 0 ? assigned : "");
    scratch.write(kXorgFile, which == 1 ? localedXorgFile(layout, variant) : "");
    scratch.write(kConsoleFile, which == 2 ? assigned : "");
    const auto found = provision::systemLayout(scratch.path().string());
    FUZZ_CHECK(found.has_value());
    FUZZ_CHECK(found->layout == layout && found->variant == variant);
    const char* sources[] = {"/etc/default/keyboard", "systemd-localed (/etc/X11/xorg.conf.d/00-keyboard.conf)",
                             "systemd-localed (/etc/vconsole.conf)"};
    FUZZ_CHECK(found->source == sources[which]);
    return 0;
}
