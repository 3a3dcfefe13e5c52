// The trace's conversion for a UTF-8 terminal: GBK words become UTF-8 also
// when a word is cut between two pieces read from the pipe, and bytes that
// are no GBK go through as they are.
#include <gtest/gtest.h>

#include "terminal_trace.h"

namespace corvane {
namespace {

TEST(GbkToUtf8, ConvertsWordsCutBetweenPiecesAndPassesOtherBytes)
{
    const std::string found = "\xC9\xE8\xB1\xB8";  // "设备" in GBK
    GbkToUtf8 conversion;
    std::string out = conversion.convert("now " + found.substr(0, 3));
    out += conversion.convert(found.substr(3) + "\r\n");
    EXPECT_EQ(out, "now \xE8\xAE\xBE\xE5\xA4\x87\r\n");
    EXPECT_EQ(conversion.convert("\xFFx"), "\xFFx");
    EXPECT_EQ(conversion.convert("\xC9"), "");
    EXPECT_EQ(conversion.rest(), "\xC9");  // held back at the end, as it was
}

}  // namespace
}  // namespace corvane
