// Every command of both libraries against every way a reader can fail, on
// both benches from one table: the shipped .so files on the umockdev bench,
// and the libraries' objects on the fake platform, each with the same
// described device. The status each gives, outputs left alone on failure,
// nothing written past the caller's buffers, and no transfer larger than
// the library's report buffer.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "device_spec.h"
#include "library_loader.h"
#include "pellix_library.h"
#include "tarrow_library.h"
#include "trace.h"
#include "umockdev_bench.h"

namespace {

// A stray write of this same value would go unnoticed, so the checks prove only that no other byte
// was written.
constexpr uint8_t kCanary = 0xEE;
// The guard catches an overrun of up to 16 bytes; a write further out lands beyond the allocation,
// where untouchedFrom cannot look.
constexpr size_t kGuardBytes = 16;

// A heap buffer of exactly the room a caller promises, followed by guard
// bytes; all of it starts as canary bytes.
class Output {
public:
    // A room of 0 is valid: the buffer is then guard alone, and even a single byte written at
    // data() counts as an overrun.
    explicit Output(size_t room) : room_(room), bytes_(new uint8_t[room + kGuardBytes])
    {
        std::fill_n(bytes_.get(), room + kGuardBytes, kCanary);
    }
    uint8_t* data() { return bytes_.get(); }
    // Covers the promised room and the guard together, while guardIntact starts at room_ and so
    // allows changes inside the room.
    bool untouched() const { return untouchedFrom(0); }
    bool guardIntact() const { return untouchedFrom(room_); }

private:
    bool untouchedFrom(size_t first) const
    {
        for (size_t i = first; i < room_ + kGuardBytes; ++i)
            if (bytes_[i] != kCanary) return false;
        return true;
    }
    size_t room_;
    std::unique_ptr<uint8_t[]> bytes_;
};

enum class Library { Pellix, Tarrow };
// What a command does with the reader's answer decides how a fault shows.
enum class Kind { Setter, ListGetter, ValueGetter, RawSend, RawFetch };

// The exports of one library by name: looked up in the shipped .so, or
// the same calls on a library object over the fake platform.
struct Exports {
    virtual ~Exports() = default;
    // Gives null after recording a test failure when the name is unknown, so a misspelt name is
    // reported before anything is called through it.
    virtual void* find(const char* name) const = 0;
    // The caller supplies the signature and nothing checks it. F must match what stands behind the
    // name in that library, because the two libraries give some names different parameters.
    template <typename F>
    F* get(const char* name) const { return reinterpret_cast<F*>(find(name)); }
};

// LoadedLibrary does the lookup and reports a missing export; asking it for a pointer to void
// keeps the result untyped until get casts it.
struct SharedObject final : Exports {
    explicit SharedObject(const char* path) : library(path) {}
    void* find(const char* name) const override { return library.get<void>(name); }
    LoadedLibrary library;
};

// The libraries over the fake platform while a cell runs on it; the calls
// below reach them as the exports reach the process-wide libraries.
struct FakeLibraries {
    // Declared first because both libraries are constructed with a reference to it, and destroyed
    // last for the same reason. The trace likewise has to precede pellix.
    reader::platform::FakeHidPlatform hid;
    reader::StringTraceSink trace;
    reader::PellixLibrary pellix{hid, &trace};
    reader::TarrowLibrary tarrow{hid};
};
// Plain function pointers carry no state, so the calls in the tables find their library through
// this pointer at the moment they run. Machine sets it for a cell on the fake platform and clears
// it afterwards; outside that span the calls must not be made.
FakeLibraries* fakes = nullptr;

// F is deduced from a function pointer, which is why each lambda in the tables has a leading plus:
// it turns a captureless lambda into a pointer, where the bare lambda would not match F*.
template <typename F>
void* entry(F* function)
{
    return reinterpret_cast<void*>(function);
}

struct FakePellix final : Exports {
    void* find(const char* name) const override
    {
        // Built on the first lookup and kept for the whole run. That works across cells because
        // the entries hold code only and read fakes afresh on each call, never the object that was
        // current when the map was made.
        static const std::map<std::string, void*> calls = {
            {"DevOpen", entry(+[]() { return fakes->pellix.open(); })},
            {"DevClose", entry(+[]() { fakes->pellix.close(); })},
            {"DevSetFeature", entry(+[](const uint8_t* d, uint32_t n) { return fakes->pellix.setFeature(d, n); })},
            {"DevGetFeature", entry(+[](uint8_t* d) { return fakes->pellix.getFeature(d); })},
            {"DevGetVersion", entry(+[](uint8_t* d, uint8_t* n) { return fakes->pellix.getVersion(d, n); })},
            {"DevSetICFormat", entry(+[](const uint8_t* c, uint8_t n) { return fakes->pellix.setICFormat(c, n); })},
            {"DevGetICFormat", entry(+[](uint8_t* d, uint8_t* n) { return fakes->pellix.getICFormat(d, n); })},
            {"DevSetICFormat2", entry(+[](const uint8_t* c, uint8_t n) { return fakes->pellix.setICFormat2(c, n); })},
            {"DevGetICFormat2", entry(+[](uint8_t* d, uint8_t* n) { return fakes->pellix.getICFormat2(d, n); })},
            {"DevSetEnter", entry(+[](uint8_t v) { return fakes->pellix.setEnter(v); })},
            {"DevGetEnter", entry(+[](uint8_t* v) { return fakes->pellix.getEnter(v); })},
            {"DevSetIDFormat", entry(+[](const uint8_t* c, uint8_t n) { return fakes->pellix.setIDFormat(c, n); })},
            {"DevGetIDFormat", entry(+[](uint8_t* d, uint8_t* n) { return fakes->pellix.getIDFormat(d, n); })},
            {"DevSetMode", entry(+[](uint8_t v) { return fakes->pellix.setMode(v); })},
            {"DevGetMode", entry(+[](uint8_t* v) { return fakes->pellix.getMode(v); })},
        };
        const auto it = calls.find(name);
        // ADD_FAILURE does not stop the test, so the return below still has to handle the missing
        // entry.
        if (it == calls.end()) ADD_FAILURE() << "no fake call " << name;
        return it == calls.end() ? nullptr : it->second;
    }
};

// Needs its own table because equal names differ in shape: here DevGetFeature takes no buffer, and
// DevSetIDFormat takes one byte instead of a list and a count.
struct FakeTarrow final : Exports {
    void* find(const char* name) const override
    {
        static const std::map<std::string, void*> calls = {
            {"DevOpen", entry(+[]() { return fakes->tarrow.open(); })},
            {"DevClose", entry(+[]() { fakes->tarrow.close(); })},
            {"DevSetFeature", entry(+[](const uint8_t* d, uint32_t n) { return fakes->tarrow.setFeature(d, n); })},
            {"DevGetFeature", entry(+[]() { return fakes->tarrow.getFeature(); })},
            {"DevGetVersion", entry(+[](uint8_t* d, uint8_t* n) { return fakes->tarrow.getVersion(d, n); })},
            {"DevSetIDFormat", entry(+[](uint8_t v) { return fakes->tarrow.setIDFormat(v); })},
            {"DevGetIDFormat", entry(+[](uint8_t* v) { return fakes->tarrow.getIDFormat(v); })},
            {"DevSetICFormat", entry(+[](uint8_t v) { return fakes->tarrow.setICFormat(v); })},
            {"DevGetICFormat", entry(+[](uint8_t* v) { return fakes->tarrow.getICFormat(v); })},
            {"DevSetICFormat2", entry(+[](uint8_t v) { return fakes->tarrow.setICFormat2(v); })},
            {"DevGetICFormat2", entry(+[](uint8_t* v) { return fakes->tarrow.getICFormat2(v); })},
            {"DevSetEndFormat", entry(+[](uint8_t v) { return fakes->tarrow.setEndFormat(v); })},
            {"DevSetMode", entry(+[](uint8_t v) { return fakes->tarrow.setMode(v); })},
            {"DevGetMode", entry(+[](uint8_t* v) { return fakes->tarrow.getMode(v); })},
            {"DevWriteData", entry(+[](const uint8_t* d) { return fakes->tarrow.writeData(d); })},
            {"DevReadData", entry(+[](uint8_t* d) { return fakes->tarrow.readData(d); })},
        };
        const auto it = calls.find(name);
        if (it == calls.end()) ADD_FAILURE() << "no fake call " << name;
        return it == calls.end() ? nullptr : it->second;
    }
};

enum class Bench { Umockdev, Fake };

// The returned objects are static, so the shared libraries stay loaded from one cell to the next
// and keep whatever state they hold. That is why each cell ends with DevClose.
const Exports& exportsOf(Library library, Bench bench)
{
    // Both shared objects load on the first call, even when that cell runs on the fake platform,
    // so a library that fails to load is reported there.
    static const SharedObject pellixSo(PELLIX_LIBRARY), tarrowSo(TARROW_LIBRARY);
    static const FakePellix pellixFake;
    static const FakeTarrow tarrowFake;
    // The two arms have unrelated derived types; casting one to the base gives the conditional a
    // common type and lets it yield a reference, not a copy.
    if (bench == Bench::Fake) return library == Library::Pellix ? static_cast<const Exports&>(pellixFake) : tarrowFake;
    return library == Library::Pellix ? static_cast<const Exports&>(pellixSo) : tarrowSo;
}

// The outputs of one call and the room each is promised.
struct Outputs {
    // The length is one byte in every command that reports one, so its room is fixed here; the
    // other two rooms come from the test.
    Outputs(size_t dataRoom, size_t valueRoom) : data(dataRoom), value(valueRoom), length(1) {}
    Output data;
    Output value;
    Output length;
};

struct Command {
    const char* name;
    Library library;
    Kind kind;
    // Room the caller gives data, for a reader with this feature report length.
    std::function<size_t(uint16_t)> dataRoom;
    // Runs the command against either bench and returns the status under test. It must write only
    // through the Outputs it is given, since those are what the test inspects.
    std::function<int32_t(const Exports&, Outputs&)> call;
};

const uint8_t kCodes[] = {1, 2};
// DevWriteData receives no length, so the array itself has to supply all 20 bytes. DevReadData is
// promised the same room.
const uint8_t kBlock[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
const uint8_t kGetModeRequest[] = {0x01, 0xA5, 0x0B, 0x00, 0x0B, 0x5A};

// Room that does not depend on the reader.
std::function<size_t(uint16_t)> fixed(size_t room)
{
    return [room](uint16_t) { return room; };
}

// The LF library's version needs the reader's feature report length less 5,
// never more than 251.
size_t lfVersionRoom(uint16_t featureLength)
{
    // A report longer than 256 bytes is cut to 256 first: length 300 gives 251 bytes of room, 64
    // gives 59 and 33 gives 28.
    const size_t transfer = std::min<size_t>(featureLength, 256);
    // The comparison also keeps the unsigned subtraction from wrapping: a feature length of 0
    // gives room for 1 byte, not a huge size.
    return transfer > 5 ? transfer - 5 : 1;
}

// These two must stay above kCommands, whose rows copy them while the file's globals are
// initialised in order of definition.
const auto kList = fixed(26);
// Used by commands that have no business writing to data: with no room at all, any byte they put
// there breaks the guard.
const auto kNone = fixed(0);

// The lookup happens each time a command runs, so a missing export fails the cells that use it and
// leaves the others alone.
template <typename F>
F* fn(const Exports& e, const char* name)
{
    return e.get<F>(name);
}

using ListGet = int32_t(uint8_t*, uint8_t*);
using ValueGet = int32_t(uint8_t*);
using ListSet = int32_t(const uint8_t*, uint8_t);
using ValueSet = int32_t(uint8_t);

// The lambda keeps the name pointer, not a copy of the text, so callers must pass a string that
// lives as long as the table, as the literals below do.
Command listGetter(const char* name, Library library)
{
    return {name, library, Kind::ListGetter, kList, [name](const Exports& e, Outputs& o) {
                return fn<ListGet>(e, name)(o.data.data(), o.length.data());
            }};
}
// Writes to the one-byte value output; data gets no room, so a library that mixed up its outputs
// would show.
Command valueGetter(const char* name, Library library)
{
    return {name, library, Kind::ValueGetter, kNone, [name](const Exports& e, Outputs& o) {
                return fn<ValueGet>(e, name)(o.value.data());
            }};
}
// Fixed to Pellix because the Tarrow setters of the same names take a single value, which
// valueSetter covers.
Command listSetter(const char* name)
{
    return {name, Library::Pellix, Kind::Setter, kNone,
            [name](const Exports& e, Outputs&) { return fn<ListSet>(e, name)(kCodes, 2); }};
}
Command valueSetter(const char* name, Library library, uint8_t value)
{
    return {name, library, Kind::Setter, kNone,
            [name, value](const Exports& e, Outputs&) { return fn<ValueSet>(e, name)(value); }};
}

const Command kCommands[] = {
    listGetter("DevGetVersion", Library::Pellix),
    listSetter("DevSetICFormat"),
    listGetter("DevGetICFormat", Library::Pellix),
    listSetter("DevSetICFormat2"),
    listGetter("DevGetICFormat2", Library::Pellix),
    valueSetter("DevSetEnter", Library::Pellix, 1),
    valueGetter("DevGetEnter", Library::Pellix),
    listSetter("DevSetIDFormat"),
    listGetter("DevGetIDFormat", Library::Pellix),
    valueSetter("DevSetMode", Library::Pellix, 2),
    valueGetter("DevGetMode", Library::Pellix),
    {"DevSetFeature", Library::Pellix, Kind::RawSend, kNone,
     [](const Exports& e, Outputs&) {
         return fn<int32_t(const uint8_t*, uint32_t)>(e, "DevSetFeature")(kGetModeRequest, 6);
     }},
    {"DevGetFeature", Library::Pellix, Kind::RawFetch, fixed(33),
     [](const Exports& e, Outputs& o) {
         // The status of this send is dropped on purpose of the row: only the fetch is judged.
         // With WriteFails the send gives -1 yet the raw fetch is still expected to give 0.
         fn<int32_t(const uint8_t*, uint32_t)>(e, "DevSetFeature")(kGetModeRequest, 6);
         // The room stays 33 bytes even for readers with 64- or 300-byte reports, so copying a
         // whole longer report would break the guard.
         return fn<int32_t(uint8_t*)>(e, "DevGetFeature")(o.data.data());
     }},

    {"DevGetVersion", Library::Tarrow, Kind::ListGetter, lfVersionRoom,
     [](const Exports& e, Outputs& o) {
         // Written out instead of using listGetter because the room depends on the reader's report
         // length, where listGetter promises a constant 26.
         return fn<ListGet>(e, "DevGetVersion")(o.data.data(), o.length.data());
     }},
    valueSetter("DevSetIDFormat", Library::Tarrow, 5),
    valueGetter("DevGetIDFormat", Library::Tarrow),
    valueSetter("DevSetICFormat", Library::Tarrow, 2),
    valueGetter("DevGetICFormat", Library::Tarrow),
    valueSetter("DevSetICFormat2", Library::Tarrow, 3),
    valueGetter("DevGetICFormat2", Library::Tarrow),
    valueSetter("DevSetEndFormat", Library::Tarrow, 1),
    valueSetter("DevSetMode", Library::Tarrow, 3),
    valueGetter("DevGetMode", Library::Tarrow),
    {"DevWriteData", Library::Tarrow, Kind::Setter, kNone,
     [](const Exports& e, Outputs&) { return fn<int32_t(const uint8_t*)>(e, "DevWriteData")(kBlock); }},
    {"DevReadData", Library::Tarrow, Kind::ValueGetter, fixed(20),
     [](const Exports& e, Outputs& o) { return fn<int32_t(uint8_t*)>(e, "DevReadData")(o.data.data()); }},
    {"DevSetFeature", Library::Tarrow, Kind::RawSend, kNone,
     [](const Exports& e, Outputs&) {
         return fn<int32_t(const uint8_t*, uint32_t)>(e, "DevSetFeature")(kGetModeRequest, 6);
     }},
    {"DevGetFeature", Library::Tarrow, Kind::RawFetch, kNone,
     [](const Exports& e, Outputs&) {
         fn<int32_t(const uint8_t*, uint32_t)>(e, "DevSetFeature")(kGetModeRequest, 6);
         // No buffer is passed, so the status is the only result to compare; the guards are still
         // checked around outputs this call never receives.
         return fn<int32_t()>(e, "DevGetFeature")();
     }},
};

// Statuses by kind of command: setter, list getter, value getter, raw send,
// raw fetch.
struct Statuses {
    // Indexed by the numeric value of Kind, so the five numbers must follow the enumerators'
    // order. For Tarrow under Overlong, {-1, 0, -1, 0, 0} reads as setter -1, list getter 0, value
    // getter -1 and both raw calls 0.
    int32_t byKind[5];
    int32_t of(Kind kind) const { return byKind[int(kind)]; }
};

struct Fault {
    const char* name;
    bool readerAttached;
    // Also sizes the data buffer, so it matters even with no reader attached: the NoReader row's
    // 33 gives the Tarrow version call 28 bytes of room.
    uint16_t featureLength;
    sim::ReaderFault readerFault;
    // The unplugging comes between DevOpen and the command, so the open succeeds and the command
    // is the first to meet the missing reader.
    bool unplugAfterOpen;
    Statuses pellix;  // DevOpen first, then the command
    Statuses tarrow;
};

using F = sim::ReaderFault;
const Statuses kAllSucceed{{0, 0, 0, 0, 0}};

// Raw calls judge only their own transfer: WriteFails breaks the send but not the fetch, ReadFails
// the reverse, and a garbled answer breaks neither. The other commands also look at the answer, so
// Garbage fails them, while Refusal fails setters but not getters. Without a usable reader Pellix
// gives -1 throughout, whereas Tarrow gives -2 except for its raw calls.
const Fault kFaults[] = {
    {"NoReader", false, 33, F::None, false, {{-1, -1, -1, -1, -1}}, {{-2, -2, -2, -1, -1}}},
    {"WriteFails", true, 33, F::WriteFails, false, {{-1, -1, -1, -1, 0}}, {{-1, -1, -1, -1, 0}}},
    {"ReadFails", true, 33, F::ReadFails, false, {{-1, -1, -1, 0, -1}}, {{-1, -1, -1, 0, -1}}},
    {"WriteShort", true, 33, F::ShortWrite, false, {{-1, -1, -1, -1, 0}}, {{-1, -1, -1, -1, 0}}},
    {"Garbage", true, 33, F::Garbage, false, {{-1, -1, -1, 0, 0}}, {{-1, -1, -1, 0, 0}}},
    {"OtherResponseCode", true, 33, F::OtherResponseCode, false, {{-1, -1, -1, 0, 0}},
     {{-1, -1, -1, 0, 0}}},
    {"Refusal", true, 33, F::Refusal, false, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}},
    // 27 payload bytes from byte 0: more than a list getter's 26; the LF
    // library's version has room for 28 with 33-byte reports.
    {"Overlong", true, 33, F::OverlongAnswer, false, {{-1, -1, -1, 0, 0}}, {{-1, 0, -1, 0, 0}}},
    {"UnpluggedBetweenCalls", true, 33, F::None, true, {{-1, -1, -1, -1, -1}},
     {{-2, -2, -2, -1, -1}}},
    {"FeatureReport0", true, 0, F::None, false, {{-1, -1, -1, -1, -1}}, {{-2, -2, -2, -1, -1}}},
    {"FeatureReport33", true, 33, F::None, false, kAllSucceed, kAllSucceed},
    {"FeatureReport64", true, 64, F::None, false, kAllSucceed, kAllSucceed},
    {"FeatureReport300", true, 300, F::None, false, kAllSucceed, kAllSucceed},
};

// Test names and messages show the rows, not their bytes.
void PrintTo(const Command& row, std::ostream* out) { *out << row.name; }
void PrintTo(const Fault& row, std::ostream* out) { *out << row.name; }

void PrintTo(Bench bench, std::ostream* out) { *out << (bench == Bench::Fake ? "Fake" : "Umockdev"); }

using Cell = std::tuple<Command, Fault, Bench>;

// GoogleTest needs each name to be unique and made of letters, digits and underscores. The library
// is part of it because both export names such as DevGetVersion; an example is
// Fake_Tarrow_DevGetVersion_Overlong.
std::string cellName(const ::testing::TestParamInfo<Cell>& info)
{
    const Command& command = std::get<0>(info.param);
    return std::string(std::get<2>(info.param) == Bench::Fake ? "Fake_" : "") +
           (command.library == Library::Pellix ? "Pellix_" : "Tarrow_") + command.name + "_" +
           std::get<1>(info.param).name;
}

// The machine a cell runs on: the umockdev bench, or the fake platform.
class Machine {
public:
    explicit Machine(Bench bench) : bench_(bench)
    {
        // The members are complete when this body runs, so the calls never see a half-built fake.
        // With one global pointer, only one Machine on the fake platform may exist at a time.
        if (bench_ == Bench::Fake) fakes = &fake_;
    }
    ~Machine()
    {
        // Runs before fake_ is destroyed, so the pointer never refers to a dead object.
        if (bench_ == Bench::Fake) fakes = nullptr;
    }
    bool usable() const { return bench_ == Bench::Fake || umockdev_.usable(); }

    // Remembers one node only: a second device would replace it, and unplug and longestTransfer
    // would then act on the newer one.
    void attach(const sim::DeviceSpec& device)
    {
        if (bench_ == Bench::Fake)
            fake_.hid.interfaces.push_back(sim::fakeInterfaceFor(device, "/fake/hidraw0"));
        else
            node_ = umockdev_.add(device);
    }
    // On the umockdev bench this needs an earlier attach, since node_ is -1 until then.
    void unplug()
    {
        if (bench_ == Bench::Fake)
            fake_.hid.interfaces.clear();
        else
            umockdev_.unplug(node_);
    }
    // Both benches report the largest single transfer, not a sum. On the fake platform the result
    // is 0 when nothing was transferred.
    size_t longestTransfer() const
    {
        if (bench_ == Bench::Umockdev) return umockdev_.longestTransfer(node_);
        size_t longest = 0;
        for (const auto& transfer : fake_.hid.transfers) longest = std::max<size_t>(longest, transfer.length);
        return longest;
    }

private:
    Bench bench_;
    sim::ReaderBench umockdev_;
    FakeLibraries fake_;
    int node_ = -1;
};

class FaultMatrix : public ::testing::TestWithParam<Cell> {
protected:
    void SetUp() override
    {
        ::testing::internal::CaptureStdout();  // the reader library's trace
        // The capture has to start before this check: when it fails, GoogleTest skips the test
        // body but still runs TearDown, which ends the capture.
        ASSERT_TRUE(machine.usable()) << "run under umockdev-wrapper";
    }
    void TearDown() override
    {
        const std::string trace = ::testing::internal::GetCapturedStdout();
        // Goes to standard error, and only for a failed cell, so passing cells stay quiet.
        if (HasFailure()) std::fputs(trace.c_str(), stderr);
    }

    Machine machine{std::get<2>(GetParam())};
    sim::VirtualReader reader;
};

TEST_P(FaultMatrix, StatusOutputsAndTransferSizes)
{
    const auto& [command, fault, bench] = GetParam();
    const bool isPellix = command.library == Library::Pellix;
    const Exports& exports = exportsOf(command.library, bench);
    // Chosen by library first and then by kind, so every command of one kind in one library shares
    // a single expected status per fault.
    const int32_t expected = (isPellix ? fault.pellix : fault.tarrow).of(command.kind);

    if (fault.readerAttached)
        machine.attach({.featureLength = fault.featureLength, .reader = &reader,
                        .fault = fault.readerFault});
    const int32_t opened = fn<int32_t()>(exports, "DevOpen")();
    // DevOpen gives -1 in both libraries when it finds no usable reader, even where Tarrow's later
    // commands give -2. A report length of 0 counts as unusable. The check is not fatal, because
    // the command must also be tried after a failed open.
    EXPECT_EQ(opened, fault.readerAttached && fault.featureLength > 0 ? 0 : -1);
    if (fault.unplugAfterOpen) machine.unplug();

    Outputs outputs(command.dataRoom(fault.featureLength), 1);
    const int32_t status = command.call(exports, outputs);
    // Called whether or not the open succeeded, and before the checks, so that the process-wide
    // library starts the next cell closed.
    fn<void()>(exports, "DevClose")();

    EXPECT_EQ(status, expected);
    // The guards are checked on success too, when the outputs themselves may rightly have changed.
    EXPECT_TRUE(outputs.data.guardIntact()) << "written past the caller's data";
    EXPECT_TRUE(outputs.value.guardIntact()) << "written past the caller's byte";
    EXPECT_TRUE(outputs.length.guardIntact()) << "written past the caller's length";
    // A failed command must leave even the promised room as it was, so a caller never finds a
    // half-written answer.
    if (status != 0) {
        EXPECT_TRUE(outputs.data.untouched());
        EXPECT_TRUE(outputs.value.untouched());
        EXPECT_TRUE(outputs.length.untouched());
    }
    // Without a reader there is no node to ask about. The limits bite in the rows with long
    // reports: at 300 bytes Pellix must still stay within 33 and Tarrow within 256.
    if (fault.readerAttached) {
        EXPECT_LE(machine.longestTransfer(), isPellix ? 33u : 256u);
    }
}

// The 27 commands, 13 faults and 2 benches make 702 cells; one more command adds 26 and one more
// fault adds 54. The generators must keep the order of Cell's types.
INSTANTIATE_TEST_SUITE_P(AllCommandsAllFaults, FaultMatrix,
                         ::testing::Combine(::testing::ValuesIn(kCommands),
                                            ::testing::ValuesIn(kFaults),
                                            ::testing::Values(Bench::Umockdev, Bench::Fake)),
                         cellName);

}  // namespace
