// Report lengths from real descriptors, with and without report ids.
#include <ostream>
#include <gtest/gtest.h>

#include "bytes.h"
#include "case_name.h"
#include "report_descriptor.h"
#include "report_descriptors.h"

namespace reader::platform {
namespace {

using testing_support::bytes;

struct DescriptorCase {
    const char* name;
    std::vector<uint8_t> descriptor;
    uint16_t input, output, feature;
};
// Test names show the row, not its bytes.
void PrintTo(const DescriptorCase& row, std::ostream* out) { *out << row.name; }

class ReportLengthsOf : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReportLengthsOf, AreTheLargestReportPlusTheIdByte)
{
    const auto lengths = parseReportLengths(GetParam().descriptor);
    ASSERT_TRUE(lengths);
    EXPECT_EQ(lengths->input, GetParam().input);
    EXPECT_EQ(lengths->output, GetParam().output);
    EXPECT_EQ(lengths->feature, GetParam().feature);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ReportLengthsOf,
    ::testing::Values(
        // Boot keyboard, no report ids: 8 input bytes, 1 output byte.
        DescriptorCase{"Keyboard", sim::keyboardReportDescriptor(), 9, 2, 0},
        DescriptorCase{"Reader33", sim::readerReportDescriptor(33), 0, 0, 33},
        DescriptorCase{"Reader64", sim::readerReportDescriptor(64), 0, 0, 64},
        // Mouse with report id 1: 3 buttons + 5 padding bits, X, Y, wheel.
        DescriptorCase{"MouseWithReportId",
                       bytes("05 01 09 02 A1 01 85 01 09 01 A1 00 05 09 19 01 29 03 15 00 25 01 "
                             "95 03 75 01 81 02 95 01 75 05 81 03 05 01 09 30 09 31 09 38 15 81 "
                             "25 7F 75 08 95 03 81 06 C0 C0"),
                       5, 0, 0},
        // Two feature reports of different sizes: the larger one counts.
        DescriptorCase{"TwoFeatureReports",
                       bytes("06 00 FF 09 01 A1 01 75 08 85 01 95 07 09 01 B1 02 "
                             "85 02 95 3F 09 02 B1 02 C0"),
                       0, 0, 64},
        // Push and Pop restore the report size: 4 x 16 bits after the pop.
        DescriptorCase{"PushPop",
                       bytes("06 00 FF 09 01 A1 01 75 10 95 04 A4 75 01 95 03 81 02 B4 "
                             "81 02 C0"),
                       10, 0, 0},
        // A long item is skipped whole.
        DescriptorCase{"LongItem",
                       bytes("06 00 FF 09 01 A1 01 FE 02 10 AA BB 75 08 95 20 91 02 C0"), 0, 33, 0},
        // Odd bit counts round up to whole bytes.
        DescriptorCase{"OddBits", bytes("06 00 FF 09 01 A1 01 75 01 95 0B B1 02 C0"), 0, 0, 3}),
    testing_support::ByName());

TEST(ReportLengths, BrokenDescriptorsAreRefused)
{
    EXPECT_FALSE(parseReportLengths(bytes("06 00")));            // item cut short
    EXPECT_FALSE(parseReportLengths(bytes("B4")));               // Pop without Push
    EXPECT_FALSE(parseReportLengths(bytes("FE 05 10 01")));      // long item past the end
    EXPECT_FALSE(parseReportLengths(bytes("77 FF FF FF FF 97 FF FF FF FF B1 02")));  // too long
}

}  // namespace
}  // namespace reader::platform
