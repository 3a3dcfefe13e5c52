// The reader's vocabulary at its edges: lookups of names and codes that a
// list lacks, the mode codes around the valid ones, and the prefix's words
// and values. Each name/code pair is checked against a literal table in the
// selection model's tests.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "reader/vocabulary.h"

namespace reader {
namespace {

// A lookup that matched the start of a name, or a name of another list,
// would send a format nobody chose.
TEST(Vocabulary, NamesMatchWholeWithinTheirListOnly)
{
    const struct {
        const FormatTable& table;
        std::string_view name;
        std::optional<uint8_t> code;
    } cases[] = {
        {formats::kIc, "mfd9", 6},
        {formats::kIc7, "14h17d_REVERSE", 4},
        {formats::kIc, "MF", std::nullopt},
        {formats::kIc, "MFD ", std::nullopt},
        {formats::kIc, "MFD9x", std::nullopt},
        {formats::kIc, "", std::nullopt},
        {formats::kIc, "A", std::nullopt},
        {formats::kId, "MFD", std::nullopt},
        {formats::kIc7, "8H_Forward", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table.codeOf(c.name), c.code) << c.name;
}

// corvanectl shows a code without a name as its number: 0, the ID list's
// 9 and every code above a list's highest have none.
TEST(Vocabulary, CodesWithoutANameHaveNone)
{
    const struct {
        const FormatTable& table;
        uint8_t code;
        std::optional<std::string_view> name;
    } cases[] = {
        {formats::kId, 0, std::nullopt},   {formats::kId, 8, "10H"},
        {formats::kId, 9, std::nullopt},   {formats::kIc, 7, "MFL"},
        {formats::kIc, 8, std::nullopt},   {formats::kIc7, 4, "14H17D_Reverse"},
        {formats::kIc7, 5, std::nullopt},  {formats::kIc7, 255, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table.nameOf(c.code), c.name) << int(c.code);
}

// The virtual reader refuses a mode outside 1 to 3; corvanectl shows such a
// mode as its number.
TEST(Vocabulary, ModesAreOneToThreeEachWithItsWord)
{
    const struct {
        uint8_t code;
        bool isMode;
        std::optional<std::string_view> word;
    } cases[] = {
        {0, false, std::nullopt}, {1, true, "lf"},   {2, true, "hf"},
        {3, true, "dual"},        {4, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modes::isMode(c.code), c.isMode) << int(c.code);
        EXPECT_EQ(modes::wordOf(c.code), c.word) << int(c.code);
    }
    EXPECT_EQ(modes::modeNamed("DUAL"), Mode::Dual);
    EXPECT_EQ(modes::modeNamed("double"), std::nullopt);
}

// "off" must switch the prefix off; a reader holding any value but 0 adds it.
TEST(Vocabulary, PrefixWordsAndValues)
{
    EXPECT_EQ(prefix::settingNamed("On"), true);
    EXPECT_EQ(prefix::settingNamed("OFF"), false);
    EXPECT_EQ(prefix::settingNamed("yes"), std::nullopt);
    EXPECT_EQ(prefix::valueOf(true), 1);
    EXPECT_EQ(prefix::valueOf(false), 0);
    EXPECT_FALSE(prefix::isOn(0));
    EXPECT_TRUE(prefix::isOn(1));
    EXPECT_TRUE(prefix::isOn(2));
}

}  // namespace
}  // namespace reader
