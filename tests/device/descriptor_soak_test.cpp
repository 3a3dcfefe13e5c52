// Thousands of opens and closes of both shipped libraries on the umockdev
// bench, with the reader pulled out midway while both hold it: afterwards
// the process holds exactly the descriptors it held before.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "library_loader.h"
#include "umockdev_bench.h"

namespace {

// Descriptor number -> what it refers to.
std::map<int, std::string> openDescriptors()
{
    std::map<int, std::string> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        descriptors.emplace(std::stoi(entry.path().filename().string()),
                            error ? std::string("?") : target.string());
    }
    return descriptors;
}

// umockdev ends its side of a closed node on its own thread; give it a
// moment before comparing.
std::map<int, std::string> descriptorsSettledTo(const std::map<int, std::string>& expected)
{
    std::map<int, std::string> now = openDescriptors();
    for (int attempt = 0; attempt < 100 && now != expected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        now = openDescriptors();
    }
    return now;
}

// The descriptors once umockdev has ended its side of every node closed
// so far: the same in two looks a moment apart.
std::map<int, std::string> settledDescriptors()
{
    std::map<int, std::string> last = openDescriptors();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::map<int, std::string> now = openDescriptors();
        if (now == last) break;
        last = std::move(now);
    }
    return last;
}

std::string describe(const std::map<int, std::string>& descriptors)
{
    std::string text;
    for (const auto& [fd, target] : descriptors) text += std::to_string(fd) + " -> " + target + "\n";
    return text;
}

TEST(DescriptorSoak, OpenCloseCyclesAndAnUnplugLeaveNoDescriptorBehind)
{
    sim::ReaderBench bench;
    ASSERT_TRUE(bench.usable()) << "run under umockdev-wrapper";
    sim::VirtualReader reader;
    const int node = bench.add({.reader = &reader});

    ::testing::internal::CaptureStdout();  // the reader library's trace
    LoadedLibrary pellix(PELLIX_LIBRARY);
    LoadedLibrary tarrow(TARROW_LIBRARY);
    const auto pellixOpen = pellix.get<int32_t()>("DevOpen");
    const auto pellixClose = pellix.get<void()>("DevClose");
    const auto pellixGetMode = pellix.get<int32_t(uint8_t*)>("DevGetMode");
    const auto tarrowOpen = tarrow.get<int32_t()>("DevOpen");
    const auto tarrowClose = tarrow.get<void()>("DevClose");
    const auto tarrowSetMode = tarrow.get<int32_t(uint8_t)>("DevSetMode");
    const auto tarrowGetMode = tarrow.get<int32_t(uint8_t*)>("DevGetMode");
    const auto tarrowSetFeature = tarrow.get<int32_t(const uint8_t*, uint32_t)>("DevSetFeature");

    // Whatever each library sets up once on its first call is not a leak.
    ASSERT_EQ(pellixOpen(), 0);
    pellixClose();
    ASSERT_EQ(tarrowOpen(), 0);
    tarrowClose();
    const auto before = settledDescriptors();

    int failures = 0;
    for (int i = 0; i < 500; ++i) {
        failures += pellixOpen() != 0;
        pellixClose();
        failures += tarrowOpen() != 0;
        tarrowClose();
    }
    EXPECT_EQ(failures, 0);
    uint8_t mode = 0;
    EXPECT_EQ(tarrowSetMode(2), 0);
    EXPECT_EQ(tarrowGetMode(&mode), 0);
    EXPECT_EQ(mode, 2);

    // Both libraries hold the reader when it goes.
    ASSERT_EQ(pellixOpen(), 0);
    ASSERT_EQ(tarrowOpen(), 0);
    bench.unplug(node);
    EXPECT_EQ(pellixGetMode(&mode), -1);
    const uint8_t request[] = {0x01, 0xA5, 0x24, 0x00, 0x24, 0x5A};
    EXPECT_EQ(tarrowSetFeature(request, 6), -1);
    for (int i = 0; i < 500; ++i) {
        failures += pellixOpen() != -1;
        failures += tarrowGetMode(&mode) != -2;
    }
    EXPECT_EQ(failures, 0);
    pellixClose();
    tarrowClose();

    const auto after = descriptorsSettledTo(before);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(describe(after), describe(before));
}

}  // namespace
