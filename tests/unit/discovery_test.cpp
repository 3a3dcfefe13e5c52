// Finding and opening the reader: every branch of the search, its exact
// trace, and that every path gives back what the search took.
#include <ostream>
#include <functional>

#include "case_name.h"
#include "pellix_fixture.h"

namespace reader {
namespace {

using platform::FakeInterface;

// Has to stay above kHeader: constants in one source file are initialized in order, and kHeader
// copies this text.
const std::string kGuidLine = "{4D1E55B2-F16F-11CF-88CB-001111000030}\r\n";
const std::string kHeader = "HID GUID: " + kGuidLine;

// The trace of one interface that was listed successfully. The size 28 is that of the Windows
// record in its 32-bit layout: 4 for the size field, 16 for the GUID, 4 for the flags and 4 for
// the reserved pointer-sized field.
std::string enumerated(int index)
{
    return "DevInterfaceData.cbSize: 28\r\nDevInterfaceData.flags: 1\r\n"
           "DevInterfaceData InterfaceClassGuid: " + kGuidLine +
           "\r\nnow memberindex is " + std::to_string(index) + "\r\n";
}

// The traced size is the length of the interface path plus 5: "/fake/kbd" has 9 characters and
// gives 14, "/fake/hidraw1" has 13 and gives 18. A test that changes a path must change this
// number too. The text is written as escapes so that the comparison is byte for byte, whatever
// encoding the source file has.
std::string memoryRequested(int size)
{
    return "\xC9\xEA\xC7\xEB\xC4\xDA\xB4\xE6\xA3\xBA " + std::to_string(size) + " \r\n";
}

// Ids and version are passed as text because the trace prints them in hex without leading zeros:
// product 0x0035 appears as 0x35. The report lengths are printed in decimal.
std::string probedLines(const char* vid, const char* pid, const char* version, int out, int in,
                        int feature)
{
    return std::string("HidD_GetAttributes VID:") + vid + "\r\nHidD_GetAttributes PID:" + pid +
           "\r\nHidD_GetAttributes VersionNumber:" + version +
           "\r\nCapabilities.OutputReportByteLength :" + std::to_string(out) +
           "\r\nCapabilities.InputReportByteLength :" + std::to_string(in) +
           "\r\nCapabilities.FeatureReportByteLength :" + std::to_string(feature) + "\r\n";
}

// Whether the reopening worked shows only in this line or the next constant; the line that says
// the search has ended with a device, kDeviceFound, follows both.
const std::string kReopenSucceeded =
    "\xD6\xD8\xD0\xC2\xB7\xC3\xCE\xCA\xB4\xF2\xBF\xAA\xC9\xE8\xB1\xB8\xB3\xC9\xB9\xA6\r\n";
const std::string kReopenFailed =
    "\xD6\xD8\xD0\xC2\xB7\xC3\xCE\xCA\xB4\xF2\xBF\xAA\xC9\xE8\xB1\xB8\xCA\xA7\xB0\xDC\r\n";
const std::string kDeviceFound = "\r\n\xC9\xE8\xB1\xB8\xD2\xD1\xBE\xAD\xD5\xD2\xB5\xBD\r\n";
const std::string kOutOfMemory = "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3!\r\n";

using DiscoveryTest = PellixTest;

// Error 0x103 is the Windows code for no more items, the regular end of the listing. It closes the
// search without a member index line, unlike other listing errors, after which the search goes on.
TEST_F(DiscoveryTest, MachineWithoutHidInterfacesTracesTheEmptySearch)
{
    hid.interfaces.clear();
    EXPECT_EQ(library.open(), -1);
    // The record was never filled: flags and class GUID read as zero.
    EXPECT_EQ(trace.text, kHeader +
                              "DevInterfaceData.cbSize: 28\r\nDevInterfaceData.flags: 0\r\n"
                              "DevInterfaceData InterfaceClassGuid: "
                              "{00000000-0000-0000-0000-000000000000}\r\n"
                              "SetupDiEnumDeviceInterfaces failed Error returns: 0x103\r\n"
                              "\r\n\r\nfind device over\r\n");
    EXPECT_FALSE(library.connection().isOpen());
    expectSearchReleasedEverything();
}

TEST_F(DiscoveryTest, ReaderIsFoundAndOpenedWithTheExactTrace)
{
    // The first interface is no reader, so the trace must show it probed in full and then passed
    // over before index 1 is tried.
    hid.interfaces = {otherInterface("/fake/kbd"), readerInterface(&reader, "/fake/hidraw1")};
    EXPECT_EQ(library.open(), 0);
    EXPECT_EQ(trace.text, kHeader + enumerated(0) + memoryRequested(14) +
                              probedLines("0x46d", "0xc31c", "0x100", 2, 9, 0) + enumerated(1) +
                              memoryRequested(18) +
                              probedLines("0xffff", "0x35", "0x100", 0, 0, 33) +
                              kReopenSucceeded + kDeviceFound);
    EXPECT_TRUE(library.connection().isOpen());
    // Probing and opening for transfers are separate steps. Only the interface that passed the
    // test is reopened, and the one handle counted below is that connection; the handles used for
    // probing are closed again.
    EXPECT_EQ(hid.reopened, std::vector<std::string>{"/fake/hidraw1"});
    EXPECT_EQ(hid.openDeviceHandles(), 1u);
    expectSearchReleasedEverything();
}

// The GUID is traced before the interface list is asked for, so the header appears even here.
// Status -2 keeps this apart from a search that ran and found nothing, which gives -1.
TEST_F(DiscoveryTest, NoDeviceInformationSetGivesMinusTwo)
{
    hid.noInterfaceList = true;
    EXPECT_EQ(library.open(), -2);
    EXPECT_EQ(trace.text, kHeader + "hDevInfoSet is error\r\n");
    expectSearchReleasedEverything();
}

// Unlike a failing interface, missing memory is not passed over: the trace stops at once, without
// the size line and without the closing line of a finished search.
TEST_F(DiscoveryTest, NoMemoryForADetailRecordEndsTheSearch)
{
    hid.outOfMemoryAt = 0;
    EXPECT_EQ(library.open(), -1);
    EXPECT_EQ(trace.text, kHeader + enumerated(0) + kOutOfMemory);
    EXPECT_TRUE(hid.probed.empty());
    expectSearchReleasedEverything();
}

// A reader that passes the test but cannot be opened for transfers (no
// permission on its node) is reported as a failure, not as success.
TEST_F(DiscoveryTest, ReaderThatCannotBeReopenedIsAFailureButKeepsItsTrace)
{
    hid.interfaces[0].reopenFails = true;
    EXPECT_EQ(library.open(), -1);
    EXPECT_EQ(trace.text, kHeader + enumerated(0) + memoryRequested(18) +
                              probedLines("0xffff", "0x35", "0x100", 0, 0, 33) + kReopenFailed +
                              kDeviceFound);
    EXPECT_FALSE(library.connection().isOpen());
    expectSearchReleasedEverything();
}

// An interface that fails one step of the search is passed over, and the
// reader behind it is still found.
struct PassedOver {
    const char* name;
    // Changes one property of an otherwise good reader, so each row fails at exactly one step.
    std::function<void(FakeInterface&)> breakIt;
    // Covers index 0 alone; the test adds the header before it and the lines of the good reader
    // behind it.
    std::string traceOfBrokenInterface;
};
// Test names show the row, not its bytes.
void PrintTo(const PassedOver& row, std::ostream* out) { *out << row.name; }

class InterfacePassedOver : public PellixTest, public ::testing::WithParamInterface<PassedOver> {};

TEST_P(InterfacePassedOver, SearchGoesOnToTheNextReader)
{
    // Both interfaces lead to the same simulated reader and differ in path, which is how the test
    // tells which of them was opened. The row's change is made before the list is built, since the
    // list takes a copy.
    FakeInterface broken = readerInterface(&reader, "/fake/hidraw0");
    GetParam().breakIt(broken);
    hid.interfaces = {broken, readerInterface(&reader, "/fake/hidraw1")};

    EXPECT_EQ(library.open(), 0);
    EXPECT_EQ(trace.text, kHeader + GetParam().traceOfBrokenInterface + enumerated(1) +
                              memoryRequested(18) +
                              probedLines("0xffff", "0x35", "0x100", 0, 0, 33) +
                              kReopenSucceeded + kDeviceFound);
    EXPECT_EQ(hid.reopened, std::vector<std::string>{"/fake/hidraw1"});
    expectSearchReleasedEverything();
}

// The rows follow the order of the search, and each trace ends where its step fails. A failed
// probe open leaves no line of its own. Unread attributes are still traced, as zeros, but no
// capability lines follow. The last two rows are read completely and rejected by their values: a
// feature length of 0, or product 0x36 instead of 0x35.
INSTANTIATE_TEST_SUITE_P(
    Branches, InterfacePassedOver,
    ::testing::Values(
        PassedOver{"ListingError", [](FakeInterface& i) { i.listingError = 31; },
                   "DevInterfaceData.cbSize: 28\r\nDevInterfaceData.flags: 0\r\n"
                   "DevInterfaceData InterfaceClassGuid: {00000000-0000-0000-0000-000000000000}\r\n"
                   "SetupDiEnumDeviceInterfaces failed Error returns: 0x1f\r\n"
                   "\r\nnow memberindex is 0\r\n"},
        PassedOver{"PathUnread", [](FakeInterface& i) { i.pathReadFails = true; },
                   enumerated(0) + memoryRequested(18) +
                       "SetupDiGetDeviceInterfaceDetail is False\r\n"},
        PassedOver{"ProbeOpenFails", [](FakeInterface& i) { i.probeFails = true; },
                   enumerated(0) + memoryRequested(18)},
        PassedOver{"AttributeReadFails", [](FakeInterface& i) { i.attributesFail = true; },
                   enumerated(0) + memoryRequested(18) +
                       "HidD_GetAttributes VID:0x0\r\nHidD_GetAttributes PID:0x0\r\n"
                       "HidD_GetAttributes VersionNumber:0x0\r\n"},
        PassedOver{"CapabilitiesUnread", [](FakeInterface& i) { i.capabilitiesFail = true; },
                   enumerated(0) + memoryRequested(18) +
                       "HidD_GetAttributes VID:0xffff\r\nHidD_GetAttributes PID:0x35\r\n"
                       "HidD_GetAttributes VersionNumber:0x100\r\n"},
        PassedOver{"FeatureLengthZero", [](FakeInterface& i) { i.featureLength = 0; },
                   enumerated(0) + memoryRequested(18) +
                       probedLines("0xffff", "0x35", "0x100", 0, 0, 0)},
        PassedOver{"OtherProduct", [](FakeInterface& i) { i.productId = 0x0036; },
                   enumerated(0) + memoryRequested(18) +
                       probedLines("0xffff", "0x36", "0x100", 0, 0, 33)}),
    testing_support::ByName());

// Capabilities that cannot be read are never taken from the interface
// probed before: a reader-looking interface without them is no reader.
TEST_F(DiscoveryTest, InterfaceWithoutCapabilitiesIsNotJudgedByAnEarlierOne)
{
    // Has the feature length of a reader but foreign ids, while the second interface has the right
    // ids and no capabilities. If the 33 were carried over from the first to the second, the
    // second would pass as a reader.
    FakeInterface earlier = otherInterface("/fake/earlier");
    earlier.featureLength = 33;
    FakeInterface noCaps = readerInterface(&reader, "/fake/nocaps");
    noCaps.capabilitiesFail = true;
    hid.interfaces = {earlier, noCaps};
    EXPECT_EQ(library.open(), -1);
    EXPECT_TRUE(hid.reopened.empty());
    expectSearchReleasedEverything();
}

// Both interfaces would pass the test, so the empty place of "/fake/b" in the probed list shows
// that the search stops at the first match.
TEST_F(DiscoveryTest, OfTwoReadersTheLowerMemberIndexIsOpenedAndTheOtherNeverProbed)
{
    sim::VirtualReader second;
    hid.interfaces = {readerInterface(&reader, "/fake/a"), readerInterface(&second, "/fake/b")};
    EXPECT_EQ(library.open(), 0);
    EXPECT_EQ(hid.probed, std::vector<std::string>{"/fake/a"});
    EXPECT_EQ(hid.reopened, std::vector<std::string>{"/fake/a"});
}

// The second open() searches again while a connection exists; a count of 2 here would mean that
// the earlier handle was leaked.
TEST_F(DiscoveryTest, OpeningTwiceKeepsOneHandle)
{
    EXPECT_EQ(library.open(), 0);
    EXPECT_EQ(library.open(), 0);
    EXPECT_EQ(hid.openDeviceHandles(), 1u);
}

// A failed open() also ends the connection made before it, so callers cannot go on using the old
// one after a -1.
TEST_F(DiscoveryTest, ReaderGoneAfterASuccessfulOpenLeavesNoHandle)
{
    EXPECT_EQ(library.open(), 0);
    hid.interfaces.clear();
    // Drops the lines of the first, successful search, leaving those of the second; only their end
    // is compared.
    trace.text.clear();
    EXPECT_EQ(library.open(), -1);
    EXPECT_FALSE(library.connection().isOpen());
    EXPECT_EQ(hid.openDeviceHandles(), 0u);
    EXPECT_TRUE(trace.text.ends_with("Error returns: 0x103\r\n\r\n\r\nfind device over\r\n"));
}

// The line is traced on each call, even with nothing to close, so it is no proof that a handle was
// open. The handle count at the end is what shows the real closing.
TEST_F(DiscoveryTest, CloseIsHarmlessWithoutOpenAndTracesEveryCall)
{
    library.close();
    library.close();
    EXPECT_EQ(trace.text, "CloseHandle\r\nCloseHandle\r\n");

    ASSERT_EQ(library.open(), 0);
    trace.text.clear();
    library.close();
    EXPECT_EQ(trace.text, "CloseHandle\r\n");
    EXPECT_EQ(hid.openDeviceHandles(), 0u);
}

}  // namespace
}  // namespace reader
