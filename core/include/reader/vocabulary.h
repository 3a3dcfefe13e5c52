// The reader's vocabulary, defined once for every layer: its USB ids, its three lists of
// output formats (each format's name and code, and what each list takes),
// its modes and its prefix setting, with the words corvanectl gives them.
//
// Plain constexpr data and lookups, no allocation. Names and words match
// without regard to ASCII case, as people type them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace reader {

// The USB vendor and product every reader has: what a search looks for.
inline constexpr uint16_t kReaderVendorId = 0xFFFF;
inline constexpr uint16_t kReaderProductId = 0x0035;

// ASCII only: every name and word here is ASCII, and a locale must not
// change what matches.
constexpr bool sameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    constexpr auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The reader's three format lists: each holds the formats, in order, that
// it types one kind of card number in.
enum class FormatList : uint8_t {
    Id,   // ID cards, low frequency (125 kHz)
    Ic,   // IC cards, high frequency (13.56 MHz), with 4-byte UIDs
    Ic7,  // IC cards with 7-byte UIDs
};

struct Format {
    std::string_view name;
    uint8_t code;
};

// One list: its named formats and what the reader takes in it.
struct FormatTable {
    FormatList list;
    std::span<const Format> formats;  // in the order of their codes
    uint8_t maxCode;                  // the highest code; not every code has a name
    uint8_t maxCount;                 // the most codes the list holds

    constexpr std::optional<uint8_t> codeOf(std::string_view name) const
    {
        for (const Format& format : formats)
            if (sameWord(format.name, name)) return format.code;
        return std::nullopt;
    }

    constexpr std::optional<std::string_view> nameOf(uint8_t code) const
    {
        for (const Format& format : formats)
            if (format.code == code) return format.name;
        return std::nullopt;
    }
};

namespace formats {

inline constexpr Format kIdFormats[] = {
    {"A", 1}, {"R", 2}, {"V", 3}, {"Ax", 4}, {"B13", 5}, {"B8", 6}, {"S", 7}, {"10H", 8},
};
inline constexpr Format kIcFormats[] = {
    {"MFD", 1},        {"MFR", 2},  {"MFV", 3}, {"8H_Forward", 4},
    {"8H_Reverse", 5}, {"MFD9", 6}, {"MFL", 7},
};
inline constexpr Format kIc7Formats[] = {
    {"14H_Forward", 1}, {"14H_Reverse", 2}, {"14H17D_Forward", 3}, {"14H17D_Reverse", 4},
};

// The ID list also takes code 9, which has no name.
inline constexpr FormatTable kId{FormatList::Id, kIdFormats, 9, 9};
inline constexpr FormatTable kIc{FormatList::Ic, kIcFormats, 7, 7};
inline constexpr FormatTable kIc7{FormatList::Ic7, kIc7Formats, 4, 4};

inline constexpr FormatList kLists[] = {FormatList::Id, FormatList::Ic, FormatList::Ic7};

constexpr const FormatTable& table(FormatList list)
{
    switch (list) {
    case FormatList::Ic: return kIc;
    case FormatList::Ic7: return kIc7;
    case FormatList::Id: break;
    }
    return kId;
}

}  // namespace formats

// On which frequencies the reader reads cards.
enum class Mode : uint8_t {
    Lf = 1,    // ID cards only
    Hf = 2,    // IC cards only
    Dual = 3,  // both
};

namespace modes {

inline constexpr uint8_t kLowest = uint8_t(Mode::Lf);
inline constexpr uint8_t kHighest = uint8_t(Mode::Dual);

struct Word {
    Mode mode;
    std::string_view word;
};
inline constexpr Word kWords[] = {{Mode::Lf, "lf"}, {Mode::Hf, "hf"}, {Mode::Dual, "dual"}};

// Whether the reader takes this code as its mode.
constexpr bool isMode(uint8_t code)
{
    return code >= kLowest && code <= kHighest;
}

constexpr std::optional<std::string_view> wordOf(uint8_t code)
{
    for (const Word& word : kWords)
        if (uint8_t(word.mode) == code) return word.word;
    return std::nullopt;
}

constexpr std::optional<Mode> modeNamed(std::string_view text)
{
    for (const Word& word : kWords)
        if (sameWord(word.word, text)) return word.mode;
    return std::nullopt;
}

}  // namespace modes

// Whether the reader types a prefix before each card number: one byte.
namespace prefix {

inline constexpr uint8_t kOff = 0;
inline constexpr uint8_t kOn = 1;
inline constexpr std::string_view kOffWord = "off";
inline constexpr std::string_view kOnWord = "on";

constexpr uint8_t valueOf(bool on)
{
    return on ? kOn : kOff;
}

// Read back, any value but kOff counts as on.
constexpr bool isOn(uint8_t value)
{
    return value != kOff;
}

constexpr std::string_view wordOf(bool on)
{
    return on ? kOnWord : kOffWord;
}

constexpr std::optional<bool> settingNamed(std::string_view text)
{
    if (sameWord(text, kOnWord)) return true;
    if (sameWord(text, kOffWord)) return false;
    return std::nullopt;
}

}  // namespace prefix

}  // namespace reader
