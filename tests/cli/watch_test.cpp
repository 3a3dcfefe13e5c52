#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "commands/station.h"
#include "corvanectl_fixture.h"
#include "station_run.h"
#include "terminal_screen.h"

namespace corvanectl::testing {
namespace {

using ::testing::HasSubstr;

// The station configures readers as they are plugged in, each once; one
// that refuses is reported and the rest go on.
TEST_F(CorvanectlTest, WatchConfiguresEachReaderOnce)
{
    Station station(R"({"prefix": true, "mode": "lf"})");
    station.start();

    attach({}, "FIRST");
    attach({}, "REFUSES", sim::ReaderFault::Refusal);
    attach({}, "THIRD");
    for (int number : numbers_) bench_.announce(number);
    bench_.announce(numbers_[0]);  // a second add event for the same node
    // Events are handled in order: once a reader announced after the
    // repeated event is configured, the repeated event has been handled.
    attach({}, "LAST");
    bench_.announce(numbers_[3]);

    // set prefix, set mode, and both read back.
    ASSERT_TRUE(waitFor([&] { return reader(3).requests().size() >= 4; }));
    EXPECT_EQ(station.stop(), 4);
    const std::string lines = station.output();
    const size_t first = lines.find(kStamp + "/dev/hidraw0 (serial FIRST): configured and verified\n");
    const size_t refused = lines.find(kStamp + "/dev/hidraw1 (serial REFUSES): failed:");
    const size_t third = lines.find(kStamp + "/dev/hidraw2 (serial THIRD): configured and verified\n");
    ASSERT_NE(first, std::string::npos) << lines;
    ASSERT_NE(refused, std::string::npos) << lines;
    ASSERT_NE(third, std::string::npos) << lines;
    EXPECT_EQ(lines.find("serial FIRST", lines.find('\n', first)), std::string::npos) << "configured twice";
    EXPECT_THAT(lines, HasSubstr(kStamp + "/dev/hidraw3 (serial LAST): configured and verified\n"));
    EXPECT_THAT(lines, HasSubstr(kStamp + "Readers configured: 3, failed: 1\n"));
    for (size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(reader(i).settings().enter, 1);
        EXPECT_EQ(reader(i).settings().mode, 1);
    }
    // The refusing one stopped at the first request.
    const size_t requests[] = {4, 1, 4, 4};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(reader(i).requests().size(), requests[i]) << i;
}

// A reader pulled out right after it arrived: its node is gone when the
// station opens it. It went away; it does not need the udev rule. (The
// readers are attached before the station starts, to make the node so, and
// configured first as attached ones.)
TEST_F(CorvanectlTest, WatchReportsAReaderGoneRightAfterArrivingAndGoesOn)
{
    Station station(R"({"mode": "hf"})", false, {"--include-attached"});
    // Its node is gone before the station hears of it.
    attach({}, "GONE");
    ASSERT_EQ(::unlink((bench_.root() + "/dev/hidraw0").c_str()), 0);
    attach({}, "STAYS");
    station.start();
    bench_.announce(numbers_[0]);
    bench_.announce(numbers_[1]);
    EXPECT_TRUE(waitFor([&] { return reader(1).requests().size() == 2; }));
    EXPECT_EQ(station.stop(), 5);
    const std::string lines = station.output();
    EXPECT_THAT(lines, HasSubstr(kStamp + "/dev/hidraw0 (serial GONE): failed: /dev/hidraw0: the reader went away"));
    EXPECT_THAT(lines, ::testing::Not(HasSubstr("udev rule")));
    EXPECT_THAT(lines, HasSubstr(kStamp + "/dev/hidraw1 (serial STAYS): configured and verified\n"));
    EXPECT_THAT(lines, HasSubstr("Readers configured: 1, failed: 1\n"));
}

// A station without the udev rule: each reader it cannot open gets one
// short line, at once, the first with a hint of where to look, and how to
// grant access comes once, at the end, naming them. (The nodes are made so
// before the station starts; it configures the attached readers first.)
TEST_F(CorvanectlTest, WatchPrintsOneLineForAReaderThatCannotBeOpened)
{
    Station station(R"({"mode": "hf"})", false, {"--include-attached"});
    // Nodes that are there but cannot be opened for reading and writing.
    for (const char* serial : {"LOCKED", "ALSO-LOCKED"}) {
        attach({}, serial);
        const std::string node = bench_.root() + bench_.node(numbers_.back());
        ASSERT_EQ(::unlink(node.c_str()), 0);
        ASSERT_EQ(::mkdir(node.c_str(), 0755), 0);
    }
    attach({}, "NEXT");
    station.start();
    EXPECT_TRUE(waitFor([&] { return reader(2).requests().size() == 2; }));
    EXPECT_EQ(station.stop(), 3);
    const std::string output = station.output();
    std::istringstream lines(output);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, kStamp + "/dev/hidraw0 (serial LOCKED): failed: not accessible: is a directory");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, kStamp + "/dev/hidraw0 cannot be opened: `corvanectl doctor` tells why and what to do; "
                             "the station goes on");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, kStamp + "/dev/hidraw1 (serial ALSO-LOCKED): failed: not accessible: is a directory");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, kStamp + "/dev/hidraw2 (serial NEXT): configured and verified");
    // The advice, once, each of its lines stamped, then the summary.
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(kStamp + "/dev/hidraw0, /dev/hidraw1 cannot be opened for reading and writing.", 0), 0u)
        << line;
    std::string last;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind(kStamp, 0), 0u) << line;
        last = line;
    }
    EXPECT_EQ(last, kStamp + "Readers configured: 1, failed: 2");
    EXPECT_EQ(output.find("Install the udev rule"), output.rfind("Install the udev rule")) << output;
    EXPECT_NE(output.find("70-rfid-reader.rules"), std::string::npos) << output;
}

// The readers attached when the station starts: named, each on a stamped
// line, and left alone; or, with --include-attached, configured first. A
// reader plugged in later is configured either way.
TEST_F(CorvanectlTest, WatchLeavesTheAttachedReadersAloneUnlessIncluded)
{
    for (const bool include : {false, true}) {
        SCOPED_TRACE(include ? "--include-attached" : "attached left alone");
        const size_t before = readers_.size();
        Station station(R"({"mode": "lf"})", false,
                        include ? std::vector<const char*>{"--include-attached"} : std::vector<const char*>{});
        attach({}, include ? "SECOND-A" : "FIRST-A");
        attach({}, "");  // no serial
        station.start();
        // A repeated add event for an attached reader does not make it arrive.
        bench_.announce(numbers_[before]);
        attach({}, include ? "SECOND-LATER" : "FIRST-LATER");
        const std::string later = include ? "SECOND-LATER" : "FIRST-LATER";
        ASSERT_TRUE(waitFor([&] { return reader(before + 2).requests().size() == 2; })) << station.output();
        EXPECT_EQ(station.stop(), 0);
        const std::string lines = station.output();
        // The readers of the first round are still attached in the second.
        const std::string node0 = bench_.node(numbers_[before]), node1 = bench_.node(numbers_[before + 1]);
        if (!include) {
            EXPECT_THAT(lines, HasSubstr(kStamp + node0 + " (serial FIRST-A): already attached, left alone "
                                                          "(--include-attached configures it)\n"));
            EXPECT_THAT(lines, HasSubstr(kStamp + node1 + ": already attached, left alone"));
            EXPECT_TRUE(reader(before).requests().empty());
            EXPECT_TRUE(reader(before + 1).requests().empty());
            EXPECT_THAT(lines, HasSubstr(kStamp + "Readers configured: 1, failed: 0\n"));
        } else {
            EXPECT_THAT(lines, ::testing::Not(HasSubstr("left alone")));
            // Every attached reader, the first round's too, configured.
            for (size_t i = 0; i < readers_.size(); ++i) EXPECT_EQ(reader(i).settings().mode, 1) << i;
            EXPECT_THAT(lines, HasSubstr(kStamp + node0 + " (serial SECOND-A): configured and verified\n"));
            EXPECT_THAT(lines, HasSubstr(kStamp + "Readers configured: 6, failed: 0\n"));
        }
        EXPECT_THAT(lines, HasSubstr(" (serial " + later + "): configured and verified\n"));
        EXPECT_THAT(station.errors(), HasSubstr(kStamp + "Waiting for readers; Ctrl-C ends.\n"));
    }
}

TEST_F(CorvanectlTest, WatchPrintsJsonLines)
{
    Station station(R"({"ic7_formats": ["14H17D_Reverse"]})", /*json=*/true);
    station.start();
    attach({}, "ONLY");
    bench_.announce(numbers_[0]);
    EXPECT_TRUE(waitFor([&] { return reader(0).requests().size() == 2; }));
    EXPECT_EQ(station.stop(), 0);
    std::istringstream lines(station.output());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json result = nlohmann::json::parse(line);
    EXPECT_EQ(result["serial"], "ONLY");
    EXPECT_EQ(result["ok"], true);
    EXPECT_EQ(result["time"], "2026-12-16T08:30:00.250Z");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(nlohmann::json::parse(line)["summary"],
              (nlohmann::json{{"configured", 1}, {"failed", 0}}));
    EXPECT_EQ(nlohmann::json::parse(line)["time"], "2026-12-16T08:30:00.250Z");
    EXPECT_EQ(reader(0).settings().ic7Formats, (std::vector<uint8_t>{4}));
}

// In JSON an attached reader left alone is a line of its own, stamped; a
// reader the station cannot open has a short error, at once, the first
// with its hint, and the advice comes once, with the summary.
TEST_F(CorvanectlTest, WatchPrintsJsonLinesForAttachedAndInaccessibleReaders)
{
    const auto linesOf = [](const std::string& output) {
        std::vector<nlohmann::json> lines;
        std::istringstream text(output);
        for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    };
    attach({}, "THERE");
    {
        Station station(R"({"mode": "hf"})", /*json=*/true);
        station.start();
        EXPECT_EQ(station.stop(), 0);
        const std::vector<nlohmann::json> lines = linesOf(station.output());
        ASSERT_EQ(lines.size(), 2u) << station.output();
        EXPECT_EQ(lines[0], (nlohmann::json{{"path", "/dev/hidraw0"}, {"serial", "THERE"}, {"left_alone", true},
                                            {"time", "2026-12-16T08:30:00.250Z"}}));
        EXPECT_EQ(lines[1]["time"], "2026-12-16T08:30:00.250Z");
        EXPECT_FALSE(lines[1].contains("advice"));
        EXPECT_TRUE(reader(0).requests().empty());
    }
    attach({}, "LOCKED");
    const std::string node = bench_.root() + bench_.node(numbers_.back());
    ASSERT_EQ(::unlink(node.c_str()), 0);
    ASSERT_EQ(::mkdir(node.c_str(), 0755), 0);
    Station station(R"({"mode": "hf"})", /*json=*/true, {"--include-attached"});
    station.start();
    EXPECT_EQ(station.stop(), 3);
    const std::vector<nlohmann::json> lines = linesOf(station.output());
    ASSERT_EQ(lines.size(), 3u) << station.output();
    EXPECT_EQ(lines[0]["serial"], "LOCKED");
    EXPECT_EQ(lines[0]["error"], "not accessible: is a directory");
    EXPECT_EQ(lines[0]["hint"], "/dev/hidraw1 cannot be opened: `corvanectl doctor` tells why and what to do; "
                                "the station goes on");
    EXPECT_EQ(lines[1]["serial"], "THERE");
    EXPECT_EQ(lines[1]["ok"], true);
    EXPECT_FALSE(lines[1].contains("hint"));
    EXPECT_THAT(lines[2]["advice"].get<std::string>(),
                ::testing::StartsWith("/dev/hidraw1 cannot be opened for reading and writing."));
    EXPECT_THAT(lines[2]["advice"].get<std::string>(), HasSubstr("70-rfid-reader.rules"));
    for (const nlohmann::json& line : lines) EXPECT_EQ(line["time"], "2026-12-16T08:30:00.250Z") << line;
}

// Readers plugged in together are configured together: one that fails at
// its first request is done, and its line printed, while the other, with
// ten requests to go through (two seconds of answer waits), is still in
// hand. One after another, the quick one would wait for the slow one.
TEST_F(CorvanectlTest, WatchConfiguresReadersPluggedInTogetherAtOnce)
{
    Station station(R"({"id_formats": ["A"], "ic_formats": ["MFD"], "ic7_formats": ["14H17D_Reverse"],
                        "prefix": true, "mode": "lf"})");
    station.start();
    attach({}, "SLOW");
    attach({}, "QUICK", sim::ReaderFault::Refusal);
    bench_.announce(numbers_[0]);
    bench_.announce(numbers_[1]);
    ASSERT_TRUE(waitFor([&] { return reader(0).requests().size() >= 10; }));
    EXPECT_EQ(station.stop(), 4);
    const std::string lines = station.output();
    const size_t slow = lines.find(kStamp + "/dev/hidraw0 (serial SLOW): configured and verified\n");
    const size_t quick = lines.find(kStamp + "/dev/hidraw1 (serial QUICK): failed:");
    ASSERT_NE(slow, std::string::npos) << lines;
    ASSERT_NE(quick, std::string::npos) << lines;
    EXPECT_LT(quick, slow) << lines;
    EXPECT_THAT(lines, HasSubstr(kStamp + "Readers configured: 1, failed: 1\n"));
    EXPECT_EQ(reader(0).settings().mode, 1);
}

// Stopped while readers are in hand, the station says so at once and
// ends once they are done, each with its line and in the summary.
TEST_F(CorvanectlTest, WatchStoppedWithReadersInHandFinishesThem)
{
    Station station(R"({"mode": "lf"})");
    station.start();
    attach({}, "IN-HAND");
    bench_.announce(numbers_[0]);
    ASSERT_TRUE(waitFor([&] { return !reader(0).requests().empty(); }));
    EXPECT_EQ(station.stop(), 0);
    EXPECT_THAT(station.errors(), HasSubstr(kStamp + "Stopping once the 1 reader in hand is done.\n"));
    EXPECT_THAT(station.output(), HasSubstr(kStamp + "/dev/hidraw0 (serial IN-HAND): configured and verified\n"));
    EXPECT_THAT(station.output(), HasSubstr(kStamp + "Readers configured: 1, failed: 0\n"));
    EXPECT_EQ(reader(0).settings().mode, 1);
}

// On a terminal each reader in hand has a live line that follows its
// steps; once done, only its stamped line stays, and the screen holds the
// station's lines alone.
TEST_F(CorvanectlTest, WatchShowsTheReadersInHandLiveOnATerminal)
{
    Station station(R"({"mode": "lf"})");
    station.onTerminal({.columns = 100, .rows = 24});
    station.start();
    attach({}, "FIRST");
    attach({}, "SECOND");
    bench_.announce(numbers_[0]);
    bench_.announce(numbers_[1]);
    ASSERT_TRUE(waitFor([&] { return reader(0).requests().size() >= 2 && reader(1).requests().size() >= 2; }));
    EXPECT_EQ(station.stop(), 0);
    const std::string output = station.output();
    for (const char* serial : {"FIRST", "SECOND"}) {
        EXPECT_THAT(output, HasSubstr(std::string("(serial ") + serial + "): queued")) << output;
        EXPECT_THAT(output, HasSubstr(std::string("(serial ") + serial + "): setting the mode...")) << output;
    }
    TerminalScreen screen(100);
    screen.write(output);
    std::vector<std::string> shown = screen.lines();
    ASSERT_EQ(shown.size(), 4u) << output;
    std::sort(shown.begin(), shown.begin() + 2);
    EXPECT_EQ(shown[0], kStamp + "/dev/hidraw0 (serial FIRST): configured and verified");
    EXPECT_EQ(shown[1], kStamp + "/dev/hidraw1 (serial SECOND): configured and verified");
    EXPECT_EQ(shown[2], kStamp + "Readers configured: 2, failed: 0");
    EXPECT_EQ(shown[3], "");
}

// A reader pulled out while it is configured says what it holds of the
// profile, as a stop does: here the prefix, set before its cable went.
TEST_F(CorvanectlTest, WatchNamesWhatWasWrittenOnAReaderPulledMidway)
{
    Station station(R"({"prefix": true, "mode": "lf"})");
    station.start();
    attach({}, "PULLED");
    const std::jthread puller([this](std::stop_token stop) {
        while (!stop.stop_requested() && reader(0).requests().size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!stop.stop_requested()) bench_.unplug(numbers_[0]);
    });
    bench_.announce(numbers_[0]);
    ASSERT_TRUE(waitFor([&] { return !bench_.present(numbers_[0]); }));
    EXPECT_EQ(station.stop(), 5);
    EXPECT_THAT(station.output(), HasSubstr(kStamp + "/dev/hidraw0 (serial PULLED): failed: /dev/hidraw0: the reader "
                                                     "went away while setting the mode; the prefix written; the mode "
                                                     "not written\n"));
}

// Readers plugged in can be heard of where udevd runs, or where the watch
// is no netlink socket (a test bed's); a netlink monitor without udevd
// hears nothing.
TEST(StationHotplugTest, EventsArriveThroughUdevdOrATestBed)
{
    const int netlink = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    ASSERT_GE(netlink, 0);
    int local[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, local), 0);
    EXPECT_FALSE(hotplugEventsCanArrive(netlink, /*udevdRuns=*/false));
    EXPECT_TRUE(hotplugEventsCanArrive(netlink, /*udevdRuns=*/true));
    EXPECT_TRUE(hotplugEventsCanArrive(local[0], /*udevdRuns=*/false));
    for (const int descriptor : {netlink, local[0], local[1]}) ::close(descriptor);
}

// Ctrl-C during the last read-back of --all apply: nothing is left to
// write, so the readers finish and the command succeeds, but the stop is
// answered at once, on standard error or, on a terminal, on the live
// display's last line.
TEST_F(CorvanectlTest, AllApplyAnswersCtrlCDuringTheLastReadBack)
{
    attachMany(2);
    for (const bool onTerminal : {false, true}) {
        SCOPED_TRACE(onTerminal ? "terminal" : "pipe");
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        // Each reader has had its mode set and its read-back asked for.
        const size_t before = reader(1).requests().size();
        std::jthread pressCtrlC([&, stop1 = stop[1]](std::stop_token done) {
            while (!done.stop_requested() &&
                   (reader(0).requests().size() < before + 2 || reader(1).requests().size() < before + 2))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!done.stop_requested()) {
                EXPECT_EQ(::write(stop1, "x", 1), 1);
            }
        });
        std::istringstream in(R"({"mode": "lf"})");
        std::ostringstream out, err;
        Streams streams{in, out, err, stop[0]};
        if (onTerminal) streams.terminal = Streams::Terminal{80, 24};
        const std::vector<const char*> argv{"corvanectl", "--all", "apply", "-"};
        const int status = corvanectl::run(int(argv.size()), argv.data(), streams);
        pressCtrlC.request_stop();
        pressCtrlC.join();
        ::close(stop[0]);
        ::close(stop[1]);
        EXPECT_EQ(status, 0) << err.str();
        if (onTerminal) {
            TerminalScreen screen(80);
            screen.write(out.str());
            EXPECT_EQ(screen.lines().at(2), "2 of 2 readers done; stopping after the setting in flight");
            EXPECT_EQ(err.str(), "");
        } else {
            EXPECT_EQ(err.str(), "corvanectl: stopping after the setting in flight\n");
        }
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(reader(i).settings().mode, 1);
    }
}

// --include-attached without --watch: bad input, nothing sent.
TEST_F(CorvanectlTest, IncludeAttachedBelongsToTheStation)
{
    attach();
    const Ran ran = corvanectl({"apply", "-", "--include-attached"}, R"({"mode": "lf"})");
    EXPECT_EQ(ran.status, 1);
    EXPECT_THAT(ran.err, HasSubstr("--include-attached belongs to --watch"));
    EXPECT_TRUE(reader(0).requests().empty());
}

// A station that met readers failing in different ways exits with the
// status of the first that failed, in the order they arrived; each reader
// is plugged in once the one before has had its answer. A reader it cannot
// open (attached first, with --include-attached) counts as any other.
TEST_F(CorvanectlTest, WatchExitsWithTheStatusOfTheFirstReaderThatFailed)
{
    enum class Kind { Configured, Refuses, Gone, Locked };
    const struct {
        std::vector<Kind> readers;
        int status;
        const char* summary;
    } cases[] = {
        {{Kind::Configured, Kind::Refuses, Kind::Gone}, 4, "Readers configured: 1, failed: 2"},
        {{Kind::Gone, Kind::Refuses, Kind::Configured}, 5, "Readers configured: 1, failed: 2"},
        {{Kind::Locked, Kind::Gone, Kind::Refuses}, 3, "Readers configured: 0, failed: 3"},
    };
    for (const auto& c : cases) {
        const size_t first = readers_.size();
        SCOPED_TRACE(first);
        // A reader that answers its first request and is pulled out at its
        // second (the read-back).
        const auto plugGone = [&] {
            readers_.push_back(std::make_unique<sim::VirtualReader>());
            numbers_.push_back(bench_.add({.serial = "GONE", .reader = readers_.back().get(),
                                           .unplugAfterRequests = 1}));
        };
        const bool locked = c.readers.front() == Kind::Locked;
        if (locked) {
            attach({}, "LOCKED");
            const std::string node = bench_.root() + bench_.node(numbers_.back());
            ASSERT_EQ(::unlink(node.c_str()), 0);
            ASSERT_EQ(::mkdir(node.c_str(), 0755), 0);
        }
        Station station(R"({"mode": "hf"})", false,
                        locked ? std::vector<const char*>{"--include-attached"} : std::vector<const char*>{});
        station.start();
        for (const Kind kind : c.readers) {
            if (kind == Kind::Locked) continue;
            if (kind == Kind::Gone) plugGone();
            else attach({}, kind == Kind::Refuses ? "REFUSES" : "CONFIGURED",
                        kind == Kind::Refuses ? sim::ReaderFault::Refusal : sim::ReaderFault::None);
            const size_t i = readers_.size() - 1;
            const int number = numbers_.back();
            ASSERT_TRUE(waitFor([&] {
                switch (kind) {
                case Kind::Gone: return !bench_.present(number);
                case Kind::Refuses: return reader(i).answersRead() == 1;
                default: return reader(i).requests().size() == 2;
                }
            }));
        }
        EXPECT_EQ(station.stop(), c.status) << station.output();
        EXPECT_THAT(station.output(), HasSubstr(kStamp + c.summary + "\n"));
        for (size_t i = first; i < readers_.size(); ++i)
            if (bench_.present(numbers_[i])) bench_.unplug(numbers_[i]);
    }
}

}  // namespace
}  // namespace corvanectl::testing
