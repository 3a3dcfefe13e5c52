/*
 * Turns typed hex text into bytes in two passes, first collecting the digits, then converting them
 * two by two.
 */
#include "options/hex_input.h"

#include <cctype>

#include "provision/settings.h"
#include "exit_status.h"

namespace corvanectl {

std::vector<uint8_t> parseHex(const std::string& text, const std::string& what)
{
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '-') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw InputError(what + ": '" + std::string(1, c) + "' is not a hex digit");
        digits += c;
    }
    // Separators are already gone, so "4 12 3" reads as 41 23, while "4:12" leaves three digits
    // and is refused.
    if (digits.size() % 2)
        throw InputError(what + ": an odd number of hex digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace corvanectl
