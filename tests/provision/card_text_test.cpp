// Card text from key events: the keys a reader types for a card, as it
// means them (US) and as a program on another layout receives them; where a
// card ends; and a keymap handed over as XKB text, typing in its active
// layout.
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "case_name.h"
#include "provision/card_text.h"

namespace provision {
namespace {

std::vector<KeyStroke> tap(uint16_t code)
{
    return {{code, 1}, {code, 0}};
}

std::vector<KeyStroke> join(std::initializer_list<std::vector<KeyStroke>> parts)
{
    std::vector<KeyStroke> strokes;
    for (const auto& part : parts) strokes.insert(strokes.end(), part.begin(), part.end());
    return strokes;
}

// A stroke list that stands for the keyboard's word that it dropped events.
const std::vector<KeyStroke> kDropped = {{KEY_RESERVED, -1}};

struct DecodingCase {
    const char* name;
    const char* layout;  // the layout in use
    std::vector<KeyStroke> strokes;
    // Each card ended, as "keys|text", or "cut short".
    std::vector<std::string> ends;
};

class CardDecoding : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(CardDecoding, EndsACardAtEnterWithItsKeysAndItsText)
{
    const DecodingCase& row = GetParam();
    const auto us = Keymap::fromNames({"us", "", "US"});
    const auto typed = Keymap::fromNames({row.layout, "", "--layout"});
    ASSERT_TRUE(us && typed);
    CardDecoder decoder(*us, *typed);
    std::vector<std::string> ends;
    for (const KeyStroke& stroke : row.strokes) {
        if (stroke.value < 0) {
            decoder.dropped();
            continue;
        }
        if (const auto end = decoder.key(stroke))
            ends.push_back(end->cutShort ? "cut short" : end->card.keys + "|" + end->card.text);
    }
    EXPECT_EQ(ends, row.ends);
}

const KeyStroke kShiftDown{KEY_LEFTSHIFT, 1};
const KeyStroke kShiftUp{KEY_LEFTSHIFT, 0};

INSTANTIATE_TEST_SUITE_P(
    Strokes, CardDecoding,
    ::testing::Values(
        DecodingCase{"us_digits", "us", join({tap(KEY_0), tap(KEY_4), tap(KEY_2), tap(KEY_ENTER)}), {"042|042"}},
        // AZERTY's number row types symbols without Shift.
        DecodingCase{"fr_digits", "fr", join({tap(KEY_1), tap(KEY_2), tap(KEY_ENTER)}), {"12|&\u00e9"}},
        // Shift held across a key; QWERTZ swaps Y and Z.
        DecodingCase{"de_shifted_letters", "de",
                     join({{kShiftDown}, tap(KEY_Z), {kShiftUp}, tap(KEY_Y), tap(KEY_ENTER)}), {"Zy|Yz"}},
        DecodingCase{"keypad_enter", "us", join({tap(KEY_7), tap(KEY_KPENTER)}), {"7|7"}},
        // The kernel repeats a held Enter; its release ends nothing.
        DecodingCase{"enter_held", "us",
                     join({tap(KEY_1), {{KEY_ENTER, 1}, {KEY_ENTER, 2}, {KEY_ENTER, 2}, {KEY_ENTER, 0}}, tap(KEY_3),
                           tap(KEY_ENTER)}),
                     {"1|1", "3|3"}},
        DecodingCase{"no_keys", "us", tap(KEY_ENTER), {"|"}},
        DecodingCase{"a_key_typing_nothing", "us", join({tap(KEY_F1), tap(KEY_5), tap(KEY_ENTER)}), {"<F1>5|<F1>5"}},
        // What is left of a card whose events were dropped is no card; the
        // next card is whole.
        DecodingCase{"dropped", "us",
                     join({tap(KEY_1), kDropped, tap(KEY_2), tap(KEY_ENTER), tap(KEY_3), tap(KEY_ENTER)}),
                     {"cut short", "3|3"}},
        DecodingCase{"dropped_between_cards", "us", join({tap(KEY_1), tap(KEY_ENTER), kDropped, tap(KEY_ENTER)}),
                     {"1|1", "cut short"}}),
    testing_support::ByName());

// The keymap of a session with two layouts, as its display server hands it
// over in XKB's text format.
std::string twoLayoutKeymapText()
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names names{nullptr, nullptr, "us,fr", ",", nullptr};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    std::string copy = text ? text : "";
    std::free(text);
    if (keymap) xkb_keymap_unref(keymap);
    if (context) xkb_context_unref(context);
    return copy;
}

TEST(KeymapFromText, TypesInTheLayoutItIsGiven)
{
    const std::string text = twoLayoutKeymapText();
    ASSERT_FALSE(text.empty());
    const std::vector<KeyStroke> strokes = join({tap(KEY_1), tap(KEY_Q)});
    const struct {
        uint32_t layout;
        const char* typed;
    } rows[] = {{0, "1q"}, {1, "&a"}};
    for (const auto& row : rows) {
        const auto keymap = Keymap::fromText(text, "session", "the desktop", row.layout);
        ASSERT_TRUE(keymap);
        EXPECT_EQ(keymap->textOf(strokes), row.typed) << "layout " << row.layout;
        EXPECT_EQ(keymap->name(), "session");
        EXPECT_EQ(keymap->source(), "the desktop");
    }
    EXPECT_FALSE(Keymap::fromText("xkb_keymap { nonsense", "broken", "the desktop", 0));
}

// A variant alone names a variant of US; a layout or variant XKB does not
// know is bad input that says which.
TEST(KeymapFor, TakesTheNamedLayoutAndRefusesAnUnknownOne)
{
    const auto intl = keymapFor({std::nullopt, "intl", "/nonexistent"});
    ASSERT_TRUE(std::holds_alternative<Keymap>(intl));
    EXPECT_EQ(std::get<Keymap>(intl).name(), "us (intl)");
    EXPECT_EQ(std::get<Keymap>(intl).source(), "--variant");
    const auto unknown = keymapFor({"fr", "nosuchvariant", "/nonexistent"});
    ASSERT_TRUE(std::holds_alternative<Failure>(unknown));
    EXPECT_EQ(std::get<Failure>(unknown).problem, Problem::BadInput);
    EXPECT_EQ(std::get<Failure>(unknown).message,
              "unknown keyboard layout 'fr' with variant 'nosuchvariant' (the layouts are in "
              "/usr/share/X11/xkb/rules/base.lst; e.g. us, de, fr)");
}

}  // namespace
}  // namespace provision
