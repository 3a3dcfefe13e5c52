/*
 * Prepares text for output: printable escapes control characters and malformed UTF-8, oneLine
 * folds several lines into one, and jsonText serialises JSON without failing on bad bytes.
 */
#include "provision/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace provision {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text` and its
// code point; 0 when the bytes there are not one.
size_t utf8Sequence(std::string_view text, char32_t& codePoint)
{
    // Reading the lead byte requires text that is not empty; printable's loop condition ensures
    // it.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    // The smallest code point that needs this length; it exposes overlong forms, such as C0 80,
    // which decodes to 0 although two bytes must hold at least 0x80.
    char32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        // Continuation bytes have the form 10xxxxxx and add six bits each.
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < least || surrogate || codePoint > 0x10FFFF) return 0;
    return length;
}

bool isControl(char32_t codePoint)
{
    // Covers the range below space, DEL, and 0x80 to 0x9F, which terminals may also act on.
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

std::string printable(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        const size_t length = utf8Sequence(text, codePoint);
        if (length && !isControl(codePoint)) {
            safe.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        // A control character is escaped byte by byte as well (U+0085 is two).
        const size_t escaped = length ? length : 1;
        // A malformed start costs one byte, so decoding resumes at the very next one and valid
        // text after it survives.
        for (size_t i = 0; i < escaped; ++i) {
            // Four characters, as in \x0A, and the terminator.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(text[i]));
            safe += hex;
        }
        text.remove_prefix(escaped);
    }
    return safe;
}

std::string oneLine(std::string_view text, std::string_view separator)
{
    std::string line;
    while (!text.empty()) {
        // Without a further line break find gives npos, which min turns into the rest of the text.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view part = text.substr(0, end);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        // Blank lines add neither text nor separator: "a", an empty line and "  b" joined with ";
        // " give "a; b".
        if (!part.empty()) {
            if (!line.empty()) line += separator;
            line += part;
        }
        // Skips the line break too, capped because the last line may have none and remove_prefix
        // must not pass the end.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return line;
}

std::string jsonText(const nlohmann::json& value, int indent)
{
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default would throw;
    // serials and paths may hold such bytes.
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace provision
