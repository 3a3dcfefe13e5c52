// Every export of both shipped libraries, called through the loaded .so on a
// virtual reader: the exact request the reader receives and what the call
// hands back to its caller. The expected bytes are written out here, not
// built by the code under test.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bytes.h"
#include "library_loader.h"
#include "umockdev_bench.h"

namespace {

using testing_support::bytes;
using testing_support::hex;
using testing_support::padded;

// The bench reader's feature reports, report id included.
constexpr size_t kReportLength = 33;
constexpr uint8_t kCanary = 0xEE;

// What the reader holds before each call, so every getter has something
// of its own to hand back.
sim::ReaderSettings readerSettings()
{
    sim::ReaderSettings settings;
    settings.idFormats = {2, 5, 8};
    settings.icFormats = {3, 6};
    settings.ic7Formats = {4, 1};
    settings.enter = 1;
    settings.mode = 2;
    settings.version = "VR-1.0.0";
    settings.block = bytes("21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34");
    return settings;
}

struct Outcome {
    int32_t status;
    std::string handedBack;  // the caller's outputs as hex, "" when it has none
};

using Call = std::function<Outcome(const LoadedLibrary&, const char* name)>;

using SetList = int32_t(const uint8_t*, uint8_t);
using GetList = int32_t(uint8_t*, uint8_t*);
using SetValue = int32_t(uint8_t);
using GetValue = int32_t(uint8_t*);
using SetFeature = int32_t(const uint8_t*, uint32_t);

Call setList(std::vector<uint8_t> codes)
{
    return [codes](const LoadedLibrary& lib, const char* name) {
        return Outcome{lib.get<SetList>(name)(codes.data(), uint8_t(codes.size())), ""};
    };
}

Call setValue(uint8_t value)
{
    return [value](const LoadedLibrary& lib, const char* name) {
        return Outcome{lib.get<SetValue>(name)(value), ""};
    };
}

// "length: bytes"; a write past the length shows as " and more".
Call getList()
{
    return [](const LoadedLibrary& lib, const char* name) {
        std::vector<uint8_t> data(64, kCanary);
        uint8_t length = kCanary;
        const int32_t status = lib.get<GetList>(name)(data.data(), &length);
        if (length >= data.size()) return Outcome{status, "length " + std::to_string(length)};
        std::string shown = std::to_string(length) + ": " + hex({data.begin(), data.begin() + length});
        if (data[length] != kCanary) shown += " and more";
        return Outcome{status, shown};
    };
}

Call getValue()
{
    return [](const LoadedLibrary& lib, const char* name) {
        uint8_t value = kCanary;
        const int32_t status = lib.get<GetValue>(name)(&value);
        return Outcome{status, hex({value})};
    };
}

const std::vector<uint8_t> kGetModeRequest = bytes("01 A5 0B 00 0B 5A");
const std::vector<uint8_t> kLFGetModeRequest = bytes("01 A5 24 00 24 5A");

struct Row {
    const char* name;
    Call call;
    std::vector<std::string> requests;  // as the reader receives them, before zero padding
    int32_t status;
    std::string handedBack;
};

// The exports of a library that talk to the reader, from its list of
// exports (the boilerplate items are checked by the loading test).
std::set<std::string> readerExports(const char* exportsFile)
{
    std::set<std::string> names;
    std::ifstream in(exportsFile);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line.find("Quillon") == std::string::npos)
            names.insert(line);
    return names;
}

int failureCount()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Each row on a machine of its own with one reader; with openFirst the row
// runs on a connection DevOpen made, as the reader library's callers do.
void runRows(const char* libraryPath, const char* exportsFile, bool openFirst,
             const std::vector<Row>& rows)
{
    LoadedLibrary library(libraryPath);
    std::set<std::string> covered;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        covered.insert(row.name);
        const int failuresBefore = failureCount();
        sim::ReaderBench bench;
        sim::VirtualReader reader(readerSettings());
        bench.add({.reader = &reader});

        ::testing::internal::CaptureStdout();  // the reader library's trace
        if (openFirst) {
            EXPECT_EQ(library.get<int32_t()>("DevOpen")(), 0);
        }
        const Outcome outcome = row.call(library, row.name);
        library.get<void()>("DevClose")();
        const std::string trace = ::testing::internal::GetCapturedStdout();

        std::vector<std::string> received;
        for (const auto& request : reader.requests()) received.push_back(hex(request));
        std::vector<std::string> expected;
        for (const auto& request : row.requests) expected.push_back(hex(padded(request, kReportLength)));
        EXPECT_EQ(received, expected);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.handedBack, row.handedBack);
        // The trace, and failure messages of the call captured with it.
        if (failureCount() > failuresBefore) std::fputs(trace.c_str(), stderr);
    }
    EXPECT_EQ(covered, readerExports(exportsFile));
}

bool benchUsable()
{
    sim::ReaderBench bench;
    return bench.usable();
}

#define SKIP_WITHOUT_BENCH()                                                                  \
    do {                                                                                      \
        ASSERT_TRUE(benchUsable()) << "run under umockdev-wrapper";                           \
    } while (0)

TEST(EveryExport, OfTheReaderLibrary)
{
    SKIP_WITHOUT_BENCH();
    const std::vector<Row> rows = {
        // Opening again closes the held handle and searches anew; nothing is sent.
        {"DevOpen", [](const LoadedLibrary& lib, const char* name) {
             return Outcome{lib.get<int32_t()>(name)(), ""};
         }, {}, 0, ""},
        // After DevClose a command sends nothing and fails.
        {"DevClose", [](const LoadedLibrary& lib, const char* name) {
             lib.get<void()>(name)();
             uint8_t mode = kCanary;
             return Outcome{lib.get<GetValue>("DevGetMode")(&mode), hex({mode})};
         }, {}, -1, "EE"},
        {"DevSetFeature", [](const LoadedLibrary& lib, const char* name) {
             return Outcome{lib.get<SetFeature>(name)(kGetModeRequest.data(), 6), ""};
         }, {"01 A5 0B 00 0B 5A"}, 0, ""},
        {"DevGetFeature", [](const LoadedLibrary& lib, const char* name) {
             lib.get<SetFeature>("DevSetFeature")(kGetModeRequest.data(), 6);
             std::vector<uint8_t> report(kReportLength, kCanary);
             return Outcome{lib.get<int32_t(uint8_t*)>(name)(report.data()), hex(report)};
         }, {"01 A5 0B 00 0B 5A"}, 0, hex(padded("01 A5 8B 01 02 88 5A", kReportLength))},
        {"DevGetVersion", getList(), {"01 A5 01 00 01 5A"}, 0, "8: 56 52 2D 31 2E 30 2E 30"},
        {"DevSetICFormat", setList({1, 7}), {"01 A5 02 02 01 07 06 5A"}, 0, ""},
        {"DevGetICFormat", getList(), {"01 A5 03 00 03 5A"}, 0, "2: 03 06"},
        {"DevSetICFormat2", setList({1, 4}), {"01 A5 04 02 01 04 03 5A"}, 0, ""},
        {"DevGetICFormat2", getList(), {"01 A5 05 00 05 5A"}, 0, "2: 04 01"},
        {"DevSetEnter", setValue(0), {"01 A5 06 01 00 07 5A"}, 0, ""},
        {"DevGetEnter", getValue(), {"01 A5 07 00 07 5A"}, 0, "01"},
        {"DevSetIDFormat", setList({1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {"01 A5 08 09 01 02 03 04 05 06 07 08 09 00 5A"}, 0, ""},
        {"DevGetIDFormat", getList(), {"01 A5 09 00 09 5A"}, 0, "3: 02 05 08"},
        {"DevSetMode", setValue(3), {"01 A5 0A 01 03 08 5A"}, 0, ""},
        {"DevGetMode", getValue(), {"01 A5 0B 00 0B 5A"}, 0, "02"},
    };
    runRows(PELLIX_LIBRARY, EXPORTS_DIR "/pellix.exports", true, rows);
}

TEST(EveryExport, OfTheLFReaderLibrary)
{
    SKIP_WITHOUT_BENCH();
    const std::vector<Row> rows = {
        {"DevOpen", [](const LoadedLibrary& lib, const char* name) {
             return Outcome{lib.get<int32_t()>(name)(), ""};
         }, {}, 0, ""},
        // After DevClose a raw transfer sends nothing and fails.
        {"DevClose", [](const LoadedLibrary& lib, const char* name) {
             lib.get<int32_t()>("DevOpen")();
             lib.get<void()>(name)();
             return Outcome{lib.get<SetFeature>("DevSetFeature")(kLFGetModeRequest.data(), 6), ""};
         }, {}, -1, ""},
        {"DevSetFeature", [](const LoadedLibrary& lib, const char* name) {
             lib.get<int32_t()>("DevOpen")();
             return Outcome{lib.get<SetFeature>(name)(kLFGetModeRequest.data(), 6), ""};
         }, {"01 A5 24 00 24 5A"}, 0, ""},
        // The fetched report stays in the library; the caller gets a status only.
        {"DevGetFeature", [](const LoadedLibrary& lib, const char* name) {
             lib.get<int32_t()>("DevOpen")();
             lib.get<SetFeature>("DevSetFeature")(kLFGetModeRequest.data(), 6);
             return Outcome{lib.get<int32_t()>(name)(), ""};
         }, {"01 A5 24 00 24 5A"}, 0, ""},
        {"DevGetVersion", getList(), {"01 A5 00 00 00 5A"}, 0, "8: 56 52 2D 31 2E 30 2E 30"},
        {"DevSetIDFormat", setValue(5), {"01 A5 01 01 05 05 5A"}, 0, ""},
        {"DevGetIDFormat", getValue(), {"01 A5 02 00 02 5A"}, 0, "02"},
        {"DevSetICFormat", setValue(2), {"01 A5 03 01 02 00 5A"}, 0, ""},
        {"DevGetICFormat", getValue(), {"01 A5 04 00 04 5A"}, 0, "03"},
        {"DevSetICFormat2", setValue(3), {"01 A5 05 01 03 07 5A"}, 0, ""},
        {"DevGetICFormat2", getValue(), {"01 A5 06 00 06 5A"}, 0, "04"},
        {"DevSetEndFormat", setValue(1), {"01 A5 21 01 01 21 5A"}, 0, ""},
        {"DevSetMode", setValue(3), {"01 A5 23 01 03 21 5A"}, 0, ""},
        {"DevGetMode", getValue(), {"01 A5 24 00 24 5A"}, 0, "02"},
        {"DevWriteData", [](const LoadedLibrary& lib, const char* name) {
             const auto block = bytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");
             return Outcome{lib.get<int32_t(const uint8_t*)>(name)(block.data()), ""};
         }, {"01 A5 11 14 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 11 5A"}, 0, ""},
        {"DevReadData", [](const LoadedLibrary& lib, const char* name) {
             std::vector<uint8_t> block(21, kCanary);
             const int32_t status = lib.get<int32_t(uint8_t*)>(name)(block.data());
             return Outcome{status, hex(block)};
         }, {"01 A5 12 00 12 5A"}, 0,
         "21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 EE"},
    };
    runRows(TARROW_LIBRARY, EXPORTS_DIR "/tarrow.exports", false, rows);
}

}  // namespace
