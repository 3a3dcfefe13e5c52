// The request frame and the answer parser.
#include <ostream>
#include <gtest/gtest.h>

#include "bytes.h"
#include "case_name.h"
#include "frame.h"

namespace reader {
namespace {

using testing_support::bytes;
using testing_support::hex;
using testing_support::padded;

TEST(CommandFrame, IsLaidOutWithItsCheckByte)
{
    struct Case {
        uint8_t code;
        std::string payload;
        std::string frame;
    } cases[] = {
        {0x01, "", "01 A5 01 00 01 5A"},
        {0x02, "01 02", "01 A5 02 02 01 02 03 5A"},
        {0x08, "01 02 03 04 05 06 07 08 09", "01 A5 08 09 01 02 03 04 05 06 07 08 09 00 5A"},
        {0x06, "01", "01 A5 06 01 01 06 5A"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(32, 0);
        const auto payload = bytes(c.payload);
        EXPECT_EQ(frame::buildRequest(out, c.code, payload), 6 + payload.size());
        EXPECT_EQ(hex(out), hex(padded(c.frame, 32)));
    }
}

TEST(CommandFrame, ThatDoesNotFitIsNotWritten)
{
    std::vector<uint8_t> out(8, 0xEE);
    EXPECT_EQ(frame::buildRequest(out, 0x02, bytes("01 02 03")), 0u);
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE));
}

struct ParseCase {
    const char* name;
    std::string report;  // from byte 0, zero-padded to a whole 33-byte reply report
    bool complete;
    uint8_t code;
    std::string payload;
};
// Test names show the row, not its bytes.
void PrintTo(const ParseCase& row, std::ostream* out) { *out << row.name; }

class ResponseParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ResponseParsing, FindsOnlyWholeFrames)
{
    const ParseCase& c = GetParam();
    const auto answer = frame::scanAnswer(padded(c.report, 33));
    ASSERT_EQ(answer.has_value(), c.complete);
    if (!c.complete) return;
    EXPECT_EQ(answer->code, c.code);
    EXPECT_EQ(hex(answer->payload), hex(bytes(c.payload)));
}

std::string twentySix()
{
    std::string text;
    for (int i = 1; i <= 26; ++i) text += " 01";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseParsing,
    ::testing::Values(
        ParseCase{"Acknowledgement", "01 A5 82 01 00 83 5A", true, 0x82, "00"},
        ParseCase{"EmptyPayload", "01 A5 8B 00 8B 5A", true, 0x8B, ""},
        ParseCase{"CheckByteOffByOne", "01 A5 82 01 00 82 5A", false, 0, ""},
        ParseCase{"EndByteMissing", "01 A5 82 01 00 83 00", false, 0, ""},
        ParseCase{"StartAndEndBytesInPayload", "01 A5 89 02 A5 5A 74 5A", true, 0x89, "A5 5A"},
        // 26 ones XOR to 0, so the check byte is 0x81 ^ 0x1A.
        ParseCase{"TwentySixBytesEndInTheLastScannedByte", "01 A5 81 1A" + twentySix() + " 9B 5A",
                  true, 0x81, twentySix()},
        // A whole frame in the 33 bytes, check byte right, its end byte in
        // byte 32: beyond the 32 scanned bytes.
        ParseCase{"TwentySevenBytesDoNotFit", "01 A5 81 1B" + twentySix() + " 01 9B 5A", false,
                  0, ""},
        ParseCase{"ZerosOnly", "", false, 0, ""},
        ParseCase{"AFrameAtByteZero", "A5 82 01 00 83 5A", true, 0x82, "00"},
        // After a broken frame a later one is judged on its own.
        ParseCase{"FrameAfterABrokenOne", "01 A5 83 02 07 09 00 5A A5 82 01 00 83 5A", true,
                  0x82, "00"},
        ParseCase{"OnlyTheFirstFrameCounts", "01 A5 82 01 00 83 5A A5 84 01 00 85 5A", true,
                  0x82, "00"}),
    testing_support::ByName());

}  // namespace
}  // namespace reader
