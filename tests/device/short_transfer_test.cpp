// Feature ioctls that move fewer bytes than asked, on the umockdev bench:
// a short write is a failed transfer in both libraries; a short read is
// padded with zeros and its answer stands.
#include <cstdint>
#include <string>

#include "bytes.h"
#include "library_loader.h"
#include "umockdev_bench.h"

namespace {

using testing_support::hex;
using testing_support::padded;

class ShortTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::testing::internal::CaptureStdout();  // the reader library's trace
        ASSERT_TRUE(bench.usable()) << "run under umockdev-wrapper";
    }
    void TearDown() override
    {
        trace += ::testing::internal::GetCapturedStdout();
        if (HasFailure()) std::fputs(trace.c_str(), stderr);
    }
    std::string traceSoFar()
    {
        trace += ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        return trace;
    }

    sim::ReaderBench bench;
    sim::VirtualReader reader;
    std::string trace;
};

TEST_F(ShortTransfer, PellixShortWriteFailsLikeAnyFailedSend)
{
    LoadedLibrary library(PELLIX_LIBRARY);
    bench.add({.reader = &reader, .fault = sim::ReaderFault::ShortWrite});
    ASSERT_EQ(library.get<int32_t()>("DevOpen")(), 0);
    traceSoFar();
    EXPECT_EQ(library.get<int32_t(uint8_t)>("DevSetMode")(2), -1);
    EXPECT_EQ(reader.answersRead(), 0u);  // nothing is read after a failed send
    const uint8_t request[] = {0x01, 0xA5, 0x0B, 0x00, 0x0B, 0x5A};
    EXPECT_EQ(library.get<int32_t(const uint8_t*, uint32_t)>("DevSetFeature")(request, 6), -1);
    EXPECT_TRUE(traceSoFar().ends_with("DevSetFeature Error Code :5\r\nDevSetFeature Error Code :5\r\n"));
    library.get<void()>("DevClose")();
}

TEST_F(ShortTransfer, TarrowShortWriteFailsTheCommand)
{
    LoadedLibrary library(TARROW_LIBRARY);
    bench.add({.reader = &reader, .fault = sim::ReaderFault::ShortWrite});
    EXPECT_EQ(library.get<int32_t(uint8_t)>("DevSetIDFormat")(5), -1);
    EXPECT_EQ(reader.answersRead(), 0u);
    ASSERT_EQ(library.get<int32_t()>("DevOpen")(), 0);
    const uint8_t request[] = {0x01, 0xA5, 0x24, 0x00, 0x24, 0x5A};
    EXPECT_EQ(library.get<int32_t(const uint8_t*, uint32_t)>("DevSetFeature")(request, 6), -1);
    library.get<void()>("DevClose")();
}

// What the buffer held before the read (the tail of the request) must not
// pass for part of the answer.
TEST_F(ShortTransfer, ShortReadIsPaddedWithZerosAndItsAnswerStands)
{
    LoadedLibrary library(PELLIX_LIBRARY);
    bench.add({.reader = &reader, .fault = sim::ReaderFault::ShortRead});
    ASSERT_EQ(library.get<int32_t()>("DevOpen")(), 0);
    std::vector<uint8_t> request = padded("01 A5 0B 00 0B 5A", 33);
    std::fill(request.begin() + 6, request.end(), 0xEE);
    ASSERT_EQ(library.get<int32_t(const uint8_t*, uint32_t)>("DevSetFeature")(request.data(), 33), 0);
    std::vector<uint8_t> report(33, 0xCC);
    ASSERT_EQ(library.get<int32_t(uint8_t*)>("DevGetFeature")(report.data()), 0);
    EXPECT_EQ(hex(report), hex(padded("01 A5 8B 01 03 89 5A", 33)));

    uint8_t mode = 0;
    EXPECT_EQ(library.get<int32_t(uint8_t*)>("DevGetMode")(&mode), 0);
    EXPECT_EQ(mode, 3);
    library.get<void()>("DevClose")();

    LoadedLibrary lf(TARROW_LIBRARY);
    uint8_t code = 0;
    EXPECT_EQ(lf.get<int32_t(uint8_t*)>("DevGetIDFormat")(&code), 0);
    EXPECT_EQ(code, 1);
}

}  // namespace
