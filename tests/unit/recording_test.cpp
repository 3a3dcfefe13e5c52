// Recording a conversation (the recording platform over the fake one) and
// replaying it: the lines a recording holds, written out here as the
// format describes them; what reading one back gives; and what a replay
// answers, and says, when the program asks otherwise.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bytes.h"
#include "fake_platform.h"
#include "recording_format.h"
#include "recording_platform.h"
#include "replay.h"
#include "virtual_reader.h"

namespace reader {
namespace {

using platform::FakeHidPlatform;
using platform::RecordingPlatform;
using testing_support::bytes;
using testing_support::padded;

// With an empty value, _putenv_s removes the variable while setenv keeps it as an empty text, so
// code reading it has to take both as not set.
void setVariable(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

// Read in binary so that line ends arrive as written. A file that cannot be opened gives an empty
// text, which then fails the callers' line counts.
std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The line end closing the last line adds no empty entry, so the size is the number of lines
// written.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Tests record inside an inner block and read the file after it. Leaving the block destroys the
// devices and then the recording, so the close events are in the file by then.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps the files of different tests apart.
        file_ = std::filesystem::temp_directory_path() /
                ("recording-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 ".jsonl");
        // As a process that records nothing yet: the file is started anew.
        setVariable("READER_RECORD_PROCESS", "");
    }
    // Removing a file that was never made is no error, which the test of an unwritable path relies
    // on.
    void TearDown() override { std::filesystem::remove(file_); }

    // Nodes are numbered by how many interfaces are already attached, so the first is /dev/hidraw0
    // and the next /dev/hidraw1. All of them share one virtual reader. The returned reference
    // points into the list, so use it before the list changes again.
    platform::FakeInterface& addReader(std::string path, std::string serial)
    {
        platform::FakeInterface iface;
        iface.path = std::move(path);
        iface.node = "/dev/hidraw" + std::to_string(hid_.interfaces.size());
        iface.serial = std::move(serial);
        iface.hasSerial = !iface.serial.empty();
        iface.usbPath = "1-4";
        iface.reader = &reader_;
        hid_.interfaces.push_back(iface);
        return hid_.interfaces.back();
    }

    // The component name "tests" becomes the first half of the reader names in the file, as in
    // "tests/1". The caller owns the recording and ends it by letting it go.
    std::unique_ptr<RecordingPlatform> record(bool maskSerials = false)
    {
        auto recording = RecordingPlatform::start(hid_, {file_.string(), maskSerials}, "tests");
        EXPECT_TRUE(recording.ok());
        return std::move(*recording);
    }

    // Lists every interface, then opens the first and asks it for its version.
    static void askVersion(platform::HidPlatform& hid)
    {
        auto list = hid.listInterfaces({});
        // Each interface has to be drawn from the list for its identity to be recorded.
        while ((*list)->next()) {
        }
        auto device = hid.open("/fake/hidraw0");
        ASSERT_TRUE(device.ok());
        const std::vector<uint8_t> request = padded("01 A5 01 00 01 5A", 33);
        EXPECT_FALSE((*device)->setFeature(request));
        // Moves the platform's clock, from which the recording takes its times: the fetch that
        // follows is stamped 200.
        hid.clock().sleep(200);
        // The first byte names the report to fetch and is recorded as "id":1.
        std::vector<uint8_t> answer = padded("01", 33);
        EXPECT_FALSE((*device)->getFeature(answer));
    }

    std::filesystem::path file_;
    FakeHidPlatform hid_;
    sim::VirtualReader reader_;
};

// Six lines are the header, the reader's identity, and open, send, fetch and close. The close
// comes from the device going out of scope at the end of askVersion.
TEST_F(RecordingTest, HoldsTheReadersIdentityAndEveryEventInOrderWithItsTime)
{
    addReader("/fake/hidraw0", "SN7");
    {
        auto recording = record();
        askVersion(*recording);
    }
    const std::vector<std::string> lines = linesOf(fileText(file_));
    ASSERT_EQ(lines.size(), 6u) << fileText(file_);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text stops before the host's name, which depends on where the test runs.
    EXPECT_EQ(lines[0].rfind(R"({"recording":"reader-conversation","version":1,"component":"tests","host":")", 0), 0u)
        << lines[0];
    // Ids and the release are four hex digits, while the lengths are plain numbers. What the test
    // does not set comes from the FakeInterface defaults.
    EXPECT_EQ(lines[1], R"({"t":0,"event":"reader","reader":"tests/1","path":"/fake/hidraw0","node":"/dev/hidraw0",)"
                        R"("vendor":"ffff","product":"0035","release":"0100","serial":"SN7","usb":"1-4",)"
                        R"("featureLength":33,"inputLength":0,"outputLength":0,"usagePage":"0000","usage":"0000"})");
    EXPECT_EQ(lines[2], R"({"t":0,"event":"open","reader":"tests/1","path":"/fake/hidraw0"})");
    // Only the bytes before the padding are written; the length of 33 lets a reader of the file
    // put the padding back.
    EXPECT_EQ(lines[3], R"({"t":0,"event":"send","reader":"tests/1","length":33,"bytes":"01 A5 01 00 01 5A"})");
    // After 81 comes the count 08, then the eight characters of VR-1.0.0. The 91 is the exclusive
    // or of everything from 81 to the last character.
    EXPECT_EQ(lines[4], R"({"t":200,"event":"fetch","reader":"tests/1","id":1,"length":33,)"
                        R"("bytes":"01 A5 81 08 56 52 2D 31 2E 30 2E 30 91 5A"})");
    EXPECT_EQ(lines[5], R"({"t":200,"event":"close","reader":"tests/1"})");
}

TEST_F(RecordingTest, AFailedTransferHoldsItsErrorAndTheSystemsNumber)
{
    addReader("/fake/hidraw0", "").readError = EIO;
    {
        auto recording = record();
        auto device = recording->open("/fake/hidraw0");
        std::vector<uint8_t> answer = padded("02", 33);
        EXPECT_TRUE((*device)->getFeature(answer));
        recording->clock().sleep(20);
        // The device is still open while its interface disappears, so the next transfer fails with
        // ENODEV and is recorded as Gone.
        hid_.interfaces.clear();  // pulled out
        EXPECT_TRUE((*device)->setFeature(padded("01 A5 01 00 01 5A", 33)));
    }
    const std::vector<std::string> lines = linesOf(fileText(file_));
    // Nothing was listed, so there is no line with a reader's identity: the header, open, two
    // transfers and close make five.
    ASSERT_EQ(lines.size(), 5u) << fileText(file_);
    // A failed fetch has no bytes to hold, whereas the failed send below still shows what the
    // program tried to send.
    EXPECT_EQ(lines[2], R"({"t":0,"event":"fetch","reader":"tests/1","id":2,"length":33,)"
                        R"("error":"TransferFailed","errno":)" + std::to_string(EIO) + "}");
    EXPECT_EQ(lines[3], R"({"t":20,"event":"send","reader":"tests/1","length":33,"bytes":"01 A5 01 00 01 5A",)"
                        R"("error":"Gone","errno":)" + std::to_string(ENODEV) + "}");
}

TEST_F(RecordingTest, MaskedSerialsAreReplacedTheSameWayWhereverTheyShow)
{
    // The serial is part of the path too, so masking the serial field alone would leave it
    // readable.
    addReader("/fake/AB12/hidraw0", "AB12");
    addReader("/fake/CD34/hidraw1", "CD34");
    {
        auto recording = record(true);
        // The second listing must add no lines and hand out no new masks: the file still ends up
        // with five lines.
        for (int listing = 0; listing < 2; ++listing) {
            auto list = recording->listInterfaces({});
            while ((*list)->next()) {
            }
        }
        // Declared after the recording, so it is destroyed first and its close is still recorded.
        auto device = recording->open("/fake/CD34/hidraw1");
    }
    const std::string text = fileText(file_);
    EXPECT_EQ(text.find("AB12"), std::string::npos) << text;
    EXPECT_EQ(text.find("CD34"), std::string::npos) << text;
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_NE(lines[1].find(R"("path":"/fake/SERIAL-1/hidraw0")"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(R"("serial":"SERIAL-1")"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(R"("serial":"SERIAL-2")"), std::string::npos) << lines[2];
    // The second reader keeps the mask SERIAL-2 from the listing when it is opened by its real
    // path.
    EXPECT_EQ(lines[3], R"({"t":0,"event":"open","reader":"tests/2","path":"/fake/SERIAL-2/hidraw1"})");
}

TEST_F(RecordingTest, RecordersOfOneProcessAddToOneFileAndANewProcessStartsItAnew)
{
    // The temporary stream is closed at the end of this statement, so the old text is in the file
    // before the recording starts.
    std::ofstream(file_) << "an older run\n";
    addReader("/fake/hidraw0", "SN7");
    {
        auto program = record();
        // Starts while the first recorder is still at work. It has to add to the file, or the
        // header of "tests" looked for below would be gone.
        auto library = RecordingPlatform::start(hid_, {file_.string(), false}, "libpellix");
        ASSERT_TRUE(library.ok());
        auto device = (*library)->open("/fake/hidraw0");
    }
    const std::string text = fileText(file_);
    EXPECT_EQ(text.find("an older run"), std::string::npos);
    EXPECT_NE(text.find(R"("component":"tests")"), std::string::npos);
    EXPECT_NE(text.find(R"("component":"libpellix")"), std::string::npos);
    // Readers are numbered within each component, so the library's first one is 1 as well.
    EXPECT_NE(text.find(R"("event":"open","reader":"libpellix/1")"), std::string::npos) << text;
}

TEST_F(RecordingTest, AFileThatCannotBeWrittenIsAnErrorWithTheSystemsReason)
{
    // The file itself was never made, so the folders below it do not exist and opening gives
    // ENOENT.
    auto recording = RecordingPlatform::start(hid_, {(file_ / "no-such-folder" / "x.jsonl").string(), false}, "tests");
    ASSERT_FALSE(recording.ok());
    EXPECT_EQ(recording.error().systemError, ENOENT);
}

TEST_F(RecordingTest, ReadBackItGivesEachReaderAndItsTransfersWithAnswersAndErrors)
{
    addReader("/fake/hidraw0", "SN7");
    {
        auto recording = record();
        askVersion(*recording);
        // Set after the first conversation, so its fetch succeeds and only the fetch of the second
        // opening fails.
        hid_.interfaces[0].readError = EIO;
        auto device = recording->open("/fake/hidraw0");
        std::vector<uint8_t> answer = padded("01", 33);
        EXPECT_TRUE((*device)->getFeature(answer));
    }
    auto read = recording::readRecording(fileText(file_));
    // Reading gives either a Recording or a text saying what is wrong; that text is printed only
    // when the check fails.
    ASSERT_TRUE(std::holds_alternative<recording::Recording>(read)) << std::get<std::string>(read);
    const recording::Recording& recording = std::get<recording::Recording>(read);
    ASSERT_EQ(recording.readers.size(), 1u);
    EXPECT_EQ(recording.readers[0].serial, std::optional<std::string>("SN7"));
    EXPECT_EQ(recording.readers[0].featureReportLength, 33);
    // Transfers are kept by the reader's path, so those of both openings form one list in the
    // order they were made.
    const auto& transfers = recording.transfers.at("/fake/hidraw0");
    ASSERT_EQ(transfers.size(), 3u);
    // The padding left out of the file is back: the recorded length makes this 33 bytes again.
    EXPECT_EQ(transfers[0].bytes, padded("01 A5 01 00 01 5A", 33));
    EXPECT_EQ(transfers[1].bytes, padded("01 A5 81 08 56 52 2D 31 2E 30 2E 30 91 5A", 33));
    EXPECT_EQ(transfers[1].atMs, 200u);
    EXPECT_EQ(transfers[2].failure, Failure::TransferFailed);
    EXPECT_EQ(transfers[2].systemError, EIO);
}

// Hand-written recordings, as the format describes them.
constexpr char kHeader[] = R"({"recording":"reader-conversation","version":1,"component":"corvanectl","host":"linux"})"
                           "\n";
constexpr char kReader[] = R"({"t":0,"event":"reader","reader":"c/1","path":"/p","node":"/dev/hidraw0",)"
                           R"("vendor":"ffff","product":"0035","release":"0100","serial":"S1","featureLength":33})"
                           "\n";

// Carries no time, which the format lets a line leave out.
std::string sendLine(const std::string& bytes)
{
    return R"({"event":"send","reader":"c/1","length":33,"bytes":")" + bytes + "\"}\n";
}
std::string fetchLine(const std::string& bytes)
{
    return R"({"event":"fetch","reader":"c/1","id":1,"length":33,"bytes":")" + bytes + "\"}\n";
}

// A text that cannot be read is first reported with its problem; std::get then throws, so no test
// goes on with a replay that was never made.
sim::Replay replayOf(const std::string& text, sim::ReplayMatching matching)
{
    auto read = recording::readRecording(text);
    if (auto* problem = std::get_if<std::string>(&read)) ADD_FAILURE() << *problem;
    return sim::Replay(std::get<recording::Recording>(std::move(read)), matching);
}

// The last line breaks off inside a key and has no line end. It is dropped without an error,
// unlike the broken line in the next test, which has another line after it.
TEST(ReadingRecordings, AFileCutShortKeepsTheLinesBeforeTheCut)
{
    const std::string text = std::string(kHeader) + kReader + sendLine("01 A5 01 00 01 5A") + R"({"event":"fetch","reader":"c/1","id)";
    auto read = recording::readRecording(text);
    ASSERT_TRUE(std::holds_alternative<recording::Recording>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<recording::Recording>(read).transfers.at("/p").size(), 1u);
}

TEST(ReadingRecordings, ABadFileIsRefusedWithTheLineAndWhy)
{
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {R"({"recording":"reader-conversation","version":2})"
         "\n",
         "line 1: a recording of version 2; this program reads version 1"},
        {kReader, "line 1: the recording's header line is missing"},
        {std::string(kHeader) + sendLine("01"), "line 2: a transfer on a reader not listed before it"},
        {std::string(kHeader) + kReader + "not json\n" + sendLine("01"), "line 3: not a JSON object of texts and numbers"},
        {std::string(kHeader) + kReader + sendLine("01 XY"), "line 3: its bytes are not hex bytes within its length"},
    };
    for (const auto& bad : cases) {
        auto read = recording::readRecording(bad.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << bad.text;
        EXPECT_EQ(std::get<std::string>(read), bad.problem);
    }
}

TEST(Replaying, EachRequestRecordedAtThatPointGetsTheRecordedAnswer)
{
    sim::Replay replay = replayOf(std::string(kHeader) + kReader + sendLine("01 A5 01 00 01 5A") +
                                      fetchLine("01 A5 81 01 41 C1 5A") +
                                      R"({"event":"fetch","reader":"c/1","id":1,"length":33,"error":"Gone","errno":19})"
                                      "\n",
                                  sim::ReplayMatching::Strict);
    platform::FeatureEndpoint& reader = replay.endpoint(0);
    EXPECT_EQ(reader.setFeature(padded("01 A5 01 00 01 5A", 33)), 0);
    // The EE bytes must be gone afterwards, which shows that an answer fills the whole buffer,
    // padding included.
    std::vector<uint8_t> answer = padded("01 EE EE", 33);
    EXPECT_EQ(reader.getFeature(answer), 0);
    EXPECT_EQ(answer, padded("01 A5 81 01 41 C1 5A", 33));
    // A recorded failure is replayed like an answer and uses up its place, so nothing is left
    // unasked.
    EXPECT_EQ(reader.getFeature(answer), ENODEV);
    EXPECT_TRUE(replay.mismatches().empty());
    EXPECT_TRUE(replay.unasked().empty());
}

TEST(Replaying, ARequestOtherThanTheRecordedOneIsNotAnsweredAndNamedWithTheExpectedOne)
{
    sim::Replay replay = replayOf(std::string(kHeader) + kReader + sendLine("01 A5 01 00 01 5A") +
                                      fetchLine("01 A5 81 01 41 C1 5A"),
                                  sim::ReplayMatching::Strict);
    platform::FeatureEndpoint& reader = replay.endpoint(0);
    EXPECT_EQ(reader.setFeature(padded("01 A5 0A 01 01 0A 5A", 33)), EIO);
    // Messages count readers from 1, while endpoint() counts from 0.
    EXPECT_EQ(replay.mismatches(),
              std::vector<std::string>{"reader 1 (serial S1) received send 01 A5 0A 01 01 0A 5A (33 bytes); the "
                                       "recording has send 01 A5 01 00 01 5A (33 bytes) at line 3 (transfer 1 of 2)"});
    EXPECT_EQ(replay.unasked(), std::vector<std::string>{"reader 1 (serial S1): 2 recorded transfer(s) not asked for, "
                                                         "from line 3"});
}

TEST(Replaying, ATransferOfAnotherReportOrLengthIsNotTheRecordedOne)
{
    const std::string text =
        std::string(kHeader) + kReader + sendLine("01 A5 01 00 01 5A") + fetchLine("01 A5 81 01 41 C1 5A");
    const struct {
        const char* what;
        bool send;
        std::vector<uint8_t> report;
    } cases[] = {
        {"the request in a longer report", true, padded("01 A5 01 00 01 5A", 65)},
        {"the request under another report id", true, padded("02 A5 01 00 01 5A", 33)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new replay for each case, so that one mismatch is all it may hold.
        sim::Replay replay = replayOf(text, sim::ReplayMatching::Strict);
        std::vector<uint8_t> report = c.report;
        EXPECT_EQ(replay.endpoint(0).setFeature(report), EIO);
        EXPECT_EQ(replay.mismatches().size(), 1u);
    }
    sim::Replay replay = replayOf(text, sim::ReplayMatching::Strict);
    // Sent as recorded, which brings the replay to the fetch that the loop below asks for wrongly.
    ASSERT_EQ(replay.endpoint(0).setFeature(padded("01 A5 01 00 01 5A", 33)), 0);
    // Id 2 asks for another report at the right length of 33; id 1 asks for the right report, but
    // with 65 bytes. Either difference alone is enough for a refusal.
    for (const uint8_t id : {uint8_t(2), uint8_t(1)}) {
        std::vector<uint8_t> answer = padded("00", id == 2 ? 33 : 65);
        answer[0] = id;
        EXPECT_EQ(replay.endpoint(0).getFeature(answer), EIO) << "report " << int(id);
    }
    EXPECT_EQ(replay.mismatches().size(), 2u);
}

TEST(Replaying, ARequestPastTheEndIsNotAnsweredAndNamedSo)
{
    sim::Replay replay =
        replayOf(std::string(kHeader) + kReader + sendLine("01 A5 01 00 01 5A"), sim::ReplayMatching::Strict);
    platform::FeatureEndpoint& reader = replay.endpoint(0);
    // Uses up the only recorded transfer, so the fetch that follows has nothing to be compared
    // with.
    EXPECT_EQ(reader.setFeature(padded("01 A5 01 00 01 5A", 33)), 0);
    std::vector<uint8_t> answer = padded("01", 33);
    EXPECT_EQ(reader.getFeature(answer), EIO);
    EXPECT_EQ(replay.mismatches(), std::vector<std::string>{"reader 1 (serial S1) received fetch of report 01 (33 "
                                                            "bytes); the recording ends before it (1 transfers, the "
                                                            "last at line 3)"});
}

TEST(Replaying, MatchingLaterSkipsAheadToTheRequestWhereStrictRefusesIt)
{
    // Two exchanges are recorded, and the program asks only for the second.
    const std::string text = std::string(kHeader) + kReader + sendLine("01 A5 01 00 01 5A") +
                             fetchLine("01 A5 81 01 41 C1 5A") + sendLine("01 A5 03 00 03 5A") +
                             fetchLine("01 A5 83 01 01 83 5A");
    for (const sim::ReplayMatching matching : {sim::ReplayMatching::Strict, sim::ReplayMatching::Later}) {
        sim::Replay replay = replayOf(text, matching);
        platform::FeatureEndpoint& reader = replay.endpoint(0);
        // Strict compares this with the first request and refuses it, then refuses the fetch too,
        // since a send is still next: two mismatches. Later passes over the first exchange, and
        // the fetch is answered from just after the request that matched.
        const int sent = reader.setFeature(padded("01 A5 03 00 03 5A", 33));
        std::vector<uint8_t> answer = padded("01", 33);
        const int fetched = reader.getFeature(answer);
        if (matching == sim::ReplayMatching::Strict) {
            EXPECT_EQ(sent, EIO);
            EXPECT_EQ(fetched, EIO);
            EXPECT_EQ(replay.mismatches().size(), 2u);
        } else {
            EXPECT_EQ(sent, 0);
            EXPECT_EQ(fetched, 0);
            EXPECT_EQ(answer, padded("01 A5 83 01 01 83 5A", 33));
            EXPECT_TRUE(replay.mismatches().empty());
        }
    }
}

TEST(Replaying, AttachesTheInterfacesThatTakeFeatureReportsOnly)
{
    // Has the same vendor and product ids as the reader and comes before it, so only its feature
    // length of 0 keeps it from becoming endpoint 0.
    const std::string keyboard = R"({"event":"reader","reader":"c/2","path":"/k","vendor":"ffff","product":"0035",)"
                                 R"("release":"0100","featureLength":0})"
                                 "\n";
    sim::Replay replay = replayOf(std::string(kHeader) + keyboard + kReader + sendLine("01 A5 01 00 01 5A"),
                                  sim::ReplayMatching::Strict);
    ASSERT_EQ(replay.readers().size(), 1u);
    EXPECT_EQ(replay.readers()[0].path, "/p");
    EXPECT_EQ(replay.endpoint(0).setFeature(padded("01 A5 01 00 01 5A", 33)), 0);
}

TEST(Replaying, AWindowsRecordingFailsWithTheErrorsOfThisHost)
{
    // The host named here tells whose error numbers the recording holds.
    const std::string windows = R"({"recording":"reader-conversation","version":1,"host":"windows"})"
                                "\n";
    sim::Replay replay = replayOf(
        windows + kReader +
            R"({"event":"send","reader":"c/1","length":33,"bytes":"01","error":"Gone","errno":1167})" "\n"
            R"({"event":"send","reader":"c/1","length":33,"bytes":"01","error":"TransferFailed","errno":31})" "\n",
        sim::ReplayMatching::Strict);
    // The replay answers by the name of the failure: Gone becomes ENODEV and TransferFailed
    // becomes EIO. The recorded 1167 and 31 are not passed on, as they would mean something else
    // on this host.
    EXPECT_EQ(replay.endpoint(0).setFeature(padded("01", 33)), ENODEV);
    EXPECT_EQ(replay.endpoint(0).setFeature(padded("01", 33)), EIO);
}

}  // namespace
}  // namespace reader
