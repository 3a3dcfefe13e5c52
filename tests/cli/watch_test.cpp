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

void waitFor(const std::function<bool()>& condition)
{
    while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The station configures readers as they are plugged in, each once and in
// the order they arrive; one that refuses is reported and the rest go on.
TEST_F(CorvanectlTest, WatchConfiguresEachReaderOnceInOrderOfArrival)
{
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    std::atomic<bool> listening{false};
    std::istringstream profile(R"({"prefix": true, "mode": "lf"})");
    std::ostringstream out, err;
    Streams streams{profile, out, err, stop[0],
                    [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                    &listening};
    int status = -1;
    std::thread station([&] {
        const char* argv[] = {"corvanectl", "apply", "-", "--watch"};
        status = corvanectl::run(4, argv, streams);
    });
    waitFor([&] { return listening.load(); });

    attach({}, "FIRST");
    attach({}, "REFUSES", sim::ReaderFault::Refusal);
    attach({}, "THIRD");
    for (int number : numbers_) bench_.announce(number);
    bench_.announce(numbers_[0]);  // a second add event for the same node

    // set prefix, set mode, and both read back; the refusing one stops at the first.
    waitFor([&] {
        return reader(0).requests().size() == 4 && reader(1).requests().size() == 1 &&
               reader(2).requests().size() == 4;
    });
    const char byte = 1;
    ASSERT_EQ(::write(stop[1], &byte, 1), 1);
    station.join();
    ::close(stop[0]);
    ::close(stop[1]);

    EXPECT_EQ(status, 4);
    const std::string lines = out.str();
    const size_t first = lines.find("/dev/hidraw0 (serial FIRST): configured and verified\n");
    const size_t refused = lines.find("/dev/hidraw1 (serial REFUSES): failed:");
    const size_t third = lines.find("/dev/hidraw2 (serial THIRD): configured and verified\n");
    ASSERT_NE(first, std::string::npos) << lines;
    ASSERT_NE(refused, std::string::npos) << lines;
    ASSERT_NE(third, std::string::npos) << lines;
    EXPECT_LT(first, refused);
    EXPECT_LT(refused, third);
    EXPECT_EQ(lines.find("serial FIRST", lines.find('\n', first)), std::string::npos) << "configured twice";
    EXPECT_THAT(lines, HasSubstr("Readers configured: 2, failed: 1\n"));
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(reader(i).settings().enter, 1);
        EXPECT_EQ(reader(i).settings().mode, 1);
    }
    EXPECT_EQ(reader(0).requests().size(), 4u);
}

// A reader pulled out right after it arrived: its node is gone when the
// station opens it. It went away; it does not need the udev rule.
TEST_F(CorvanectlTest, WatchReportsAReaderGoneRightAfterArrivingAndGoesOn)
{
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    std::atomic<bool> listening{false};
    std::istringstream profile(R"({"mode": "hf"})");
    std::ostringstream out, err;
    Streams streams{profile, out, err, stop[0],
                    [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                    &listening};
    int status = -1;
    // Its node is gone before the station hears of it.
    attach({}, "GONE");
    ASSERT_EQ(::unlink((bench_.root() + "/dev/hidraw0").c_str()), 0);
    attach({}, "STAYS");
    std::thread station([&] {
        const char* argv[] = {"corvanectl", "apply", "-", "--watch"};
        status = corvanectl::run(4, argv, streams);
    });
    waitFor([&] { return listening.load(); });
    bench_.announce(numbers_[0]);
    bench_.announce(numbers_[1]);
    waitFor([&] { return reader(1).requests().size() == 2; });
    const char byte = 1;
    ASSERT_EQ(::write(stop[1], &byte, 1), 1);
    station.join();
    ::close(stop[0]);
    ::close(stop[1]);

    EXPECT_EQ(status, 5);
    const std::string lines = out.str();
    EXPECT_THAT(lines, HasSubstr("/dev/hidraw0 (serial GONE): failed: /dev/hidraw0: the reader went away"));
    EXPECT_THAT(lines, ::testing::Not(HasSubstr("udev rule")));
    EXPECT_THAT(lines, HasSubstr("/dev/hidraw1 (serial STAYS): configured and verified\n"));
    EXPECT_THAT(lines, HasSubstr("Readers configured: 1, failed: 1\n"));
}

// A station without the udev rule: the reader's line carries the advice,
// and it is still one line.
TEST_F(CorvanectlTest, WatchPrintsOneLineForAReaderThatCannotBeOpened)
{
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    std::atomic<bool> listening{false};
    std::istringstream profile(R"({"mode": "hf"})");
    std::ostringstream out, err;
    Streams streams{profile, out, err, stop[0],
                    [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                    &listening};
    int status = -1;
    // A node that is there but cannot be opened for reading and writing,
    // made so before the station listens.
    attach({}, "LOCKED");
    const std::string node = bench_.root() + "/dev/hidraw0";
    ASSERT_EQ(::unlink(node.c_str()), 0);
    ASSERT_EQ(::mkdir(node.c_str(), 0755), 0);
    attach({}, "NEXT");
    std::thread station([&] {
        const char* argv[] = {"corvanectl", "apply", "-", "--watch"};
        status = corvanectl::run(4, argv, streams);
    });
    waitFor([&] { return listening.load(); });
    bench_.announce(numbers_[0]);
    bench_.announce(numbers_[1]);
    waitFor([&] { return reader(1).requests().size() == 2; });
    const char byte = 1;
    ASSERT_EQ(::write(stop[1], &byte, 1), 1);
    station.join();
    ::close(stop[0]);
    ::close(stop[1]);

    EXPECT_EQ(status, 3);
    std::istringstream lines(out.str());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_THAT(line, ::testing::StartsWith("/dev/hidraw0 (serial LOCKED): failed: "));
    EXPECT_THAT(line, HasSubstr("70-rfid-reader.rules"));
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "/dev/hidraw1 (serial NEXT): configured and verified");
}

TEST_F(CorvanectlTest, WatchPrintsJsonLines)
{
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    std::atomic<bool> listening{false};
    std::istringstream profile(R"({"ic7_formats": ["14H17D_Reverse"]})");
    std::ostringstream out, err;
    Streams streams{profile, out, err, stop[0],
                    [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                    &listening};
    int status = -1;
    std::thread station([&] {
        const char* argv[] = {"corvanectl", "--json", "apply", "-", "--watch"};
        status = corvanectl::run(5, argv, streams);
    });
    waitFor([&] { return listening.load(); });
    attach({}, "ONLY");
    bench_.announce(numbers_[0]);
    waitFor([&] { return reader(0).requests().size() == 2; });
    const char byte = 1;
    ASSERT_EQ(::write(stop[1], &byte, 1), 1);
    station.join();
    ::close(stop[0]);
    ::close(stop[1]);

    EXPECT_EQ(status, 0);
    std::istringstream lines(out.str());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json result = nlohmann::json::parse(line);
    EXPECT_EQ(result["serial"], "ONLY");
    EXPECT_EQ(result["ok"], true);
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(nlohmann::json::parse(line)["summary"],
              (nlohmann::json{{"configured", 1}, {"failed", 0}}));
    EXPECT_EQ(reader(0).settings().ic2Formats, (std::vector<uint8_t>{4}));
}

}  // namespace
}  // namespace corvanectl::testing
