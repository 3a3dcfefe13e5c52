/*
 * Turns a card given as text into its UID bytes, and those bytes into the text a reader types.
 * parseCardUid checks the kind word and the hex digits and fills a CardUid. typedFor then picks
 * the settings' format list for that kind and hands its first code to renderedIn, which goes to
 * the switch for that kind. The switches combine a few small helpers that cut, reverse and print
 * the bytes, so a new format is usually one more case. Nothing here keeps state between calls.
 */
#include "card_uid.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

using reader::FormatList;

// The UID's bytes as one number, first byte highest.
uint64_t numberOf(const std::vector<uint8_t>& bytes)
{
    // Eight bytes fit; with more, the first ones would be shifted out. The kinds in kCardKinds
    // have at most 7, so their whole UID fits.
    uint64_t number = 0;
    for (const uint8_t byte : bytes) number = (number << 8) | byte;
    return number;
}

// The last `count` bytes (all when fewer).
std::vector<uint8_t> last(const std::vector<uint8_t>& bytes, size_t count)
{
    // The min keeps the start iterator from running before begin() when the UID is shorter than
    // count.
    return {bytes.end() - std::ptrdiff_t(std::min(count, bytes.size())), bytes.end()};
}

std::vector<uint8_t> reversed(std::vector<uint8_t> bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// The number in decimal, zero-padded to `digits` (its lowest digits when longer).
std::string decimal(uint64_t number, size_t digits)
{
    std::string text;
    // Digits are taken from the low end and put in front, so the width is exact: 70000 in 8 digits
    // gives "00070000", while 1234 in 3 digits gives "234".
    for (size_t i = 0; i < digits; ++i, number /= 10) text.insert(text.begin(), char('0' + int(number % 10)));
    return text;
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char pair[3];
    for (const uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

// A site code and a card number: the byte before the last two in 3 digits,
// then the last two bytes in 5.
std::string siteAndCard(const std::vector<uint8_t>& bytes)
{
    // For the UID 00 12 34 56 78 the last three bytes are 0x345678; shifted right by 16 that
    // leaves 0x34, so "052", and 0x5678 gives "22136": "05222136" in all.
    return decimal(numberOf(last(bytes, 3)) >> 16, 3) + decimal(numberOf(last(bytes, 2)), 5);
}

// Each format code of the three lists, as the simulator renders it.
std::optional<std::string> idRendering(const std::vector<uint8_t>& uid, uint8_t code)
{
    switch (code) {
    case 1: return decimal(numberOf(last(uid, 4)), 10);            // A
    case 2: return decimal(numberOf(reversed(last(uid, 4))), 10);  // R
    case 3: return siteAndCard(uid);                               // V
    case 4: return hex(uid);                                       // Ax
    // 13 digits hold the largest 5-byte number, 1099511627775, so no digit is cut off.
    case 5: return decimal(numberOf(uid), 13);                     // B13
    case 6: return decimal(numberOf(last(uid, 3)), 8);             // B8
    case 7: return decimal(numberOf(last(uid, 2)), 5);             // S
    case 8: return hex(reversed(uid));                             // 10H
    default: return std::nullopt;
    }
}

std::optional<std::string> icRendering(const std::vector<uint8_t>& uid, uint8_t code)
{
    switch (code) {
    case 1: return decimal(numberOf(reversed(uid)), 10);  // MFD
    case 2: return decimal(numberOf(uid), 10);            // MFR
    case 3: return siteAndCard(uid);                      // MFV
    case 4: return hex(uid);                              // 8H_Forward
    case 5: return hex(reversed(uid));                    // 8H_Reverse
    // Four bytes can need 10 digits, so the highest one may drop out: 04 A1 B2 C3 reversed is
    // 3283263748 and is typed as "283263748", where code 1 types all ten digits.
    case 6: return decimal(numberOf(reversed(uid)), 9);   // MFD9
    case 7: return decimal(numberOf(last(uid, 3)), 8);    // MFL
    default: return std::nullopt;
    }
}

std::optional<std::string> ic7Rendering(const std::vector<uint8_t>& uid, uint8_t code)
{
    switch (code) {
    case 1: return hex(uid);                               // 14H_Forward
    case 2: return hex(reversed(uid));                     // 14H_Reverse
    // The largest 7-byte number, 72057594037927935, has 17 digits, so both decimal forms show the
    // UID in full.
    case 3: return decimal(numberOf(uid), 17);             // 14H17D_Forward
    case 4: return decimal(numberOf(reversed(uid)), 17);   // 14H17D_Reverse
    default: return std::nullopt;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<CardUid> parseCardUid(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // The word must match exactly, in lower case as the table spells it.
    const auto kind = std::find_if(std::begin(kCardKinds), std::end(kCardKinds),
                                   [&](const CardKind& k) { return k.word == text.substr(0, colon); });
    const std::string_view digits = text.substr(colon + 1);
    // The end test has to come first, as kind is dereferenced after it. The exact length, 8 digits
    // for "ic4", also makes the count even, so digits[i + 1] below stays in range.
    if (kind == std::end(kCardKinds) || digits.size() != 2 * kind->bytes) return std::nullopt;
    CardUid card{kind->list, {}};
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexDigit(digits[i]), low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        card.bytes.push_back(uint8_t(high << 4 | low));
    }
    return card;
}

std::string renderedIn(const CardUid& card, uint8_t format)
{
    std::optional<std::string> text;
    switch (card.kind) {
    case FormatList::Id: text = idRendering(card.bytes, format); break;
    case FormatList::Ic: text = icRendering(card.bytes, format); break;
    case FormatList::Ic7: text = ic7Rendering(card.bytes, format); break;
    }
    return text ? *text : hex(card.bytes);
}

std::optional<std::string> typedFor(const CardUid& card, const ReaderSettings& settings)
{
    const bool lf = card.kind == FormatList::Id;
    const uint8_t needs = uint8_t(lf ? reader::Mode::Lf : reader::Mode::Hf);
    // The mode is tested as a set of bits, so a mode with both the LF and the HF bit reads every
    // kind.
    if ((settings.mode & needs) == 0) return std::nullopt;
    const std::vector<uint8_t>& list = card.kind == FormatList::Id   ? settings.idFormats
                                       : card.kind == FormatList::Ic ? settings.icFormats
                                                                     : settings.ic7Formats;
    if (list.empty()) return std::nullopt;
    return renderedIn(card, list.front());
}

}  // namespace sim
