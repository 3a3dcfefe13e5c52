// The program's binding of its imports, on a virtual reader: every function
// the window calls reaches the library it belongs to. The request the reader
// receives tells them apart, since the two libraries speak different
// command sets under the same export names.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "bound_libraries.h"
#include "bytes.h"
#include "umockdev_bench.h"

namespace {

using testing_support::hex;
using testing_support::padded;

constexpr size_t kReportLength = 33;

TEST(BoundLibraries, EachImportReachesItsLibrary)
{
    sim::ReaderBench bench;
    ASSERT_TRUE(bench.usable()) << "run under umockdev-wrapper";
    sim::VirtualReader reader;
    bench.add({.reader = &reader});

    std::string error;
    const auto libraries = corvane::bindReaderLibraries(error);
    ASSERT_TRUE(libraries) << error;
    ::testing::internal::CaptureStdout();  // the reader library's trace
    EXPECT_EQ(libraries->devOpen(), 0);
    EXPECT_TRUE(reader.requests().empty());

    const uint8_t ic[] = {1, 7}, ic2[] = {1, 4}, id[] = {1, 3};
    uint8_t list[26], count = 0, code = 0;
    const struct {
        const char* import;
        std::function<int32_t()> call;
        const char* request;  // before zero padding
    } imports[] = {
        {"DevSetICFormat", [&] { return libraries->devSetICFormat(ic, 2); }, "01 A5 02 02 01 07 06 5A"},
        {"DevSetICFormat2", [&] { return libraries->devSetICFormat2(ic2, 2); }, "01 A5 04 02 01 04 03 5A"},
        {"DevSetIDFormat", [&] { return libraries->devSetIDFormat(id, 2); }, "01 A5 08 02 01 03 08 5A"},
        {"DevGetIDFormat", [&] { return libraries->devGetIDFormat(list, &count); }, "01 A5 09 00 09 5A"},
        {"DevSetMode", [&] { return libraries->devSetMode(2); }, "01 A5 0A 01 02 09 5A"},
        {"DevSetEnter", [&] { return libraries->devSetEnter(1); }, "01 A5 06 01 01 06 5A"},
        {"DevGetVersion", [&] { return libraries->devGetVersion(list, &count); }, "01 A5 01 00 01 5A"},
        // The LF library's older command set: the hidden "formate" and "Set ID".
        {"LF DevGetIDFormat", [&] { return libraries->lfGetIDFormat(&code); }, "01 A5 02 00 02 5A"},
        {"LF DevSetIDFormat", [&] { return libraries->lfSetIDFormat(5); }, "01 A5 01 01 05 05 5A"},
    };
    for (const auto& i : imports) {
        SCOPED_TRACE(i.import);
        const size_t before = reader.requests().size();
        EXPECT_EQ(i.call(), 0);
        const auto requests = reader.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(hex(requests.back()), hex(padded(i.request, kReportLength)));
    }

    // DevClose releases the reader library's connection: nothing more is sent.
    libraries->devClose();
    const size_t before = reader.requests().size();
    EXPECT_EQ(libraries->devGetVersion(list, &count), -1);
    EXPECT_EQ(reader.requests().size(), before);
    const std::string trace = ::testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(trace.c_str(), stderr);
}

}  // namespace
