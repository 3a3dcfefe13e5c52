// Two threads calling one shipped library at once, against a reader that
// answers every request correctly: calls run one after the other, so each
// thread gets the answers to its own requests.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "library_loader.h"
#include "umockdev_bench.h"

namespace {

// Runs two library calls side by side, four times per thread, and compares the collected answers
// with the settings given to a virtual reader. The fixture fills the reader with distinct values,
// and runTogether turns a pair of callables into two lists of strings, each holding a status and
// the data handed back. An answer delivered to the wrong thread, a failed call or a corrupted
// buffer therefore shows up as a differing string. Assertions on the answers run on the main
// thread after both workers are joined.
constexpr int kCallsPerThread = 4;

class TwoThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.usable()) << "run under umockdev-wrapper";
        // Mode, ID formats, version and block all differ, so a mixed-up answer is recognisable: a
        // mode query that got the first ID format would report 3 instead of 2.
        sim::ReaderSettings settings;
        settings.version = "TT-2.4.6";
        settings.idFormats = {3, 5, 8};
        settings.mode = 2;
        // Fills the block with the letters 0x41 'A' to 0x54 'T' (0x41 + 19), which lets the test
        // compare it as readable text.
        for (uint8_t i = 0; i < 20; ++i) settings.block[i] = uint8_t(0x41 + i);
        reader.setSettings(settings);
        bench.add({.reader = &reader});
    }

    sim::VirtualReader reader;  // outlives the bench that answers from it
    sim::ReaderBench bench;
};

// Runs first and second at once, each kCallsPerThread times; returns what
// each call of each thread handed back.
template <typename First, typename Second>
std::pair<std::vector<std::string>, std::vector<std::string>> runTogether(First first,
                                                                          Second second)
{
    // Each thread appends to its own vector only, so the lists need no lock.
    std::vector<std::string> a, b;
    std::thread one([&] {
        for (int i = 0; i < kCallsPerThread; ++i) a.push_back(first());
    });
    std::thread two([&] {
        for (int i = 0; i < kCallsPerThread; ++i) b.push_back(second());
    });
    // Both joins must come before the return: the threads use a, b and the callables by reference,
    // and destroying a thread that is still joinable ends the process.
    one.join();
    two.join();
    return {a, b};
}

TEST_F(TwoThreads, PellixCallsEachGetTheirOwnAnswers)
{
    LoadedLibrary library(PELLIX_LIBRARY);
    const auto open = library.get<int32_t()>("DevOpen");
    const auto close = library.get<void()>("DevClose");
    const auto getVersion = library.get<int32_t(uint8_t*, uint8_t*)>("DevGetVersion");
    const auto getIDFormat = library.get<int32_t(uint8_t*, uint8_t*)>("DevGetIDFormat");
    const auto getMode = library.get<int32_t(uint8_t*)>("DevGetMode");
    ASSERT_TRUE(open && close && getVersion && getIDFormat && getMode);

    ::testing::internal::CaptureStdout();  // the library's trace
    ASSERT_EQ(open(), 0);
    const auto list = [](int32_t (*getter)(uint8_t*, uint8_t*)) {
        uint8_t data[26] = {};
        // Starting from zero, a call that never sets the length yields just its status and a
        // colon, which matches no expected string.
        uint8_t length = 0;
        const int32_t status = getter(data, &length);
        return std::to_string(status) + ":" + std::string(data, data + length);
    };
    const auto [versions, formats] = runTogether([&] { return list(getVersion); },
                                                 [&] { return list(getIDFormat); });
    // A third thread reopens the reader while two others ask it.
    const auto [modes, reopened] = runTogether(
        [&] {
            uint8_t mode = 0;
            const int32_t status = getMode(&mode);
            return std::to_string(status) + ":" + std::to_string(mode);
        },
        [&] { return std::to_string(open()); });
    // Closing waits until runTogether has returned, when no worker can still be using the reader.
    close();
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(versions, std::vector<std::string>(kCallsPerThread, "0:TT-2.4.6"));
    EXPECT_EQ(formats, std::vector<std::string>(kCallsPerThread, "0:\x03\x05\x08"));
    EXPECT_EQ(modes, std::vector<std::string>(kCallsPerThread, "0:2"));
    EXPECT_EQ(reopened, std::vector<std::string>(kCallsPerThread, "0"));
}

TEST_F(TwoThreads, TarrowCallsEachGetTheirOwnAnswers)
{
    LoadedLibrary library(TARROW_LIBRARY);
    const auto getIDFormat = library.get<int32_t(uint8_t*)>("DevGetIDFormat");
    const auto getMode = library.get<int32_t(uint8_t*)>("DevGetMode");
    const auto readData = library.get<int32_t(uint8_t*)>("DevReadData");
    const auto getVersion = library.get<int32_t(uint8_t*, uint8_t*)>("DevGetVersion");
    ASSERT_TRUE(getIDFormat && getMode && readData && getVersion);

    const auto byte = [](int32_t (*getter)(uint8_t*)) {
        // The start value is none of the expected answers, so a call that reports success without
        // storing anything gives "0:238".
        uint8_t value = 0xEE;
        const int32_t status = getter(&value);
        return std::to_string(status) + ":" + std::to_string(value);
    };
    const auto [formats, modes] = runTogether([&] { return byte(getIDFormat); },
                                              [&] { return byte(getMode); });
    const auto [blocks, versions] = runTogether(
        [&] {
            uint8_t block[20] = {};
            const int32_t status = readData(block);
            // The string is built from a pointer range, so the 20 bytes need no terminator and a
            // zero byte would be kept and noticed.
            return std::to_string(status) + ":" + std::string(block, block + 20);
        },
        [&] {
            uint8_t data[251] = {};
            uint8_t length = 0;
            const int32_t status = getVersion(data, &length);
            return std::to_string(status) + ":" + std::string(data, data + length);
        });

    // The older command set hands back the first ID format.
    EXPECT_EQ(formats, std::vector<std::string>(kCallsPerThread, "0:3"));
    // With mode 2 and first ID format 3, swapped answers would fail both this check and the one
    // above.
    EXPECT_EQ(modes, std::vector<std::string>(kCallsPerThread, "0:2"));
    EXPECT_EQ(blocks, std::vector<std::string>(kCallsPerThread, "0:ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(versions, std::vector<std::string>(kCallsPerThread, "0:TT-2.4.6"));
}

}  // namespace
