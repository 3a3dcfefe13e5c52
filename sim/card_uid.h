// Cards the virtual reader reads by their UID, as a real reader reads the
// number off a card and types it in the format it holds for that kind of
// card. The renderings are the simulator's own (reader-sim(1) lists them);
// a real reader's may differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/vocabulary.h"
#include "virtual_reader.h"

namespace sim {

struct CardUid {
    reader::FormatList kind = reader::FormatList::Id;  // the list whose format it is typed in
    std::vector<uint8_t> bytes;                          // as read off the card, first byte first
};

// The kinds as --card names them, with the UID's length in bytes.
struct CardKind {
    std::string_view word;  // "id", "ic4", "ic7"
    reader::FormatList list;
    size_t bytes;
};
inline constexpr CardKind kCardKinds[] = {
    {"id", reader::FormatList::Id, 5},
    {"ic4", reader::FormatList::Ic, 4},
    {"ic7", reader::FormatList::Ic7, 7},
};

// "id:0012345678", "ic4:04A1B2C3", "ic7:04A1B2C3D4E5F6" (hex digits of either
// case); nullopt when the text is none of these.
std::optional<CardUid> parseCardUid(std::string_view text);

// The card's number in one format code of its kind's list; a code without
// a rendering of its own is typed as the UID's hex digits.
std::string renderedIn(const CardUid& card, uint8_t format);

// What the reader holding these settings types for the card: the card in
// the first format of its kind's list; nullopt when its mode does not read
// that kind of card (ID cards are LF, IC cards HF) or the list is empty.
std::optional<std::string> typedFor(const CardUid& card, const ReaderSettings& settings);

}  // namespace sim
