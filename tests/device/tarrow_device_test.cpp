// The shipped LF library against virtual readers on a umockdev machine, and
// both reader libraries in one process.
#include <cstdint>

#include "bytes.h"
#include "library_loader.h"
#include "umockdev_bench.h"

namespace {

using testing_support::bytes;
using testing_support::hex;
using testing_support::padded;

// Looks up a library's exports as typed function pointers and drives them against a virtual
// reader, checking both the status a call returns and the request bytes that reached the reader. A
// test loads the library, builds the pointer table from it and adds the reader to the bench before
// the first call that needs a device. The pointers lead into the loaded library, so they hold only
// while it stays loaded. The last tests load both libraries into one process and tell them apart
// by the command bytes they send.
struct Tarrow {
    explicit Tarrow(const LoadedLibrary& lib)
        : open(lib.get<int32_t()>("DevOpen")),
          close(lib.get<void()>("DevClose")),
          setFeature(lib.get<int32_t(const uint8_t*, uint32_t)>("DevSetFeature")),
          setIDFormat(lib.get<int32_t(uint8_t)>("DevSetIDFormat")),
          getIDFormat(lib.get<int32_t(uint8_t*)>("DevGetIDFormat")),
          setModeWide(lib.get<int32_t(uint32_t)>("DevSetMode")),
          writeData(lib.get<int32_t(const uint8_t*)>("DevWriteData")),
          readData(lib.get<int32_t(uint8_t*)>("DevReadData"))
    {
    }
    int32_t (*open)();
    void (*close)();
    int32_t (*setFeature)(const uint8_t*, uint32_t);
    int32_t (*setIDFormat)(uint8_t);
    int32_t (*getIDFormat)(uint8_t*);
    // The mode as a caller that pushes a whole 32-bit slot sees it.
    int32_t (*setModeWide)(uint32_t);
    int32_t (*writeData)(const uint8_t*);
    int32_t (*readData)(uint8_t*);
};

class TarrowOnBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no call is made without
        // a usable bench.
        ASSERT_TRUE(bench.usable()) << "run under umockdev-wrapper";
    }

    sim::ReaderBench bench;
    sim::VirtualReader reader;
};

TEST_F(TarrowOnBench, SetterAndGetterInBothEncodings)
{
    LoadedLibrary library(TARROW_LIBRARY);
    Tarrow api(library);
    bench.add({.reader = &reader});
    for (const auto encoding : {sim::AnswerEncoding::Binary, sim::AnswerEncoding::HexText}) {
        reader.setAnswerEncoding(encoding);
        // The code differs between the rounds, so a value left over from the binary round (4)
        // cannot pass for the hex text answer (7).
        const uint8_t code = encoding == sim::AnswerEncoding::Binary ? 4 : 7;
        EXPECT_EQ(api.setIDFormat(code), 0);
        uint8_t read = 0;
        EXPECT_EQ(api.getIDFormat(&read), 0);
        EXPECT_EQ(read, code);
    }
    // The first two requests come from the binary round. The byte before 5A is the XOR of the
    // command, the length and the data: 01 ^ 01 ^ 04 = 04 for the setter, 02 ^ 00 = 02 for the
    // getter.
    EXPECT_EQ(hex(reader.requests()[0]), hex(padded("01 A5 01 01 04 04 5A", 33)));
    EXPECT_EQ(hex(reader.requests()[1]), hex(padded("01 A5 02 00 02 5A", 33)));
}

TEST_F(TarrowOnBench, DataBlockWrittenIsReadBack)
{
    LoadedLibrary library(TARROW_LIBRARY);
    Tarrow api(library);
    bench.add({.reader = &reader});
    const auto block = bytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");
    ASSERT_EQ(api.writeData(block.data()), 0);
    // Neither call takes a length, so the buffer must have room for the whole 20-byte block. The
    // block holds no zero, so a byte left unfilled shows up in the comparison.
    std::vector<uint8_t> read(20, 0);
    ASSERT_EQ(api.readData(read.data()), 0);
    EXPECT_EQ(read, block);
}

TEST_F(TarrowOnBench, CommandClosesTheCallersOwnHandle)
{
    LoadedLibrary library(TARROW_LIBRARY);
    Tarrow api(library);
    bench.add({.reader = &reader});
    ASSERT_EQ(api.open(), 0);
    const auto request = bytes("01 A5 24 00 24 5A");
    EXPECT_EQ(api.setFeature(request.data(), 6), 0);
    EXPECT_EQ(api.setModeWide(0x102), 0);  // only the low byte, 2, is sent
    EXPECT_EQ(reader.settings().mode, 2);
    // The same request went through before the mode command, so -1 here shows that the command
    // closed the handle opened above.
    EXPECT_EQ(api.setFeature(request.data(), 6), -1);
    api.close();
}

TEST_F(TarrowOnBench, NoReaderIsMinusTwo)
{
    LoadedLibrary library(TARROW_LIBRARY);
    Tarrow api(library);
    // The bench is left empty on purpose; -2 keeps this case apart from the -1 of a failed send.
    EXPECT_EQ(api.setIDFormat(1), -2);
}

// Both libraries export the same names. Each call must reach the library
// it was looked up in, whichever was loaded first and even when the first
// one's symbols are global.
void expectEachLibraryAnswersItsOwnCalls(const char* first, const char* second)
{
    sim::ReaderBench bench;
    sim::VirtualReader reader;
    bench.add({.reader = &reader});
    void* a = dlopen(first, RTLD_NOW | RTLD_GLOBAL);
    void* b = dlopen(second, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(a && b) << dlerror();
    // Comparing with a std::string compares the text of the paths, not the pointers.
    void* pellix = first == std::string(PELLIX_LIBRARY) ? a : b;
    void* tarrow = pellix == a ? b : a;

    auto tarrowGet = reinterpret_cast<int32_t (*)(uint8_t*)>(dlsym(tarrow, "DevGetIDFormat"));
    uint8_t code = 0;
    EXPECT_EQ(tarrowGet(&code), 0);
    // The libraries ask for the ID format with different commands, 02 here and 09 below, so the
    // latest request tells whose code ran.
    EXPECT_EQ(hex(reader.requests().back()), hex(padded("01 A5 02 00 02 5A", 33)));

    auto pellixOpen = reinterpret_cast<int32_t (*)()>(dlsym(pellix, "DevOpen"));
    auto pellixGet =
        reinterpret_cast<int32_t (*)(uint8_t*, uint8_t*)>(dlsym(pellix, "DevGetIDFormat"));
    auto pellixClose = reinterpret_cast<void (*)()>(dlsym(pellix, "DevClose"));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(pellixOpen(), 0);
    uint8_t list[26];
    uint8_t length = 0;
    EXPECT_EQ(pellixGet(list, &length), 0);
    pellixClose();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(hex(reader.requests().back()), hex(padded("01 A5 09 00 09 5A", 33)));
    dlclose(b);
    dlclose(a);
}

TEST_F(TarrowOnBench, BothLibrariesPellixLoadedFirst)
{
    expectEachLibraryAnswersItsOwnCalls(PELLIX_LIBRARY, TARROW_LIBRARY);
}

TEST_F(TarrowOnBench, BothLibrariesTarrowLoadedFirst)
{
    expectEachLibraryAnswersItsOwnCalls(TARROW_LIBRARY, PELLIX_LIBRARY);
}

}  // namespace

namespace {

// Loading a library runs nothing against a device, and the boilerplate
// exports hold their fixed values.
TEST_F(TarrowOnBench, LoadingTouchesNoDeviceAndBoilerplateHoldsItsValues)
{
    // The reader is present before the loads, so a library that did talk to a device while loading
    // would leave a request behind.
    bench.add({.reader = &reader});
    ::testing::internal::CaptureStdout();
    for (const char* path : {PELLIX_LIBRARY, TARROW_LIBRARY}) {
        LoadedLibrary library(path);
        EXPECT_EQ(library.get<int32_t()>("fnQuillon")(), 42);
        // This export is a variable, but the lookup yields a function pointer; it is cast back to
        // a data pointer and read, not called.
        EXPECT_EQ(*reinterpret_cast<int32_t*>(library.get<void()>("nQuillon")), 0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(reader.requests().empty());
    EXPECT_EQ(reader.answersRead(), 0u);
}

}  // namespace
