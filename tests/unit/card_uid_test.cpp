// The virtual reader's cards by UID: each format's rendering as reader-sim(1)
// lists it, the format the reader holds when the card is tapped, and the
// pace of the keys it types. No umockdev: these are the simulator's own
// values.
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "card_uid.h"
#include "key_strokes.h"

namespace sim {
namespace {

using reader::FormatList;

// The renderings of reader-sim(1), worked out by hand for one card of each kind.
TEST(CardUid, EachFormatRendersTheUidAsTheManualPageSays)
{
    const struct {
        const char* card;
        uint8_t format;
        const char* typed;
    } cases[] = {
        {"id:0012345678", 1, "0305419896"},     // A: the last 4 bytes in 10 digits
        {"id:0012345678", 2, "2018915346"},     // R: those bytes reversed
        {"id:0012345678", 3, "05222136"},       // V: site 0x34, card 0x5678
        {"id:0012345678", 4, "0012345678"},     // Ax: 10 hex digits
        {"id:0012345678", 5, "0000305419896"},  // B13: all 5 bytes in 13 digits
        {"id:0012345678", 6, "03430008"},       // B8: the last 3 bytes in 8 digits
        {"id:0012345678", 7, "22136"},          // S: the last 2 bytes in 5 digits
        {"id:0012345678", 8, "7856341200"},     // 10H: hex, bytes reversed
        {"id:0012345678", 9, "0012345678"},     // no rendering of its own: hex
        {"ic4:04a1b2c3", 1, "3283263748"},      // MFD: reversed, 10 digits
        {"ic4:04A1B2C3", 2, "0077705923"},      // MFR: as read, 10 digits
        {"ic4:04A1B2C3", 3, "16145763"},        // MFV: site 0xA1, card 0xB2C3
        {"ic4:04A1B2C3", 4, "04A1B2C3"},        // 8H_Forward
        {"ic4:04A1B2C3", 5, "C3B2A104"},        // 8H_Reverse
        {"ic4:04A1B2C3", 6, "283263748"},       // MFD9: MFD's last 9 digits
        {"ic4:04A1B2C3", 7, "10597059"},        // MFL: the last 3 bytes in 8 digits
        {"ic7:04A1B2C3D4E5F6", 1, "04A1B2C3D4E5F6"},     // 14H_Forward
        {"ic7:04A1B2C3D4E5F6", 2, "F6E5D4C3B2A104"},     // 14H_Reverse
        {"ic7:04A1B2C3D4E5F6", 3, "01303689068602870"},  // 14H17D_Forward
        {"ic7:04A1B2C3D4E5F6", 4, "69495546249912580"},  // 14H17D_Reverse
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " in " + std::to_string(c.format));
        const auto card = parseCardUid(c.card);
        ASSERT_TRUE(card);
        EXPECT_EQ(renderedIn(*card, c.format), c.typed);
    }
}

TEST(CardUid, OnlyAKindAndItsUidsLengthInHexIsACard)
{
    for (const char* text : {"id:001234567", "id:00123456789A", "ic4:04A1B2C3D4", "ic7:04A1B2C3", "ic4:04A1B2CG",
                             "mf:04A1B2C3", "04A1B2C3", "", "id:"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseCardUid(text));
    }
    const auto card = parseCardUid("ic7:04A1B2C3D4E5F6");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->kind, FormatList::Ic7);
    EXPECT_EQ(card->bytes, (std::vector<uint8_t>{0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
}

// A card is typed in the first format of its kind's list, and only when the
// mode reads its kind.
TEST(CardUid, TheReaderTypesTheFirstFormatItHoldsForTheKindWhenItsModeReadsIt)
{
    ReaderSettings settings;
    settings.idFormats = {8, 1};
    settings.icFormats = {5};
    settings.ic7Formats = {2};
    const auto id = parseCardUid("id:0012345678"), ic = parseCardUid("ic4:04A1B2C3"),
               ic7 = parseCardUid("ic7:04A1B2C3D4E5F6");
    settings.mode = 3;  // dual
    EXPECT_EQ(typedFor(*id, settings), "7856341200");
    EXPECT_EQ(typedFor(*ic, settings), "C3B2A104");
    EXPECT_EQ(typedFor(*ic7, settings), "F6E5D4C3B2A104");
    settings.mode = 1;  // LF: ID cards only
    EXPECT_EQ(typedFor(*id, settings), "7856341200");
    EXPECT_FALSE(typedFor(*ic, settings));
    settings.mode = 2;  // HF: IC cards only
    EXPECT_FALSE(typedFor(*id, settings));
    EXPECT_EQ(typedFor(*ic7, settings), "F6E5D4C3B2A104");
    settings.icFormats.clear();
    EXPECT_FALSE(typedFor(*ic, settings));
}

// The press of each key, Enter the last, at the pace's times.
TEST(KeyStrokes, EachPaceSpacesTheKeysAsItSays)
{
    const struct {
        Pace pace;
        std::vector<uint32_t> presses;
    } cases[] = {
        {Pace::Steady, {0, 4, 8, 12, 16}},
        {Pace::Slow, {0, 60, 120, 180, 240}},
        {Pace::Uneven, {0, 4, 8, 208, 212}},  // 200 ms after the third key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.pace));
        const auto events = keyStrokesFor("0A12", c.pace);
        ASSERT_TRUE(events);
        std::vector<uint32_t> presses;
        for (const KeyEvent& event : *events)
            if (event.type == EV_KEY && event.value == 1 && event.code != KEY_LEFTSHIFT) presses.push_back(event.atMs);
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ(events->back().atMs, c.presses.back() + kKeyHeldMs);  // Enter's release ends it
    }
    EXPECT_EQ(paceNamed("uneven"), Pace::Uneven);
    EXPECT_FALSE(paceNamed("fast"));
}

}  // namespace
}  // namespace sim
