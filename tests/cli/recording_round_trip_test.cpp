// Recordings of the virtual reader round-trip: corvanectl --record on the
// umockdev bench, then the same command replayed from the file over the
// fake platform gives the same output and exit status; another command
// replayed leaves the recording, and the replay names where.
#include <filesystem>
#include <fstream>

#include "corvanectl_fixture.h"
#include "fake_platform.h"
#include "replay.h"

namespace corvanectl::testing {
namespace {

using ::testing::HasSubstr;

// Records a corvanectl command against a virtual reader on the bench, then runs a command against
// what was recorded and compares the two runs. The path is recorded(), which writes file_, then
// replayOfTheFile(), which parses it, then replayed(), which answers from it with no bench
// involved. The order matters, since all three share file_. The tests also cover a command that
// departs from its recording, a reader that goes away, and a recording file that cannot be
// created.
class RecordingRoundTripTest : public CorvanectlTest {
protected:
    // remove() returns false rather than throwing when there is no file, so a test that recorded
    // nothing still passes here.
    void TearDown() override { std::filesystem::remove(file_); }

    Ran recorded(std::vector<std::string> args, const std::string& input = "")
    {
        // The option goes in front of the subcommand: {"show"} becomes --record FILE show.
        args.insert(args.begin(), {"--record", file_.string()});
        return corvanectl(args, input);
    }

    // The command replayed from the recording over the fake platform.
    Ran replayed(sim::Replay& replay, const std::vector<std::string>& args, const std::string& input = "")
    {
        // The fake lives for this one call, while the replay belongs to the caller, who can still
        // ask it for mismatches afterwards.
        reader::platform::FakeHidPlatform fake;
        fake.interfaces = sim::fakeInterfacesFor(replay);
        return corvanectlOn(&fake, args, input);
    }

    std::unique_ptr<sim::Replay> replayOfTheFile()
    {
        auto read = sim::readRecordingFile(file_.string());
        // ADD_FAILURE reports the problem but does not return. The std::get below then throws
        // std::bad_variant_access, which ends the test. An ASSERT cannot be used in a function
        // that returns a value.
        if (auto* problem = std::get_if<std::string>(&read)) ADD_FAILURE() << *problem;
        return std::make_unique<sim::Replay>(std::get<reader::recording::Recording>(std::move(read)),
                                             sim::ReplayMatching::Strict);
    }

    // The process id keeps test processes running at the same time from writing each other's
    // recording.
    std::filesystem::path file_ = std::filesystem::temp_directory_path() /
                                  ("round-trip-" + std::to_string(::getpid()) + ".jsonl");
};

TEST_F(RecordingRoundTripTest, EachCommandReplayedGivesTheSameOutputAndStatus)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        sim::ReaderFault fault;
        bool pulledMidway;
        int status;
    };
    // The reader is attached once for all cases, so the case that unplugs it has to stay last.
    const Case cases[] = {
        {"show", {"show"}, "", sim::ReaderFault::None, false, 0},
        {"apply", {"apply", "-"}, R"({"mode": "lf", "prefix": true, "id_formats": ["A", "B13"]})",
         sim::ReaderFault::None, false, 0},
        {"data read", {"data", "read"}, "", sim::ReaderFault::None, false, 0},
        {"a refused answer", {"set", "--mode", "hf"}, "", sim::ReaderFault::Refusal, false, 4},
        {"a reader pulled midway", {"show"}, "", sim::ReaderFault::None, true, 5},
    };
    sim::VirtualReader& virtualReader = attach({}, "SN1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for None too, which clears the Refusal left by an earlier case.
        virtualReader.setFault(c.fault);
        if (c.pulledMidway) unplugAfterFirstRequest(0);
        const Ran original = recorded(c.args, c.input);
        // Checked against the table first: two runs failing alike for some other reason would
        // otherwise compare equal.
        ASSERT_EQ(original.status, c.status) << original;
        const std::unique_ptr<sim::Replay> replay = replayOfTheFile();
        const Ran again = replayed(*replay, c.args, c.input);
        EXPECT_EQ(again.status, original.status) << again;
        EXPECT_EQ(again.out, original.out);
        EXPECT_EQ(again.err, original.err);
        // Comparing with an empty vector, rather than calling empty(), prints the entries when the
        // check fails.
        EXPECT_EQ(replay->mismatches(), std::vector<std::string>{});
        EXPECT_EQ(replay->unasked(), std::vector<std::string>{});
    }
}

TEST_F(RecordingRoundTripTest, AnotherCommandReplayedIsNotAnsweredAndTheReplayNamesWhere)
{
    attach({}, "SN1");
    ASSERT_EQ(recorded({"show"}).status, 0);
    const std::unique_ptr<sim::Replay> replay = replayOfTheFile();
    const Ran other = replayed(*replay, {"set", "--mode", "lf"});
    EXPECT_EQ(other.status, 5) << other;
    // Fatal, because the next check indexes element 0.
    ASSERT_FALSE(replay->mismatches().empty());
    // show asks first for the firmware text (command 01); set --mode lf sends command 0A with mode 1.
    EXPECT_EQ(replay->mismatches()[0],
              "reader 1 (serial SN1) received send 01 A5 0A 01 01 0A 5A (33 bytes); the recording has send 01 A5 01 "
              "00 01 5A (33 bytes) at line 6 (transfer 1 of 12)");
}

TEST_F(RecordingRoundTripTest, AReaderGoneInTheRecordingLeavesTheBenchWhenReplayed)
{
    attach({}, "SN1");
    unplugAfterFirstRequest(0);
    ASSERT_EQ(recorded({"show"}).status, 5);
    // The recording replayed on the umockdev bench, as reader-sim does.
    const std::unique_ptr<sim::Replay> replay = replayOfTheFile();
    // From here the name hides the fixture's recorded(), so the recording is made above.
    sim::DeviceSpec recorded;
    recorded.serial = "SN1";
    // The spec holds a pointer into the replay, which must stay alive while the commands below
    // run.
    recorded.endpoint = &replay->endpoint(0);
    bench_.add(recorded);
    EXPECT_EQ(corvanectl({"show"}).status, 5);
    const Ran list = corvanectl({"list"});
    EXPECT_THAT(list.out, HasSubstr("No reader attached.")) << list;
}

TEST_F(RecordingRoundTripTest, ARecordingThatCannotBeMadeStopsTheCommandWithNothingSent)
{
    sim::VirtualReader& virtualReader = attach();
    // With a plain file at file_, a path beneath it fails with "Not a directory" whatever the
    // user's permissions.
    std::ofstream(file_) << "a file, not a folder\n";
    const Ran run = corvanectl({"--record", (file_ / "no-folder" / "x.jsonl").string(), "set", "--mode", "lf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "corvanectl: cannot write the recording " + (file_ / "no-folder" / "x.jsonl").string() +
                           ": Not a directory\n");
    // No request at all, not just no mode change: the command stops before it talks to the reader.
    EXPECT_TRUE(virtualReader.requests().empty());
    // An unset variable for the file records nowhere and sends nothing.
    const Ran empty = corvanectl({"--record", "", "set", "--mode", "lf"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "corvanectl: --record: an empty text names no recording file\n");
    const Ran unrecorded = corvanectl({"--record-mask-serial", "set", "--mode", "lf"});
    EXPECT_EQ(unrecorded.status, 1);
    EXPECT_THAT(unrecorded.err, HasSubstr("--record-mask-serial requires --record"));
    EXPECT_TRUE(virtualReader.requests().empty());
}

}  // namespace
}  // namespace corvanectl::testing
