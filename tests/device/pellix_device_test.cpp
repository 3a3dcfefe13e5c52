// The shipped library against virtual readers on a umockdev machine: the
// search, the ioctls and the commands all run through the real Linux
// backend.
#include <cstdint>
#include <cstdio>

#include "bytes.h"
#include "library_loader.h"
#include "umockdev_bench.h"

namespace {

using testing_support::hex;
using testing_support::padded;

// Every pointer is looked up on construction, so a missing export is reported at once, even in a
// test that does not call it, and leaves that pointer null.
struct Pellix {
    explicit Pellix(const LoadedLibrary& lib)
        : open(lib.get<int32_t()>("DevOpen")),
          close(lib.get<void()>("DevClose")),
          getVersion(lib.get<int32_t(uint8_t*, uint8_t*)>("DevGetVersion")),
          setICFormat(lib.get<int32_t(const uint8_t*, uint8_t)>("DevSetICFormat")),
          getICFormat(lib.get<int32_t(uint8_t*, uint8_t*)>("DevGetICFormat")),
          setMode(lib.get<int32_t(uint8_t)>("DevSetMode")),
          setICFormatWideCount(lib.get<int32_t(const uint8_t*, uint32_t)>("DevSetICFormat"))
    {
    }
    int32_t (*open)();
    void (*close)();
    int32_t (*getVersion)(uint8_t*, uint8_t*);
    int32_t (*setICFormat)(const uint8_t*, uint8_t);
    int32_t (*getICFormat)(uint8_t*, uint8_t*);
    int32_t (*setMode)(uint8_t);
    // The count as a caller that pushes a whole 32-bit slot sees it.
    int32_t (*setICFormatWideCount)(const uint8_t*, uint32_t);
};

// The library is loaded once and shared by the tests, while each test gets a fresh bench and
// reader. TearDown therefore has to return the library to its closed state.
class PellixOnBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::testing::internal::CaptureStdout();  // the library's trace
        ASSERT_TRUE(bench.usable()) << "run under umockdev-wrapper";
    }
    void TearDown() override
    {
        // Comes before the capture ends so that anything traced while closing is kept too, and
        // while the bench still exists. It also runs after tests whose open failed.
        api.close();
        trace = ::testing::internal::GetCapturedStdout();
        // Failure messages went to the captured standard output too.
        if (HasFailure()) std::fputs(trace.c_str(), stderr);
    }
    // Reading the capture ends it, so a new one is started and the old text is written into it. A
    // later call, or TearDown, then still gets the trace from the beginning.
    std::string traceSoFar()
    {
        trace = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        std::fputs(trace.c_str(), stdout);  // kept for a failure report
        return trace;
    }

    static const LoadedLibrary& library()
    {
        // Loaded on first use, when the first fixture builds its api member, and kept until the
        // process ends.
        static LoadedLibrary loaded(PELLIX_LIBRARY);
        return loaded;
    }
    Pellix api{library()};
    sim::ReaderBench bench;
    sim::VirtualReader reader;
    std::string trace;
};

TEST_F(PellixOnBench, SetICFormatReachesTheReaderThroughRealIoctls)
{
    bench.add({.reader = &reader});
    ASSERT_EQ(api.open(), 0);
    const uint8_t codes[] = {1, 7};
    EXPECT_EQ(api.setICFormat(codes, 2), 0);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(reader.requests().size(), 1u);
    // The command occupies 8 bytes, but the reader receives the full 33-byte report, with the two
    // codes in the caller's order.
    EXPECT_EQ(hex(reader.requests()[0]), hex(padded("01 A5 02 02 01 07 06 5A", 33)));
    EXPECT_EQ(reader.settings().icFormats, (std::vector<uint8_t>{1, 7}));

    uint8_t data[26] = {};
    uint8_t length = 0;
    EXPECT_EQ(api.getICFormat(data, &length), 0);
    // Only the reported length is compared: 2 of the 26 bytes.
    EXPECT_EQ(hex({data, data + length}), "01 07");
}

TEST_F(PellixOnBench, VersionIsReadAndTheUsbReleaseNumberTraced)
{
    bench.add({.releaseNumber = 0x0213, .reader = &reader});
    ASSERT_EQ(api.open(), 0);
    uint8_t data[26] = {};
    uint8_t length = 0;
    ASSERT_EQ(api.getVersion(data, &length), 0);
    // The length bounds the string, so the test does not rely on a terminator after the text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "VR-1.0.0");
    const std::string text = traceSoFar();
    // The release number 0x0213 is expected in hexadecimal without its leading zero.
    EXPECT_NE(text.find("HidD_GetAttributes VersionNumber:0x213\r\n"), std::string::npos);
    EXPECT_NE(text.find("Capabilities.FeatureReportByteLength :33\r\n"), std::string::npos);
}

TEST_F(PellixOnBench, OfTwoReadersTheFirstIsOpened)
{
    sim::VirtualReader second;
    bench.add({.reader = &reader});
    bench.add({.reader = &second});
    ASSERT_EQ(api.open(), 0);
    EXPECT_EQ(api.setMode(1), 0);
    EXPECT_EQ(reader.settings().mode, 1);
    // An empty request list shows that the second reader was left alone, not merely that the first
    // one answered.
    EXPECT_TRUE(second.requests().empty());
}

TEST_F(PellixOnBench, InterfacesThatAreNoReaderArePassedOver)
{
    sim::VirtualReader noFeatureReports, otherVendor;
    bench.add({.reportDescriptor = sim::keyboardReportDescriptor(), .reader = &noFeatureReports});
    bench.add({.vendorId = 0x1234, .reader = &otherVendor});
    // Added last, so the search has to get past both unsuitable interfaces before it reaches this
    // one.
    bench.add({.reader = &reader});
    ASSERT_EQ(api.open(), 0);
    EXPECT_EQ(api.setMode(2), 0);
    EXPECT_EQ(reader.settings().mode, 2);
    EXPECT_TRUE(noFeatureReports.requests().empty());
    EXPECT_TRUE(otherVendor.requests().empty());
    // The vendor number is traced even for an interface that is then rejected.
    EXPECT_NE(traceSoFar().find("HidD_GetAttributes VID:0x1234\r\n"), std::string::npos);
}

TEST_F(PellixOnBench, ReaderUnpluggedBetweenTwoCommands)
{
    const int node = bench.add({.reader = &reader});
    ASSERT_EQ(api.open(), 0);
    EXPECT_EQ(api.setMode(1), 0);
    bench.unplug(node);
    EXPECT_EQ(api.setMode(2), -1);
    EXPECT_NE(traceSoFar().find("DevSetFeature Error Code :19\r\n"), std::string::npos);
    // Opening again searches afresh, so the earlier successful open does not hide that the reader
    // is gone.
    EXPECT_EQ(api.open(), -1);
}

TEST_F(PellixOnBench, NoReaderMeansMinusOne)
{
    bench.add({.reportDescriptor = sim::keyboardReportDescriptor()});
    EXPECT_EQ(api.open(), -1);
    // These must be the last characters of the trace, so any output after the end of the search
    // fails the test.
    EXPECT_TRUE(traceSoFar().ends_with("\r\n\r\nfind device over\r\n"));
}

// Only the low byte of a byte argument's 32-bit slot counts.
TEST_F(PellixOnBench, CountTakesOnlyTheLowByteOfItsSlot)
{
    bench.add({.reader = &reader});
    ASSERT_EQ(api.open(), 0);
    const uint8_t codes[] = {3, 4};
    // 0x102 is 258, and its low byte is 2, the true number of codes. A library that used the whole
    // slot would not store just 3 and 4.
    EXPECT_EQ(api.setICFormatWideCount(codes, 0x102), 0);
    EXPECT_EQ(reader.settings().icFormats, (std::vector<uint8_t>{3, 4}));
}

}  // namespace
