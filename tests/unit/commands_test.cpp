// The eleven commands: exact requests, which answers they accept, what they
// hand back, and the waits around the exchange.
#include <ostream>
#include <functional>

#include "case_name.h"
#include "pellix_fixture.h"

namespace reader {
namespace {

using testing_support::bytes;
using testing_support::hex;
using testing_support::padded;

// Output buffers start filled with 0xEE so an untouched output shows.
struct Outputs {
    // Longer than the 26 payload bytes a list getter may hand back, so a copy of any permitted
    // payload stays inside the buffer and the bytes behind it keep their fill.
    std::vector<uint8_t> data = std::vector<uint8_t>(32, 0xEE);
    // Starting at 0xEE keeps a length that was never written apart from a real length of 0, which
    // an empty list hands back.
    uint8_t length = 0xEE;
    uint8_t value = 0xEE;
};

using Call = std::function<int32_t(PellixLibrary&, Outputs&)>;

// One row of the request table. The call gets the library and a fresh Outputs, so setters and
// getters fit the same signature; setters simply ignore the second argument.
struct RequestCase {
    const char* name;
    Call call;
    std::string request;  // bytes 0 to 5+n; the rest of the 33 are zero
};
// Test names show the row, not its bytes.
void PrintTo(const RequestCase& row, std::ostream* out) { *out << row.name; }

class CommandRequest : public PellixTest, public ::testing::WithParamInterface<RequestCase> {};

// Runs one command against a reader that answers properly and compares the whole report of 33
// bytes. Because the expected bytes are padded with zeros to that size, stray bytes behind the end
// byte 5A fail the test as well.
TEST_P(CommandRequest, SendsTheExactFrameAndSucceedsOnAWellBehavedReader)
{
    openReader();
    Outputs out;
    EXPECT_EQ(GetParam().call(library, out), 0);
    // An ASSERT, since lastSent() has nothing meaningful to give unless exactly one request went
    // out.
    ASSERT_EQ(setCount(), 1u);
    EXPECT_EQ(hex(lastSent()), hex(padded(GetParam().request, 33)));
}

// These lists live at namespace scope because the lambdas in the tables capture nothing and can
// reach them only there.
const uint8_t kCodes12[] = {1, 2};
const uint8_t kCodes1to9[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const uint8_t kCodes0to6[] = {0, 1, 2, 3, 4, 5, 6};

// Each frame is report id 01, start byte A5, command code, payload length, payload, check byte,
// end byte 5A. The check byte is the XOR of code, length and payload. For SetICFormat with codes 1
// and 2 that is 02^02^01^02 = 03; for SetEnter255 it is 06^01^FF = F8. The id and the start byte
// do not enter it. SetIDFormat comes out at 00, so a zero check byte is a valid one.
INSTANTIATE_TEST_SUITE_P(
    AllCommands, CommandRequest,
    ::testing::Values(
        RequestCase{"GetVersion", [](auto& l, auto& o) { return l.getVersion(o.data.data(), &o.length); },
                    "01 A5 01 00 01 5A"},
        RequestCase{"SetICFormat", [](auto& l, auto&) { return l.setICFormat(kCodes12, 2); },
                    "01 A5 02 02 01 02 03 5A"},
        RequestCase{"SetICFormatSevenCodes",
                    [](auto& l, auto&) { return l.setICFormat(kCodes0to6, 7); },
                    "01 A5 02 07 00 01 02 03 04 05 06 02 5A"},
        RequestCase{"GetICFormat", [](auto& l, auto& o) { return l.getICFormat(o.data.data(), &o.length); },
                    "01 A5 03 00 03 5A"},
        RequestCase{"SetICFormat2", [](auto& l, auto&) { return l.setICFormat2(kCodes12, 2); },
                    "01 A5 04 02 01 02 05 5A"},
        RequestCase{"GetICFormat2", [](auto& l, auto& o) { return l.getICFormat2(o.data.data(), &o.length); },
                    "01 A5 05 00 05 5A"},
        RequestCase{"SetEnterOne", [](auto& l, auto&) { return l.setEnter(1); }, "01 A5 06 01 01 06 5A"},
        RequestCase{"SetEnterZero", [](auto& l, auto&) { return l.setEnter(0); }, "01 A5 06 01 00 07 5A"},
        RequestCase{"SetEnter255", [](auto& l, auto&) { return l.setEnter(255); }, "01 A5 06 01 FF F8 5A"},
        RequestCase{"GetEnter", [](auto& l, auto& o) { return l.getEnter(&o.value); }, "01 A5 07 00 07 5A"},
        RequestCase{"SetIDFormat", [](auto& l, auto&) { return l.setIDFormat(kCodes1to9, 9); },
                    "01 A5 08 09 01 02 03 04 05 06 07 08 09 00 5A"},
        RequestCase{"GetIDFormat", [](auto& l, auto& o) { return l.getIDFormat(o.data.data(), &o.length); },
                    "01 A5 09 00 09 5A"},
        RequestCase{"SetMode", [](auto& l, auto&) { return l.setMode(3); }, "01 A5 0A 01 03 08 5A"},
        RequestCase{"GetMode", [](auto& l, auto& o) { return l.getMode(&o.value); }, "01 A5 0B 00 0B 5A"}),
    testing_support::ByName());

// Arguments out of range: the status, and nothing sent.
TEST_F(PellixTest, ArgumentChecksSendNothing)
{
    // The reader is open here, so a refusal can come only from the argument check and not from a
    // missing connection, which would give -1.
    openReader();
    // All zero, and 0 is a permitted code, so the rows that use this array can be refused for
    // their count alone.
    const uint8_t eightCodes[8] = {};
    // Only the last code is out of range. A check that stopped after the first code, or one short
    // of the count, would let this list through.
    const uint8_t lastTooHigh[] = {1, 2, 8};
    const uint8_t ic2TooHigh[] = {5};
    const uint8_t idTooHigh[] = {0, 10};
    // Status -2 stands for a bad count or a bad mode, -3 for a bad code inside a list. A mode out
    // of range therefore gives -2 although it is a value and not a count.
    struct {
        const char* name;
        std::function<int32_t()> call;
        int32_t status;
    } cases[] = {
        {"count 0", [&] { return library.setICFormat(kCodes12, 0); }, -2},
        {"count 8", [&] { return library.setICFormat(eightCodes, 8); }, -2},
        {"IC2 count 5", [&] { return library.setICFormat2(eightCodes, 5); }, -2},
        {"ID count 10", [&] { return library.setIDFormat(eightCodes, 10); }, -2},
        {"last code above 7", [&] { return library.setICFormat(lastTooHigh, 3); }, -3},
        {"IC2 code 5", [&] { return library.setICFormat2(ic2TooHigh, 1); }, -3},
        {"ID code 10", [&] { return library.setIDFormat(idTooHigh, 2); }, -3},
        {"mode 0", [&] { return library.setMode(0); }, -2},
        {"mode 4", [&] { return library.setMode(4); }, -2},
    };
    // The recorded transfers and sleeps are not cleared between rows, so once a row sends
    // something, the rows after it fail too. The first name reported is the one to look at.
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.name;
        EXPECT_TRUE(hid.transfers.empty()) << c.name;
        EXPECT_TRUE(hid.sleeps.empty()) << c.name;
    }
}

// The counterpart of the refusals above: the highest permitted codes are 7, 4 and 9 for the three
// lists, and 0 is a code like the others, not the end of a list.
TEST_F(PellixTest, CodesAtTheLimitAndZeroAreSent)
{
    openReader();
    const uint8_t ic[] = {0, 7};
    const uint8_t ic2[] = {0, 4};
    const uint8_t id[] = {0, 9};
    EXPECT_EQ(library.setICFormat(ic, 2), 0);
    EXPECT_EQ(library.setICFormat2(ic2, 2), 0);
    EXPECT_EQ(library.setIDFormat(id, 2), 0);
    EXPECT_EQ(setCount(), 3u);
    // Read after all three setters have run, so this also shows that the second IC list and the ID
    // list did not overwrite the first IC list.
    EXPECT_EQ(reader.settings().icFormats, (std::vector<uint8_t>{0, 7}));
}

// Answers scripted byte for byte (from byte 0 of the reply report).
struct AnswerCase {
    const char* name;
    Call call;
    std::string answer;
    int32_t status;
    // An accepted empty payload also uses "", because no data byte is written then; such a row
    // differs from a failed one by its status and its length of 0.
    std::string data;  // what the list output holds afterwards ("" = untouched)
    int length;        // -1: untouched
    int value;         // -1: untouched
};
// Test names show the row, not its bytes.
void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }

class CommandAnswer : public PellixTest, public ::testing::WithParamInterface<AnswerCase> {};

// Replaces the reader's reply with the row's bytes and checks status, list, length and value
// together, so a command that fails but has already written part of its outputs is caught.
TEST_P(CommandAnswer, IsJudgedAndHandedBackOnlyOnSuccess)
{
    const AnswerCase& c = GetParam();
    openReader();
    reader.setRawAnswer(bytes(c.answer));
    Outputs out;
    EXPECT_EQ(c.call(library, out), c.status);
    // With expected data, only as many bytes as the row names are compared; what lies behind them
    // in the buffer is not looked at.
    if (c.data.empty())
        EXPECT_EQ(out.data, std::vector<uint8_t>(32, 0xEE));
    else
        EXPECT_EQ(hex({out.data.begin(), out.data.begin() + long(bytes(c.data).size())}), hex(bytes(c.data)));
    // A negative expectation is turned into the fill byte 0xEE, so "untouched" is checked as
    // firmly as a written number.
    EXPECT_EQ(out.length, c.length < 0 ? 0xEE : c.length);
    EXPECT_EQ(out.value, c.value < 0 ? 0xEE : c.value);
}

// The answer depends on which command is asked, so the table names its calls here and varies only
// the reply. The type is spelled out because these are Call objects, not templates.
const Call kSetIC = [](PellixLibrary& l, Outputs&) { return l.setICFormat(kCodes12, 2); };
const Call kGetID = [](PellixLibrary& l, Outputs& o) { return l.getIDFormat(o.data.data(), &o.length); };
const Call kGetVersion = [](PellixLibrary& l, Outputs& o) { return l.getVersion(o.data.data(), &o.length); };
const Call kGetEnter = [](PellixLibrary& l, Outputs& o) { return l.getEnter(&o.value); };
const Call kGetMode = [](PellixLibrary& l, Outputs& o) { return l.getMode(&o.value); };

// Builds the largest reply that is still accepted. With id, start byte, code, length, 26 letters,
// check and end byte it takes 32 bytes, numbers 0 to 31.
std::string version26()
{
    // 26 payload bytes 'A'..'Z' right behind the report id.
    std::string text = "01 A5 81 1A";
    // Starts with code and length, 81^1A = 9B. The letters together XOR to 1B, so the finished
    // check byte is 80.
    uint8_t check = 0x81 ^ 0x1A;
    for (int c = 'A'; c <= 'Z'; ++c) {
        // Room for exactly a blank, two hex digits and the terminating zero.
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02X", c);
        text += pair;
        check ^= uint8_t(c);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, " %02X 5A", check);
    return text + tail;
}

// The same letters as in version26() without the frame around them. The blank at the end does no
// harm, because the test parses this text and formats it again before comparing.
std::string letters26()
{
    std::string text;
    for (int c = 'A'; c <= 'Z'; ++c) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", c);
        text += pair;
    }
    return text;
}

// A reader that puts the start byte where the report id belongs: the frame
// of 27 payload bytes then ends in the last scanned byte.
std::string frameOf27FromByteZero(uint8_t responseCode)
{
    // With the id in front, a frame of 27 payload bytes would end at byte 32, behind the scanned
    // part, and would fail for that reason instead of for its length. Starting at byte 0 it ends
    // at byte 31 and is a complete frame.
    char text[16];
    std::snprintf(text, sizeof text, "A5 %02X 1B", responseCode);
    std::string answer = text;
    // For code 89 this begins as 89^1B = 92; the payload 30 to 4A XORs to 4B, which gives the
    // check byte D9.
    uint8_t check = responseCode ^ 0x1B;
    for (int i = 0; i < 27; ++i) {
        std::snprintf(text, sizeof text, " %02X", 0x30 + i);
        answer += text;
        check ^= uint8_t(0x30 + i);
    }
    std::snprintf(text, sizeof text, " %02X 5A", check);
    return answer + text;
}

// A reply carries the request's code plus 0x80, so 02 is answered by 82 and 09 by 89. A setter
// succeeds only on a payload of exactly one zero byte; a list getter takes 0 to 26 bytes. In
// SetterOtherResponseCode the frame is intact, 84^01^00 = 85, so the foreign code alone causes the
// failure. In ListGetterWrongCheckByte the code and length fit, but 89^01^01 is 89 and not 88.
INSTANTIATE_TEST_SUITE_P(
    Answers, CommandAnswer,
    ::testing::Values(
        AnswerCase{"SetterAcknowledged", kSetIC, "01 A5 82 01 00 83 5A", 0, "", -1, -1},
        AnswerCase{"SetterRefused", kSetIC, "01 A5 82 01 01 82 5A", -1, "", -1, -1},
        AnswerCase{"SetterTwoBytePayload", kSetIC, "01 A5 82 02 00 00 80 5A", -1, "", -1, -1},
        AnswerCase{"SetterEmptyPayload", kSetIC, "01 A5 82 00 82 5A", -1, "", -1, -1},
        AnswerCase{"SetterOtherResponseCode", kSetIC, "01 A5 84 01 00 85 5A", -1, "", -1, -1},
        AnswerCase{"ListGetterHandsBackThePayload", kGetID, "01 A5 89 03 01 03 05 8D 5A", 0,
                   "01 03 05", 3, -1},
        AnswerCase{"ListGetterEmptyPayload", kGetID, "01 A5 89 00 89 5A", 0, "", 0, -1},
        AnswerCase{"ListGetterOtherResponseCode", kGetID, "01 A5 83 01 01 83 5A", -1, "", -1, -1},
        AnswerCase{"ListGetterWrongCheckByte", kGetID, "01 A5 89 01 01 88 5A", -1, "", -1, -1},
        AnswerCase{"VersionOfTwentySixBytes", kGetVersion, version26(), 0, letters26(), 26, -1},
        // More than the 26 bytes callers have room for: refused, nothing written.
        AnswerCase{"ListGetterOf27BytesIsRefused", kGetID, frameOf27FromByteZero(0x89), -1, "", -1, -1},
        AnswerCase{"VersionOf27BytesIsRefused", kGetVersion, frameOf27FromByteZero(0x81), -1, "", -1,
                   -1},
        AnswerCase{"NoFrameInTheAnswer", kGetVersion, "01 00 00 00", -1, "", -1, -1},
        AnswerCase{"ValueGetter", kGetEnter, "01 A5 87 01 01 87 5A", 0, "", -1, 1},
        AnswerCase{"ValueGetterEmptyPayload", kGetEnter, "01 A5 87 00 87 5A", -1, "", -1, -1},
        AnswerCase{"ValueGetterTwoBytes", kGetEnter, "01 A5 87 02 01 01 84 5A", -1, "", -1, -1},
        AnswerCase{"ModeThree", kGetMode, "01 A5 8B 01 03 89 5A", 0, "", -1, 3},
        // Mode 0 is stored and reported as a failure.
        AnswerCase{"ModeZeroIsStoredButFails", kGetMode, "01 A5 8B 01 00 8A 5A", -1, "", -1, 0}),
    testing_support::ByName());

// A missing answer, a damaged frame and a failed transfer all reach the caller as the same -1. The
// connection is opened once, before any fault is set, so the search for the reader is not affected
// by them.
TEST_F(PellixTest, ReaderFaultsFailTheCommandAndLeaveOutputs)
{
    const sim::ReaderFault faults[] = {
        sim::ReaderFault::NoAnswer, sim::ReaderFault::WrongCheckByte,
        sim::ReaderFault::WrongEndByte, sim::ReaderFault::OtherResponseCode,
        sim::ReaderFault::FailingTransfer};
    openReader();
    for (const auto fault : faults) {
        reader.setFault(fault);
        Outputs out;
        // The fault is a scoped enum without a stream operator, hence the cast; a failure prints
        // its number.
        EXPECT_EQ(library.getIDFormat(out.data.data(), &out.length), -1) << int(fault);
        EXPECT_EQ(out.data, std::vector<uint8_t>(32, 0xEE));
        EXPECT_EQ(out.length, 0xEE);
    }
}

// Two transfers, the request and the read, with one recorded sleep between them. The list holding
// just {200} also shows that a successful command does not pause again after the read.
TEST_F(PellixTest, ExchangeWaitsExactly200MsBetweenRequestAndRead)
{
    openReader();
    EXPECT_EQ(library.setMode(2), 0);
    ASSERT_EQ(hid.transfers.size(), 2u);
    EXPECT_EQ(hid.transfers[1].atMs - hid.transfers[0].atMs, 200u);
    EXPECT_EQ(hid.sleeps, std::vector<uint32_t>{200});
    EXPECT_EQ(hid.transfers[1].report[0], 0x01);  // report 1 is asked for
    EXPECT_EQ(reader.settings().mode, 2);
}

// A transfer that fails inside a command: the failing transfer's error
// line and 20 ms pause, nothing after it, outputs untouched.
struct TransferFailureCase {
    const char* name;
    bool readFails;  // false: the write fails (EIO); true: only the read fails
    // All pauses of the command in order. A failed write gives {20}, as the wait for the answer is
    // skipped; a failed read gives {200, 20}.
    std::vector<uint32_t> sleeps;
    std::string trace;
};
// Test names show the row, not its bytes.
void PrintTo(const TransferFailureCase& row, std::ostream* out) { *out << row.name; }

class TransferFailure : public PellixTest,
                        public ::testing::WithParamInterface<TransferFailureCase> {};

TEST_P(TransferFailure, EndsTheCommandWithTheErrorLineAndThePause)
{
    const TransferFailureCase& c = GetParam();
    openReader();
    // The reader's own fault already fails the write, so a failure of the read alone has to be set
    // on the interface instead.
    if (c.readFails)
        hid.interfaces[0].readError = 121;
    else
        reader.setFault(sim::ReaderFault::FailingTransfer);
    Outputs out;
    EXPECT_EQ(library.getIDFormat(out.data.data(), &out.length), -1);
    EXPECT_EQ(trace.text, c.trace);
    EXPECT_EQ(hid.sleeps, c.sleeps);
    // An ASSERT because the second transfer is indexed below. A failed write must be the only
    // transfer: no read follows it.
    ASSERT_EQ(hid.transfers.size(), c.readFails ? 2u : 1u);
    EXPECT_EQ(hid.transfers[0].succeeded, c.readFails);
    if (c.readFails) {
        // The request went out; the read came after the whole wait.
        EXPECT_EQ(hex(hid.transfers[0].report), hex(padded("01 A5 09 00 09 5A", 33)));
        EXPECT_EQ(hid.transfers[1].atMs - hid.transfers[0].atMs, 200u);
        EXPECT_FALSE(hid.transfers[1].succeeded);
    }
    EXPECT_EQ(out.data, std::vector<uint8_t>(32, 0xEE));
    EXPECT_EQ(out.length, 0xEE);
}

INSTANTIATE_TEST_SUITE_P(
    WriteOrRead, TransferFailure,
    ::testing::Values(
        TransferFailureCase{"WriteFails", false, {20}, "DevSetFeature Error Code :5\r\n"},
        TransferFailureCase{"ReadFailsAfterAGoodWrite", true, {200, 20},
                            "DevGetFeature Error Code :121\r\n"}),
    testing_support::ByName());

// Uses library.open() directly, as the first command has to run on a library that was never
// opened. The open in between must succeed, or the last call would only repeat the first case.
TEST_F(PellixTest, CommandsBeforeOpenOrAfterCloseFail)
{
    Outputs out;
    EXPECT_EQ(library.getMode(&out.value), -1);
    ASSERT_EQ(library.open(), 0);
    library.close();
    EXPECT_EQ(library.getMode(&out.value), -1);
    EXPECT_EQ(out.value, 0xEE);
}

// The two lists share their first code and length but differ in the second code, so a getter that
// returned the wrong list would show. Outputs is reused, and the second getter has to overwrite
// what the first left.
TEST_F(PellixTest, SettingsWrittenCanBeReadBack)
{
    openReader();
    const uint8_t ic[] = {1, 7};
    const uint8_t id[] = {1, 3};
    ASSERT_EQ(library.setICFormat(ic, 2), 0);
    ASSERT_EQ(library.setIDFormat(id, 2), 0);
    Outputs out;
    ASSERT_EQ(library.getICFormat(out.data.data(), &out.length), 0);
    EXPECT_EQ(hex({out.data.begin(), out.data.begin() + out.length}), "01 07");
    ASSERT_EQ(library.getIDFormat(out.data.data(), &out.length), 0);
    EXPECT_EQ(hex({out.data.begin(), out.data.begin() + out.length}), "01 03");
}

}  // namespace
}  // namespace reader
