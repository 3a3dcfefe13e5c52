// A null pointer where a call must read or write the caller's bytes: -1,
// nothing sent or read, no search, no trace, no pause, and the other
// output untouched. Where a null pointer reads nothing (a raw write of 0
// bytes, a list count already out of range), the call goes on as usual.
#include <algorithm>
#include <functional>
#include <ostream>

#include "case_name.h"
#include "pellix_fixture.h"
#include "tarrow_library.h"

namespace reader {
namespace {

using testing_support::hex;
using testing_support::padded;

// The output that is passed, filled with 0xEE so a write to it shows.
struct Canaries {
    uint8_t data[33];
    uint8_t byte = 0xEE;
    Canaries() { std::fill(std::begin(data), std::end(data), 0xEE); }
    bool untouched() const
    {
        return byte == 0xEE &&
               std::all_of(std::begin(data), std::end(data), [](uint8_t b) { return b == 0xEE; });
    }
};

const uint8_t kCodes[] = {1, 2};

struct PellixNullCase {
    const char* name;
    std::function<int32_t(PellixLibrary&, Canaries&)> call;
    int32_t status;
};
// Test names show the row.
void PrintTo(const PellixNullCase& row, std::ostream* out) { *out << row.name; }

class PellixNullArgument : public PellixTest,
                           public ::testing::WithParamInterface<PellixNullCase> {};

TEST_P(PellixNullArgument, IsRefusedWithNothingSent)
{
    openReader();
    const size_t probes = hid.probed.size();
    Canaries out;
    EXPECT_EQ(GetParam().call(library, out), GetParam().status);
    EXPECT_TRUE(hid.transfers.empty());
    EXPECT_TRUE(hid.sleeps.empty());
    EXPECT_EQ(trace.text, "");
    EXPECT_EQ(hid.probed.size(), probes);  // no search
    EXPECT_TRUE(out.untouched());
    EXPECT_TRUE(reader.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryExport, PellixNullArgument,
    ::testing::Values(
        PellixNullCase{"SetFeatureData", [](auto& l, auto&) { return l.setFeature(nullptr, 6); }, -1},
        PellixNullCase{"GetFeatureData", [](auto& l, auto&) { return l.getFeature(nullptr); }, -1},
        PellixNullCase{"GetVersionData", [](auto& l, auto& o) { return l.getVersion(nullptr, &o.byte); }, -1},
        PellixNullCase{"GetVersionLength", [](auto& l, auto& o) { return l.getVersion(o.data, nullptr); }, -1},
        PellixNullCase{"GetICFormatData", [](auto& l, auto& o) { return l.getICFormat(nullptr, &o.byte); }, -1},
        PellixNullCase{"GetICFormatLength", [](auto& l, auto& o) { return l.getICFormat(o.data, nullptr); }, -1},
        PellixNullCase{"GetICFormat2Data", [](auto& l, auto& o) { return l.getICFormat2(nullptr, &o.byte); }, -1},
        PellixNullCase{"GetICFormat2Length", [](auto& l, auto& o) { return l.getICFormat2(o.data, nullptr); }, -1},
        PellixNullCase{"GetIDFormatData", [](auto& l, auto& o) { return l.getIDFormat(nullptr, &o.byte); }, -1},
        PellixNullCase{"GetIDFormatLength", [](auto& l, auto& o) { return l.getIDFormat(o.data, nullptr); }, -1},
        PellixNullCase{"SetICFormatCodes", [](auto& l, auto&) { return l.setICFormat(nullptr, 2); }, -1},
        PellixNullCase{"SetICFormat2Codes", [](auto& l, auto&) { return l.setICFormat2(nullptr, 2); }, -1},
        PellixNullCase{"SetIDFormatCodes", [](auto& l, auto&) { return l.setIDFormat(nullptr, 2); }, -1},
        // The count is judged first, as for any list.
        PellixNullCase{"SetICFormatCodesCountZero", [](auto& l, auto&) { return l.setICFormat(nullptr, 0); }, -2},
        PellixNullCase{"SetIDFormatCodesCountTen", [](auto& l, auto&) { return l.setIDFormat(nullptr, 10); }, -2},
        PellixNullCase{"GetEnterValue", [](auto& l, auto&) { return l.getEnter(nullptr); }, -1},
        PellixNullCase{"GetModeMode", [](auto& l, auto&) { return l.getMode(nullptr); }, -1}),
    testing_support::ByName());

// A raw write of 0 bytes reads nothing of data and sends a zero report.
TEST_F(PellixTest, SetFeatureOfNoBytesSendsAZeroReport)
{
    openReader();
    EXPECT_EQ(library.setFeature(nullptr, 0), 0);
    ASSERT_EQ(hid.transfers.size(), 1u);
    EXPECT_EQ(hex(hid.transfers[0].report), hex(padded("", 33)));
}

class TarrowNull : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::FakeInterface iface;
        iface.reader = &reader;
        hid.interfaces = {iface};
    }
    sim::VirtualReader reader;
    platform::FakeHidPlatform hid;
    TarrowLibrary library{hid};
};

struct TarrowNullCase {
    const char* name;
    std::function<int32_t(TarrowLibrary&, Canaries&)> call;
};
// Test names show the row.
void PrintTo(const TarrowNullCase& row, std::ostream* out) { *out << row.name; }

class TarrowNullArgument : public TarrowNull,
                           public ::testing::WithParamInterface<TarrowNullCase> {};

TEST_P(TarrowNullArgument, IsRefusedBeforeTheSearch)
{
    Canaries out;
    EXPECT_EQ(GetParam().call(library, out), -1);
    EXPECT_TRUE(hid.probed.empty());  // no search
    EXPECT_TRUE(hid.reopened.empty());
    EXPECT_TRUE(hid.transfers.empty());
    EXPECT_TRUE(hid.sleeps.empty());
    EXPECT_TRUE(out.untouched());
    EXPECT_TRUE(reader.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryExport, TarrowNullArgument,
    ::testing::Values(
        TarrowNullCase{"GetVersionData", [](auto& l, auto& o) { return l.getVersion(nullptr, &o.byte); }},
        TarrowNullCase{"GetVersionLength", [](auto& l, auto& o) { return l.getVersion(o.data, nullptr); }},
        TarrowNullCase{"GetIDFormatCode", [](auto& l, auto&) { return l.getIDFormat(nullptr); }},
        TarrowNullCase{"GetICFormatCode", [](auto& l, auto&) { return l.getICFormat(nullptr); }},
        TarrowNullCase{"GetICFormat2Code", [](auto& l, auto&) { return l.getICFormat2(nullptr); }},
        TarrowNullCase{"GetModeMode", [](auto& l, auto&) { return l.getMode(nullptr); }},
        TarrowNullCase{"WriteDataBlock", [](auto& l, auto&) { return l.writeData(nullptr); }},
        TarrowNullCase{"ReadDataBlock", [](auto& l, auto&) { return l.readData(nullptr); }},
        // Raw write over a caller's own connection: nothing opened here.
        TarrowNullCase{"SetFeatureData", [](auto& l, auto&) { return l.setFeature(nullptr, 6); }}),
    testing_support::ByName());

// Over an open connection: a raw write of 6 bytes from nowhere sends
// nothing; one of 0 bytes sends a zero report.
TEST_F(TarrowNull, RawWriteOverTheCallersConnection)
{
    ASSERT_EQ(library.open(), 0);
    EXPECT_EQ(library.setFeature(nullptr, 6), -1);
    EXPECT_TRUE(hid.transfers.empty());
    EXPECT_TRUE(hid.sleeps.empty());
    EXPECT_EQ(library.setFeature(nullptr, 0), 0);
    ASSERT_EQ(hid.transfers.size(), 1u);
    EXPECT_EQ(hex(hid.transfers[0].report), hex(padded("", 33)));
    library.close();
}

}  // namespace
}  // namespace reader
