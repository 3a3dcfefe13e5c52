#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "corvanectl_fixture.h"

namespace corvanectl::testing {
namespace {

using ::testing::HasSubstr;

// Waits until the condition holds; false if it never came to hold. The
// bound only keeps a station that went astray from hanging the run: it is
// far beyond what any of these tests needs.
[[nodiscard]] bool waitFor(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A provisioning station run in this process with a profile on standard
// input: listening once start() returns, ended by stop() as by Ctrl-C.
class Station {
public:
    explicit Station(const std::string& profile, bool json = false) : profile_(profile), json_(json)
    {
        EXPECT_EQ(::pipe(stop_), 0);
        streams_.stopFd = stop_[0];
    }
    ~Station()
    {
        if (thread_.joinable()) stop();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    void start()
    {
        thread_ = std::thread([this] {
            std::vector<const char*> argv = {"corvanectl", "apply", "-", "--watch"};
            if (json_) argv.insert(argv.begin() + 1, "--json");
            status_ = corvanectl::run(int(argv.size()), argv.data(), streams_);
        });
        EXPECT_TRUE(waitFor([&] { return listening_.load(); })) << "the station never listened";
    }
    // Ends the station; its exit status.
    int stop()
    {
        const char byte = 1;
        EXPECT_EQ(::write(stop_[1], &byte, 1), 1);
        thread_.join();
        return status_;
    }
    std::string output() const { return out_.str(); }

private:
    int stop_[2] = {-1, -1};
    std::atomic<bool> listening_{false};
    std::istringstream profile_;
    std::ostringstream out_, err_;
    bool json_;
    Streams streams_{profile_, out_, err_, -1,
                     [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                     &listening_};
    int status_ = -1;
    std::thread thread_;
};

// The station configures readers as they are plugged in, each once and in
// the order they arrive; one that refuses is reported and the rest go on.
TEST_F(CorvanectlTest, WatchConfiguresEachReaderOnceInOrderOfArrival)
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
    const size_t first = lines.find("/dev/hidraw0 (serial FIRST): configured and verified\n");
    const size_t refused = lines.find("/dev/hidraw1 (serial REFUSES): failed:");
    const size_t third = lines.find("/dev/hidraw2 (serial THIRD): configured and verified\n");
    ASSERT_NE(first, std::string::npos) << lines;
    ASSERT_NE(refused, std::string::npos) << lines;
    ASSERT_NE(third, std::string::npos) << lines;
    EXPECT_LT(first, refused);
    EXPECT_LT(refused, third);
    EXPECT_EQ(lines.find("serial FIRST", lines.find('\n', first)), std::string::npos) << "configured twice";
    const size_t last = lines.find("/dev/hidraw3 (serial LAST): configured and verified\n");
    ASSERT_NE(last, std::string::npos) << lines;
    EXPECT_LT(third, last);
    EXPECT_THAT(lines, HasSubstr("Readers configured: 3, failed: 1\n"));
    for (size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(reader(i).settings().enter, 1);
        EXPECT_EQ(reader(i).settings().mode, 1);
    }
    // The refusing one stopped at the first request.
    const size_t requests[] = {4, 1, 4, 4};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(reader(i).requests().size(), requests[i]) << i;
}

// A reader pulled out right after it arrived: its node is gone when the
// station opens it. It went away; it does not need the udev rule.
TEST_F(CorvanectlTest, WatchReportsAReaderGoneRightAfterArrivingAndGoesOn)
{
    Station station(R"({"mode": "hf"})");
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
    EXPECT_THAT(lines, HasSubstr("/dev/hidraw0 (serial GONE): failed: /dev/hidraw0: the reader went away"));
    EXPECT_THAT(lines, ::testing::Not(HasSubstr("udev rule")));
    EXPECT_THAT(lines, HasSubstr("/dev/hidraw1 (serial STAYS): configured and verified\n"));
    EXPECT_THAT(lines, HasSubstr("Readers configured: 1, failed: 1\n"));
}

// A station without the udev rule: the reader's line carries the advice,
// and it is still one line.
TEST_F(CorvanectlTest, WatchPrintsOneLineForAReaderThatCannotBeOpened)
{
    Station station(R"({"mode": "hf"})");
    // A node that is there but cannot be opened for reading and writing,
    // made so before the station listens.
    attach({}, "LOCKED");
    const std::string node = bench_.root() + "/dev/hidraw0";
    ASSERT_EQ(::unlink(node.c_str()), 0);
    ASSERT_EQ(::mkdir(node.c_str(), 0755), 0);
    attach({}, "NEXT");
    station.start();
    bench_.announce(numbers_[0]);
    bench_.announce(numbers_[1]);
    EXPECT_TRUE(waitFor([&] { return reader(1).requests().size() == 2; }));
    EXPECT_EQ(station.stop(), 3);
    std::istringstream lines(station.output());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_THAT(line, ::testing::StartsWith("/dev/hidraw0 (serial LOCKED): failed: "));
    EXPECT_THAT(line, HasSubstr("70-rfid-reader.rules"));
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "/dev/hidraw1 (serial NEXT): configured and verified");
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
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(nlohmann::json::parse(line)["summary"],
              (nlohmann::json{{"configured", 1}, {"failed", 0}}));
    EXPECT_EQ(reader(0).settings().ic7Formats, (std::vector<uint8_t>{4}));
}

}  // namespace
}  // namespace corvanectl::testing
