// Raw feature transfers over the open connection.
#include "pellix_fixture.h"

namespace reader {
namespace {

using testing_support::bytes;
using testing_support::hex;
using testing_support::padded;

using TransportTest = PellixTest;

// The report is always a full 33 bytes: the caller's six come first, then 27 zeros. The size is
// asserted before transfers[0] is read, so a missing transfer ends the test instead of indexing an
// empty list.
TEST_F(TransportTest, SetFeatureZeroFillsTheReportBehindTheCallersBytes)
{
    openReader();
    const auto six = bytes("01 A5 01 00 01 5A");
    EXPECT_EQ(library.setFeature(six.data(), 6), 0);
    ASSERT_EQ(hid.transfers.size(), 1u);
    EXPECT_EQ(hid.transfers[0].length, 33u);
    EXPECT_EQ(hex(hid.transfers[0].report), hex(padded("01 A5 01 00 01 5A", 33)));
}

TEST_F(TransportTest, SetFeatureLongerThanTheReportBufferIsRefusedUnsent)
{
    openReader();
    // One byte more than the 33-byte report, the smallest length that must be turned away.
    const std::vector<uint8_t> tooLong(34, 0x01);
    EXPECT_EQ(library.setFeature(tooLong.data(), 34), -1);
    EXPECT_TRUE(hid.transfers.empty());
}

TEST_F(TransportTest, FailedSetFeatureTracesTheErrorAndPauses)
{
    openReader();
    reader.setFault(sim::ReaderFault::FailingTransfer);
    const auto six = bytes("01 A5 01 00 01 5A");
    EXPECT_EQ(library.setFeature(six.data(), 6), -1);
    EXPECT_EQ(trace.text, "DevSetFeature Error Code :5\r\n");
    // A one-element list: exactly one pause of 20 for the one failed transfer.
    EXPECT_EQ(hid.sleeps, std::vector<uint32_t>{20});
}

TEST_F(TransportTest, GetFeatureAsksForTheIdOfTheLastReportAndCopiesIt)
{
    openReader();
    const auto request = bytes("01 A5 0B 00 0B 5A");
    ASSERT_EQ(library.setFeature(request.data(), 6), 0);
    // Filled with 0xEE so the copy shows in full: the reply's seven bytes and the 26 zeros after
    // them must all have replaced it.
    std::vector<uint8_t> data(33, 0xEE);
    EXPECT_EQ(library.getFeature(data.data()), 0);
    // Transfer 0 is the request and transfer 1 the read, whose first byte repeats the 01 that
    // began the request.
    EXPECT_EQ(hid.transfers[1].report[0], 0x01);
    EXPECT_EQ(hex(data), hex(padded("01 A5 8B 01 03 89 5A", 33)));
}

TEST_F(TransportTest, FirstGetFeatureAfterLoadAsksForReportZero)
{
    openReader();
    uint8_t data[33];
    // No setFeature has come before, so there is no earlier id to reuse. The status is ignored
    // because the test is about the request.
    library.getFeature(data);
    ASSERT_EQ(hid.transfers.size(), 1u);
    EXPECT_EQ(hid.transfers[0].report[0], 0x00);
}

TEST_F(TransportTest, FailedGetFeatureLeavesDataAndPauses)
{
    openReader();
    reader.setFault(sim::ReaderFault::Unplugged);
    std::vector<uint8_t> data(33, 0xEE);
    EXPECT_EQ(library.getFeature(data.data()), -1);
    EXPECT_EQ(data, std::vector<uint8_t>(33, 0xEE));
    // 19 is ENODEV on Linux, the error of a device that has gone.
    EXPECT_EQ(trace.text, "DevGetFeature Error Code :19\r\n");
    EXPECT_EQ(hid.sleeps, std::vector<uint32_t>{20});
}

// The error is the system's for a transfer on a closed device: EBADF here
// as on Linux (ERROR_INVALID_HANDLE, 6, on Windows).
TEST_F(TransportTest, TransfersWithoutAnOpenReaderFail)
{
    const auto six = bytes("01 A5 01 00 01 5A");
    EXPECT_EQ(library.setFeature(six.data(), 6), -1);
    EXPECT_EQ(trace.text, "DevSetFeature Error Code :9\r\n");
}

// A reader declaring 64-byte feature reports is opened, but no transfer is
// ever larger than the 33-byte report buffer.
TEST_F(TransportTest, LongerFeatureReportsAreLimitedToTheReportBuffer)
{
    // Set before openReader, so that the reader is opened with the longer length.
    hid.interfaces[0].featureLength = 64;
    openReader();
    uint8_t version[26];
    uint8_t length = 0;
    EXPECT_EQ(library.getVersion(version, &length), 0);
    // getVersion takes two transfers, and each must stay at 33 bytes.
    ASSERT_EQ(hid.transfers.size(), 2u);
    EXPECT_EQ(hid.transfers[0].length, 33u);
    EXPECT_EQ(hid.transfers[1].length, 33u);
}

}  // namespace
}  // namespace reader
