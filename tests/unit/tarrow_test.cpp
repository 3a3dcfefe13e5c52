// The LF library on the scripted platform: a connection per call, exact
// requests, both answer encodings, the fixed-place checks and the waits.
#include <ostream>
#include <cstring>
#include <functional>

#include "bytes.h"
#include "case_name.h"
#include "fake_platform.h"
#include "tarrow_library.h"
#include "virtual_reader.h"

namespace reader {
namespace {

using testing_support::bytes;
using testing_support::hex;
using testing_support::padded;

// The library opens the reader by itself inside each command, so most tests here do not call
// open(). The members are declared in the order they depend on each other: the interface points at
// reader, and library works on hid.
class TarrowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::FakeInterface iface;
        iface.reader = &reader;
        hid.interfaces = {iface};
    }

    // Returns the first write, padding included, or an empty vector if nothing was written. A
    // command writes one report, so for a single call this is its request.
    std::vector<uint8_t> sent() const
    {
        for (const auto& t : hid.transfers)
            if (t.kind == platform::FakeTransfer::Set) return t.report;
        return {};
    }

    void expectReaderClosed() const
    {
        EXPECT_EQ(hid.openDeviceHandles(), 0u);
        EXPECT_EQ(hid.openLists(), 0u);
    }

    sim::VirtualReader reader;
    platform::FakeHidPlatform hid;
    TarrowLibrary library{hid};
};

// Outputs start as 0xEE so an untouched output shows.
struct Outputs {
    // A 256-byte buffer less the start, code, length, check and end bytes leaves room for 251
    // payload bytes.
    std::vector<uint8_t> data = std::vector<uint8_t>(251, 0xEE);
    uint8_t length = 0xEE;
    uint8_t value = 0xEE;
};
using Call = std::function<int32_t(TarrowLibrary&, Outputs&)>;

// Twenty different values, so swapped or lost bytes show. They XOR to 0x14, which cancels the
// length byte 0x14 in a frame, so the check byte of the WriteData row is its code, 0x11.
std::string oneTo20() { return "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14"; }

struct RequestCase {
    const char* name;
    Call call;
    // From the report id in byte 0 up to the end byte; the test pads it with zeros to 33 bytes.
    std::string request;
    std::vector<uint32_t> sleeps;
};
// Test names show the row, not its bytes.
void PrintTo(const RequestCase& row, std::ostream* out) { *out << row.name; }

// TarrowTest is already a Test, so only the parameter interface is added to it.
class TarrowRequest : public TarrowTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(TarrowRequest, OpensSendsTheExactFrameAndCloses)
{
    Outputs out;
    EXPECT_EQ(GetParam().call(library, out), 0);
    EXPECT_EQ(hex(sent()), hex(padded(GetParam().request, 33)));
    // One write and one fetch. It is an ASSERT because the lines below index both.
    ASSERT_EQ(hid.transfers.size(), 2u);
    // Shows that the wait lies between the two transfers. The 50 ms of ReadData come after the
    // fetch, so the difference is 250 there as well and the extra pause shows up in sleeps alone.
    EXPECT_EQ(hid.transfers[1].atMs - hid.transfers[0].atMs, 250u);
    EXPECT_EQ(hid.transfers[1].report[0], 0x01);  // report 1 is asked for
    EXPECT_EQ(hid.sleeps, GetParam().sleeps);
    // One connection per command, which expectReaderClosed() then finds closed again.
    EXPECT_EQ(hid.reopened.size(), 1u);
    expectReaderClosed();
}

const std::vector<uint32_t> kWait{250};

// The check byte is the XOR of code, length and payload: SetMode(3) gives 23 ^ 01 ^ 03 = 21.
// Values are sent as they are, so format 255 and mode 0 go out to the reader, whereas setMode(0)
// of the newer command set is refused before anything is sent.
INSTANTIATE_TEST_SUITE_P(
    AllCommands, TarrowRequest,
    ::testing::Values(
        RequestCase{"GetVersion", [](auto& l, auto& o) { return l.getVersion(o.data.data(), &o.length); },
                    "01 A5 00 00 00 5A", kWait},
        RequestCase{"SetIDFormat", [](auto& l, auto&) { return l.setIDFormat(5); }, "01 A5 01 01 05 05 5A", kWait},
        RequestCase{"SetIDFormat255", [](auto& l, auto&) { return l.setIDFormat(255); }, "01 A5 01 01 FF FF 5A", kWait},
        RequestCase{"GetIDFormat", [](auto& l, auto& o) { return l.getIDFormat(&o.value); }, "01 A5 02 00 02 5A", kWait},
        RequestCase{"SetICFormat", [](auto& l, auto&) { return l.setICFormat(2); }, "01 A5 03 01 02 00 5A", kWait},
        RequestCase{"GetICFormat", [](auto& l, auto& o) { return l.getICFormat(&o.value); }, "01 A5 04 00 04 5A", kWait},
        RequestCase{"SetICFormat2", [](auto& l, auto&) { return l.setICFormat2(4); }, "01 A5 05 01 04 00 5A", kWait},
        RequestCase{"GetICFormat2", [](auto& l, auto& o) { return l.getICFormat2(&o.value); }, "01 A5 06 00 06 5A", kWait},
        RequestCase{"SetEndFormat", [](auto& l, auto&) { return l.setEndFormat(1); }, "01 A5 21 01 01 21 5A", kWait},
        RequestCase{"SetMode", [](auto& l, auto&) { return l.setMode(3); }, "01 A5 23 01 03 21 5A", kWait},
        RequestCase{"SetModeZero", [](auto& l, auto&) { return l.setMode(0); }, "01 A5 23 01 00 22 5A", kWait},
        RequestCase{"GetMode", [](auto& l, auto& o) { return l.getMode(&o.value); }, "01 A5 24 00 24 5A", kWait},
        RequestCase{"WriteData",
                    [](auto& l, auto&) {
                        // Held in a local because writeData() takes a bare pointer; the vector has
                        // to last until the call returns.
                        const auto block = bytes(oneTo20());
                        return l.writeData(block.data());
                    },
                    "01 A5 11 14 " + oneTo20() + " 11 5A", kWait},
        RequestCase{"WriteZeros",
                    [](auto& l, auto&) {
                        // With an all-zero payload the check byte is just code and length: 11 ^ 14
                        // = 05.
                        const std::vector<uint8_t> zeros(20, 0);
                        return l.writeData(zeros.data());
                    },
                    "01 A5 11 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 5A",
                    kWait},
        RequestCase{"ReadData", [](auto& l, auto& o) { return l.readData(o.data.data()); },
                    "01 A5 12 00 12 5A", {250, 50}}),
    testing_support::ByName());

// Answers scripted byte for byte from byte 0 of the fetched report.
struct AnswerCase {
    const char* name;
    Call call;
    // Starts directly with A5, or with 02 for hex text. A leading report id 01 makes the answer a
    // refused one.
    std::string answer;
    int32_t status;
    std::string data;  // expected start of data; "" = untouched
    // An int, so that -1 can stand beside the whole range of a length byte. The 0 of VersionEmpty
    // is a real result and not "untouched".
    int length;        // -1 = untouched
    int value;         // -1 = untouched
    std::vector<uint32_t> sleeps;
    // Comes last with a default, so only a row that needs a longer report has to name it.
    uint16_t featureLength = 33;
};
// Test names show the row, not its bytes.
void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }

class TarrowAnswer : public TarrowTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(TarrowAnswer, IsCheckedAtFixedPlacesAndHandedBackOnlyOnSuccess)
{
    const AnswerCase& c = GetParam();
    // Has to be set before the call, because the command opens the reader itself and works with
    // the length found then.
    hid.interfaces[0].featureLength = c.featureLength;
    // Replaces the answer the virtual reader would give, so a row can hold frames that no working
    // reader sends.
    reader.setRawAnswer(bytes(c.answer));
    Outputs out;
    EXPECT_EQ(c.call(library, out), c.status);
    // An untouched buffer is compared whole. On success only the expected bytes at its start are
    // compared, and the rest is left open.
    if (c.data.empty())
        EXPECT_EQ(out.data, std::vector<uint8_t>(251, 0xEE));
    else
        EXPECT_EQ(hex({out.data.begin(), out.data.begin() + long(bytes(c.data).size())}),
                  hex(bytes(c.data)));
    EXPECT_EQ(out.length, c.length < 0 ? 0xEE : c.length);
    EXPECT_EQ(out.value, c.value < 0 ? 0xEE : c.value);
    EXPECT_EQ(hid.sleeps, c.sleeps);
    expectReaderClosed();
}

// One call per kind of answer: a bare status, a single byte, a counted text and a block of fixed
// size. The rows below vary the answer and reuse these.
const Call kSetID = [](TarrowLibrary& l, Outputs&) { return l.setIDFormat(5); };
const Call kGetID = [](TarrowLibrary& l, Outputs& o) { return l.getIDFormat(&o.value); };
const Call kGetMode = [](TarrowLibrary& l, Outputs& o) { return l.getMode(&o.value); };
const Call kVersion = [](TarrowLibrary& l, Outputs& o) { return l.getVersion(o.data.data(), &o.length); };
const Call kRead = [](TarrowLibrary& l, Outputs& o) { return l.readData(o.data.data()); };

// Hex digits of text, as the reader's report 2 carries them.
std::string hexText(const std::string& frame)
{
    // First turns each byte into two upper-case digits, then writes every digit as its character
    // code. A5 becomes the digits "A5" and these become "41 35".
    std::string digits;
    for (uint8_t b : bytes(frame)) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        digits += pair;
    }
    std::string out;
    char header[16];
    // The length byte counts the three header bytes as well. A status frame of 5 bytes has 10
    // digits, so its length is 10 + 3 = 0D, as in the HexTextStatus row.
    std::snprintf(header, sizeof header, "02 %02X 80", unsigned(digits.size() + 3));
    out = header;
    for (char c : digits) {
        char ch[4];
        // The cast through uint8_t keeps a negative char from printing as a long run of F digits,
        // which would not fit into ch.
        std::snprintf(ch, sizeof ch, " %02X", unsigned(uint8_t(c)));
        out += ch;
    }
    return out;
}

// What each row sleeps: the answer wait, the data block's extra 50 ms
// after a fetched answer, and 20 ms after a refused one.
const std::vector<uint32_t> kRefused{250, 20};
const std::vector<uint32_t> kBlockAccepted{250, 50};
const std::vector<uint32_t> kBlockRefused{250, 50, 20};

// Zeros do not change the XOR, so the check byte follows from code and length alone: 92 ^ 14 = 86
// for the whole block.
const std::string kZeros20 = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// The response code is the command with 0x80 added: command 01 is answered by 81. Fixed places
// mean that nothing is searched for, so in ModeZeroIsHandedBack a check byte of A5 (A4 ^ 01 ^ 00)
// is not taken for a new start byte. As hex text the block's 25 bytes need 50 digits and 3 header
// bytes, 53 in all. That is cut in a report of 33 bytes and whole in one of 64.
INSTANTIATE_TEST_SUITE_P(
    Answers, TarrowAnswer,
    ::testing::Values(
        AnswerCase{"StatusAccepted", kSetID, "A5 81 00 81 5A", 0, "", -1, -1, kWait},
        AnswerCase{"NewerSetAcknowledgementRefused", kSetID, "A5 81 01 00 80 5A", -1, "", -1, -1, kRefused},
        AnswerCase{"StatusBehindAReportIdRefused", kSetID, "01 A5 81 00 81 5A", -1, "", -1, -1, kRefused},
        AnswerCase{"StatusOfAnotherCommand", kSetID, "A5 83 00 83 5A", -1, "", -1, -1, kRefused},
        // A status answer carries no payload: a length byte of 1 is no status.
        AnswerCase{"StatusWithALengthByteRefused", kSetID, "A5 81 01 81 5A", -1, "", -1, -1, kRefused},
        AnswerCase{"OneByte", kGetID, "A5 82 01 07 84 5A", 0, "", -1, 7, kWait},
        AnswerCase{"OneByteCheckOffByOne", kGetID, "A5 82 01 07 85 5A", -1, "", -1, -1, kRefused},
        AnswerCase{"OneByteTwoPayloadBytes", kGetID, "A5 82 02 07 07 80 5A", -1, "", -1, -1, kRefused},
        AnswerCase{"ModeZeroIsHandedBack", kGetMode, "A5 A4 01 00 A5 5A", 0, "", -1, 0, kWait},
        AnswerCase{"VersionCounted", kVersion, "A5 80 03 31 2E 30 AC 5A", 0, "31 2E 30", 3, -1, kWait},
        AnswerCase{"VersionWrongEndByte", kVersion, "A5 80 03 31 2E 30 AC 00", -1, "", -1, -1, kRefused},
        AnswerCase{"VersionEmpty", kVersion, "A5 80 00 80 5A", 0, "", 0, -1, kWait},
        // The end byte would lie beyond the fetched report.
        AnswerCase{"VersionLengthPastTheReport", kVersion, "A5 80 FF", -1, "", -1, -1, kRefused},
        AnswerCase{"HexTextStatus", kSetID, "02 0D 80 41 35 38 31 30 30 38 31 35 41", 0, "", -1, -1, kWait},
        AnswerCase{"HexTextLowerCase", kSetID, "02 0D 80 61 35 38 31 30 30 38 31 35 61", -1, "", -1, -1, kRefused},
        AnswerCase{"HexTextOneByte", kGetID, "02 0F 80 41 35 38 32 30 31 30 33 38 30 35 41", 0, "", -1, 3, kWait},
        AnswerCase{"HexTextEmpty", kSetID, "02 03 80", -1, "", -1, -1, kRefused},
        AnswerCase{"HexTextLengthBelowThree", kSetID, "02 02 80 41 35", -1, "", -1, -1, kRefused},
        AnswerCase{"HexTextOddDigits", kSetID, "02 0E 80 41 35 38 31 30 30 38 31 35 41 30", -1, "", -1, -1, kRefused},
        // Decoded: A5 80 06, a frame of 6 payload bytes whose rest, check byte
        // (right over the digits that follow) and end byte lie behind the
        // decoded bytes: the answer is the decoded bytes only.
        AnswerCase{"HexTextFrameReachingPastItsDigits", kVersion, "02 09 80 41 35 38 30 30 36 FC 5A", -1, "", -1, -1, kRefused},
        AnswerCase{"ReportTwoWithoutMarker", kSetID, "02 0D 81 41 35 38 31 30 30 38 31 35 41", -1, "", -1, -1, kRefused},
        AnswerCase{"Block", kRead, "A5 92 14 " + kZeros20 + " 86 5A", 0, kZeros20, -1, -1, kBlockAccepted},
        // Length 0x13 with a check byte right for 19 bytes.
        AnswerCase{"BlockOfNineteen", kRead, "A5 92 13 " + kZeros20.substr(3) + " 81 5A", -1, "", -1, -1, kBlockRefused},
        AnswerCase{"HexBlockCutByTheReport", kRead, hexText("A5 92 14 " + kZeros20 + " 86 5A"), -1, "", -1, -1, kBlockRefused},
        AnswerCase{"HexBlockWhole", kRead, hexText("A5 92 14 " + kZeros20 + " 86 5A"), 0, kZeros20, -1, -1, kBlockAccepted, 64}),
    testing_support::ByName());

// The value is set by one call and fetched by another, each over its own connection, so it has to
// come from the reader and not from state kept in the library.
TEST_F(TarrowTest, SettingsRoundTripInBothEncodings)
{
    for (const auto encoding : {sim::AnswerEncoding::Binary, sim::AnswerEncoding::HexText}) {
        reader.setAnswerEncoding(encoding);
        EXPECT_EQ(library.setIDFormat(6), 0);
        uint8_t code = 0;
        EXPECT_EQ(library.getIDFormat(&code), 0);
        EXPECT_EQ(code, 6);
    }
}

TEST_F(TarrowTest, BrokenHexTextIsRefused)
{
    // Makes the virtual reader answer in hex text, so the faults below concern the digits and the
    // length byte as well as the frame inside them.
    reader.setAnswerEncoding(sim::AnswerEncoding::HexText);
    for (const auto fault : {sim::ReaderFault::HexBadCharacter, sim::ReaderFault::HexLowerCase,
                             sim::ReaderFault::HexOddLength, sim::ReaderFault::HexLengthBelowThree,
                             sim::ReaderFault::WrongCheckByte, sim::ReaderFault::WrongEndByte,
                             sim::ReaderFault::OtherResponseCode, sim::ReaderFault::Refusal,
                             sim::ReaderFault::NoAnswer}) {
        reader.setFault(fault);
        // The fault is printed as a number on failure, because all of them run through this one
        // line.
        EXPECT_EQ(library.setMode(2), -1) << int(fault);
        if (fault == sim::ReaderFault::Refusal) continue;  // refuses settings only
        // Set afresh for each fault, so a value written by an earlier round cannot hide in it.
        uint8_t code = 0xEE;
        EXPECT_EQ(library.getIDFormat(&code), -1) << int(fault);
        EXPECT_EQ(code, 0xEE);
    }
}

// -2 tells the caller that the command got no connection; -1 is for what goes wrong after that.
// The attempt sleeps nothing, not even the 20 ms that follow a failed transfer.
TEST_F(TarrowTest, WithoutAReaderEveryCommandIsMinusTwoWithNothingSent)
{
    hid.interfaces.clear();
    uint8_t byte = 0xEE;
    uint8_t block[20] = {};
    EXPECT_EQ(library.setIDFormat(1), -2);
    EXPECT_EQ(library.getMode(&byte), -2);
    EXPECT_EQ(library.writeData(block), -2);
    EXPECT_EQ(library.readData(block), -2);
    // A second cause with the same status: here the device list itself is not available, while
    // above it was merely empty.
    hid.noInterfaceList = true;
    EXPECT_EQ(library.getIDFormat(&byte), -2);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_TRUE(hid.transfers.empty());
    EXPECT_TRUE(hid.sleeps.empty());
    EXPECT_EQ(hid.closedHandles, 0);  // no DevClose after a failed open
}

TEST_F(TarrowTest, ReaderThatCannotBeOpenedForTransfersGetsNothing)
{
    hid.interfaces[0].reopenFails = true;
    // open() reports this as -1, while a command that fails to open the same reader returns -2.
    EXPECT_EQ(library.open(), -1);
    EXPECT_EQ(library.setMode(1), -2);
    EXPECT_TRUE(hid.transfers.empty());
}

// Failures after the open, told on DevReadData: what was transferred, the
// pauses, the reader closed and the block untouched.
enum class Failure { WriteFails, ReadFails, AnswerRefused };
struct FailureCase {
    const char* name;
    Failure failure;
    // Failed transfers are recorded too, so a write that fails counts as 1.
    size_t transfers;
    std::vector<uint32_t> sleeps;
};
// Test names show the row, not its bytes.
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class TarrowFailure : public TarrowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TarrowFailure, PausesClosesAndLeavesTheOutput)
{
    const FailureCase& c = GetParam();
    // Each cause is set up so that the steps before it still work. A read error goes on the
    // interface because FailingTransfer would already stop the write.
    if (c.failure == Failure::WriteFails) reader.setFault(sim::ReaderFault::FailingTransfer);
    if (c.failure == Failure::ReadFails) hid.interfaces[0].readError = 121;
    if (c.failure == Failure::AnswerRefused) reader.setFault(sim::ReaderFault::WrongCheckByte);
    uint8_t block[20];
    std::memset(block, 0xEE, sizeof block);
    EXPECT_EQ(library.readData(block), -1);
    ASSERT_EQ(hid.transfers.size(), c.transfers);
    // The first transfer is the write; it fails in one of the three cases and must have worked in
    // the other two.
    EXPECT_EQ(hid.transfers[0].succeeded, c.failure != Failure::WriteFails);
    EXPECT_EQ(hid.sleeps, c.sleeps);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 20), std::vector<uint8_t>(20, 0xEE));
    expectReaderClosed();
}

// A failed write is not followed by a fetch, so the 250 ms wait is missing as well. A refused
// answer has the full row: the wait, the block's extra 50 ms, then the 20 ms pause.
INSTANTIATE_TEST_SUITE_P(
    AfterTheOpen, TarrowFailure,
    ::testing::Values(FailureCase{"WriteFails", Failure::WriteFails, 1, {20}},
                      // No 50 ms: that wait follows a fetched answer only.
                      FailureCase{"ReadFailsAfterAGoodWrite", Failure::ReadFails, 2, {250, 20}},
                      FailureCase{"AnswerRefused", Failure::AnswerRefused, 2, {250, 50, 20}}),
    testing_support::ByName());

TEST_F(TarrowTest, BlockWrittenIsReadBack)
{
    const auto written = bytes(oneTo20());
    ASSERT_EQ(library.writeData(written.data()), 0);
    std::vector<uint8_t> read(20, 0);
    // Hex text of a block takes 53 bytes, which 33 cannot hold. The change applies to the next
    // call because readData() opens the reader anew.
    hid.interfaces[0].featureLength = 64;
    reader.setAnswerEncoding(sim::AnswerEncoding::HexText);
    ASSERT_EQ(library.readData(read.data()), 0);
    EXPECT_EQ(read, written);
}

// A command does not give back the connection it found open. A caller that mixes commands with raw
// transfers has to call open() again after each command.
TEST_F(TarrowTest, CommandClosesTheCallersOwnConnection)
{
    ASSERT_EQ(library.open(), 0);
    EXPECT_EQ(library.setMode(2), 0);
    const auto request = bytes("01 A5 24 00 24 5A");
    // The six bytes are a valid request, so -1 comes from the missing connection and not from the
    // data.
    EXPECT_EQ(library.setFeature(request.data(), 6), -1);
    EXPECT_EQ(hid.openDeviceHandles(), 0u);
}

TEST_F(TarrowTest, RawTransfers)
{
    ASSERT_EQ(library.open(), 0);
    const auto request = bytes("01 A5 24 00 24 5A");
    // Six bytes are given and a whole report of 33 goes out, filled up with zeros.
    EXPECT_EQ(library.setFeature(request.data(), 6), 0);
    EXPECT_EQ(hex(hid.transfers[0].report), hex(padded("01 A5 24 00 24 5A", 33)));
    EXPECT_EQ(library.getFeature(), 0);
    EXPECT_EQ(hid.transfers[1].report[0], 0x01);

    // One byte more than the 256-byte buffer holds. It is refused before any transfer, so the
    // count stays at the two above.
    const std::vector<uint8_t> tooLong(257, 1);
    EXPECT_EQ(library.setFeature(tooLong.data(), 257), -1);
    EXPECT_EQ(hid.transfers.size(), 2u);

    reader.setFault(sim::ReaderFault::FailingTransfer);
    EXPECT_EQ(library.setFeature(request.data(), 6), -1);
    EXPECT_EQ(library.getFeature(), -1);
    // The failed write paused 20 ms and the failed fetch 200 ms. The transfers that worked and the
    // write that was too long added nothing.
    EXPECT_EQ(hid.sleeps, (std::vector<uint32_t>{20, 200}));
    library.close();
    // A second close is allowed and has nothing left to release.
    library.close();
    EXPECT_EQ(hid.openDeviceHandles(), 0u);
}

// After a command the buffer starts with the decoded answer's 0xA5; a
// fetch with no report sent since the open still asks for report 1.
TEST_F(TarrowTest, FetchWithoutASendSinceTheOpenAsksForReportOne)
{
    // Run for what it leaves in the buffer. It also closes its connection, so the next line has to
    // open the reader again.
    ASSERT_EQ(library.setMode(2), 0);
    ASSERT_EQ(library.open(), 0);
    // Drops the two transfers of setMode(), so index 0 below is the fetch.
    hid.transfers.clear();
    EXPECT_EQ(library.getFeature(), 0);
    EXPECT_EQ(hid.transfers[0].report[0], 0x01);
}

// A reader may declare reports longer than the buffer, here 300 bytes. Both transfers are then cut
// to 256, and the command still succeeds because its frame and the answer are far shorter than
// that.
TEST_F(TarrowTest, FeatureReportsLongerThanTheBufferAreLimited)
{
    hid.interfaces[0].featureLength = 300;
    EXPECT_EQ(library.setMode(1), 0);
    ASSERT_EQ(hid.transfers.size(), 2u);
    EXPECT_EQ(hid.transfers[0].length, 256u);
    EXPECT_EQ(hid.transfers[1].length, 256u);
}

}  // namespace
}  // namespace reader
