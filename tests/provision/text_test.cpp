#include <gtest/gtest.h>

#include <string>

#include "provision/text.h"

namespace provision {
namespace {

struct PrintableCase {
    const char* name;
    std::string text;
    std::string shown;
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, KeepsTextAndEscapesTheRest)
{
    EXPECT_EQ(printable(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Printable,
    ::testing::Values(
        PrintableCase{"PlainText", "VR-1.0.0", "VR-1.0.0"},
        PrintableCase{"Utf8Letters", "Lesegerät 读卡器 \xF0\x9F\x94\x91", "Lesegerät 读卡器 \xF0\x9F\x94\x91"},
        PrintableCase{"Escape", "a\x1B[2Jb", "a\\x1B[2Jb"},
        PrintableCase{"NewlineTabAndDelete", "a\nb\tc\x7F", "a\\x0Ab\\x09c\\x7F"},
        PrintableCase{"EightBitControl", "a\xC2\x9B" "31m", "a\\xC2\\x9B31m"},
        PrintableCase{"ByteNotUtf8", "a\xFF" "b", "a\\xFFb"},
        PrintableCase{"TruncatedSequence", "a\xE4\xBD", "a\\xE4\\xBD"},
        PrintableCase{"Overlong", "\xC0\xAF", "\\xC0\\xAF"},
        PrintableCase{"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        PrintableCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        PrintableCase{"Empty", "", ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(OneLine, JoinsLinesWithoutIndentOrEmptyOnes)
{
    EXPECT_EQ(oneLine("cannot be opened:\n  sudo cp rule /etc\n\n(the rule ships)\n"),
              "cannot be opened: sudo cp rule /etc (the rule ships)");
    EXPECT_EQ(oneLine("version: VR-1.0.0\nmode: dual\n", ";"), "version: VR-1.0.0;mode: dual");
    EXPECT_EQ(oneLine("one line"), "one line");
    EXPECT_EQ(oneLine("\n\n"), "");
}

TEST(JsonText, ReplacesWhatIsNotUtf8InsteadOfThrowing)
{
    const nlohmann::json value = {{"version", "VR\xFF"}, {"serial", "a\x1B"}};
    EXPECT_EQ(jsonText(value), "{\"serial\":\"a\\u001b\",\"version\":\"VR\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace provision
