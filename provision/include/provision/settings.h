// The reader's settings as corvanectl reads, checks and writes them: the
// three format lists, the prefix, the mode and the end format. Every field
// is optional: a change holds only what is to be sent.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "provision/format_names.h"

namespace provision {

struct Settings {
    std::optional<std::vector<uint8_t>> idFormats;
    std::optional<std::vector<uint8_t>> icFormats;
    std::optional<std::vector<uint8_t>> ic7Formats;
    std::optional<bool> prefix;
    std::optional<uint8_t> mode;  // 1 lf, 2 hf, 3 dual (a reader may hold another)
    // What the reader types after a card's number: written through the
    // older command set, which has no getter, so never read or read back.
    std::optional<uint8_t> endFormat;

    std::optional<std::vector<uint8_t>>& formats(FormatList list);
    const std::optional<std::vector<uint8_t>>& formats(FormatList list) const;
    bool empty() const;
    bool operator==(const Settings&) const = default;
};

// Input that cannot be used; the message names the problem and what is valid.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "A,V" for one list: names of its table without regard to case, or codes.
std::vector<uint8_t> parseFormatList(FormatList list, std::string_view text);
std::optional<uint8_t> modeCode(std::string_view word);  // "lf", "hf", "dual"
uint8_t parseMode(std::string_view word);                // modeCode, or InputError
std::string modeWord(uint8_t mode);                      // its number when it has no word
bool parsePrefix(std::string_view word);                 // "on" or "off"

// What people and scripts are told of the end format written: the reader
// cannot report it, so it is written, never verified.
inline constexpr const char* kEndFormatWritten = "the end format written; the reader cannot report it";

// A profile: what `show --json` prints, any subset of its setting keys;
// "version" and "lf" are ignored. source names it in messages (its file).
Settings settingsFromProfile(std::string_view text, const std::string& source);
Settings settingsFromJson(const nlohmann::json& profile);

// The settings' keys as `show --json` prints them.
nlohmann::json toJson(const Settings& settings);

}  // namespace provision
