// Reader objects over the scripted platform: listing, opening by choice,
// readers used from two threads, and both command sets on one reader with
// the waits and statuses of the libraries.
#include <cerrno>
#include <gtest/gtest.h>

#include <thread>

#include "case_name.h"
#include "fake_platform.h"
#include "reader/event_text.h"
#include "reader/reader.h"
#include "virtual_reader.h"

namespace reader {
namespace {

using platform::FakeInterface;

// The reader is held by pointer and not owned, so it must outlive the platform's use of the
// interface. An empty serial stands for a reader that reports none. Fields left unset keep the
// FakeInterface defaults, which the listing test relies on when it expects USB path "1-1", release
// 0x0100 and a 33-byte feature report.
FakeInterface readerAt(sim::VirtualReader* reader, std::string path, std::string node,
                       std::string serial)
{
    FakeInterface iface;
    iface.path = std::move(path);
    iface.node = std::move(node);
    iface.serial = std::move(serial);
    // Asked of the field, because the parameter has already been moved from.
    iface.hasSerial = !iface.serial.empty();
    iface.reader = reader;
    return iface;
}

// Puts one virtual reader on the fake platform and opens it.
Result<Reader> openTheOnlyReader(platform::FakeHidPlatform& hid, sim::VirtualReader& virtualReader,
                                 Observer* observer = nullptr)
{
    FakeInterface iface;
    iface.reader = &virtualReader;
    // Replaces the whole list, so that the first reader can only be this one. Its path stays the
    // default, which the observer test expects to be /fake/hidraw0.
    hid.interfaces = {iface};
    return openReader(hid, Selector::first(), observer);
}

// A device that must never count as a reader: other ids, no feature report and no virtual reader
// behind it. Tests put it first in the list, so an implementation that numbered interfaces instead
// of readers would be off by one.
FakeInterface keyboard()
{
    FakeInterface iface;
    iface.path = "/fake/keyboard";
    iface.vendorId = 0x046D;
    iface.productId = 0xC31C;
    iface.featureLength = 0;
    return iface;
}

// Three readers and a keyboard; the second reader's node is not ours to open.
class ReaderObjectsTest : public ::testing::Test {
protected:
    // The host order is keyboard, first, second, last. The keyboard is not counted, so positions
    // 1, 2 and 3 belong to the three virtual readers in that order.
    void SetUp() override
    {
        FakeInterface locked = readerAt(&second, "/fake/hidraw2", "/dev/hidraw2", "");
        // The reader can still be found, but not opened: a listing shows it with the reason, and
        // opening it gives AccessDenied. Its own release number proves that the listing keeps what
        // it learned despite the failure.
        locked.reopenFails = true;
        locked.versionNumber = 0x0200;
        FakeInterface third = readerAt(&last, "/fake/hidraw3", "/dev/hidraw3", "C-3");
        // Differs from the default of 33, so that a length assumed for all readers would show.
        third.featureLength = 64;
        hid.interfaces = {keyboard(), readerAt(&first, "/fake/hidraw1", "/dev/hidraw1", "A-1"),
                          locked, third};
    }

    // Called once a test's readers are gone. A list or device handle that was not given back
    // leaves its count above zero.
    void expectNothingHeld() const
    {
        EXPECT_EQ(hid.openLists(), 0u);
        EXPECT_EQ(hid.openDeviceHandles(), 0u);
    }

    // Members are destroyed in reverse order, so the platform goes first, while the readers its
    // interfaces point at still exist.
    sim::VirtualReader first, second, last;
    platform::FakeHidPlatform hid;
};

TEST_F(ReaderObjectsTest, ListingShowsEveryReaderAndWhyOneCannotBeOpened)
{
    const auto listed = listReaders(hid);
    ASSERT_TRUE(listed.ok()) << listed.error().describe();
    const auto& readers = *listed;
    ASSERT_EQ(readers.size(), 3u);

    EXPECT_EQ(readers[0].position, 1u);
    EXPECT_EQ(readers[0].node, "/dev/hidraw1");
    EXPECT_EQ(readers[0].path, "/fake/hidraw1");
    EXPECT_EQ(readers[0].serial, std::optional<std::string>("A-1"));
    EXPECT_EQ(readers[0].usbPath, "1-1");
    EXPECT_EQ(readers[0].bcdDevice, 0x0100);
    EXPECT_EQ(readers[0].featureReportLength, 33);
    EXPECT_TRUE(readers[0].accessible);
    EXPECT_FALSE(readers[0].whyNot);

    EXPECT_EQ(readers[1].position, 2u);
    // The empty serial given in SetUp comes back as no serial, not as an empty text.
    EXPECT_EQ(readers[1].serial, std::nullopt);
    EXPECT_EQ(readers[1].bcdDevice, 0x0200);
    EXPECT_FALSE(readers[1].accessible);
    // Fatal, because the lines below dereference whyNot.
    ASSERT_TRUE(readers[1].whyNot);
    EXPECT_EQ(readers[1].whyNot->failure, Failure::AccessDenied);
    EXPECT_EQ(readers[1].whyNot->systemError, EACCES);
    EXPECT_EQ(readers[1].whyNot->subject, "/dev/hidraw2");
    // The words for the failure, then its subject, then the system's own text for EACCES in
    // parentheses.
    EXPECT_EQ(readers[1].whyNot->describe(), "permission denied on /dev/hidraw2 (Permission denied)");

    EXPECT_EQ(readers[2].featureReportLength, 64);
    EXPECT_TRUE(readers[2].accessible);
    expectNothingHeld();
}

// A listing nobody watches passes over other devices once their ids are
// known; a watched one shows every interface, so it looks at each.
TEST_F(ReaderObjectsTest, ListingWithoutAnObserverLooksOnlyAtReaders)
{
    ASSERT_TRUE(listReaders(hid).ok());
    // The keyboard is second to none in the host's list, yet missing here: its ids ruled it out
    // before a probe.
    EXPECT_EQ(hid.probed, (std::vector<std::string>{"/fake/hidraw1", "/fake/hidraw2", "/fake/hidraw3"}));

    // Emptied so that the second listing is counted alone: three readers and the keyboard make
    // four.
    hid.probed.clear();
    Observer watching;
    ASSERT_TRUE(listReaders(hid, &watching).ok());
    EXPECT_EQ(hid.probed.front(), "/fake/keyboard");
    EXPECT_EQ(hid.probed.size(), 4u);
}

// Finding no reader is a success with an empty list; only a host that cannot give its device list
// makes the listing fail.
TEST_F(ReaderObjectsTest, ListingWithoutReadersIsEmptyAndWithoutDeviceListAnError)
{
    hid.interfaces = {keyboard()};
    const auto none = listReaders(hid);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());

    hid.noInterfaceList = true;
    const auto failed = listReaders(hid);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().failure, Failure::NoDeviceList);
}

// One selector text and what opening by it gives. Rows that succeed leave failure as {}, since the
// test reads it only when openedPath is null.
struct Choosing {
    const char* name;
    const char* selector;
    const char* openedPath;  // null: the opening fails with failure
    Failure failure;
};

// Joins the fixture to the parameter, so each row starts from a fresh SetUp with the same three
// readers.
class ChoosingTest : public ReaderObjectsTest, public ::testing::WithParamInterface<Choosing> {};

// A success must hold exactly one device handle and a failure none, even when the reader was found
// but could not be opened.
TEST_P(ChoosingTest, OpensTheReaderTheSelectorNames)
{
    const Choosing& c = GetParam();
    auto opened = openReader(hid, Selector::parse(c.selector));
    if (c.openedPath) {
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        EXPECT_EQ(opened->info().path, c.openedPath);
        EXPECT_EQ(hid.openDeviceHandles(), 1u);
    } else {
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().failure, c.failure);
        EXPECT_EQ(hid.openDeviceHandles(), 0u);
    }
    opened = Error{Failure::NoReader};  // the reader object closes its handle
    expectNothingHeld();
}

// An empty text takes the first reader and a small number a position; the other texts match a
// node, a path or a serial. Position 2 is the locked reader and gives AccessDenied instead of
// moving on to the next. Position 4 is one past the last, and the keyboard's path exists but names
// no reader, so both are NotFound.
INSTANTIATE_TEST_SUITE_P(
    BySelector, ChoosingTest,
    ::testing::Values(
        Choosing{"FirstReader", "", "/fake/hidraw1", {}},
        Choosing{"Position", "3", "/fake/hidraw3", {}},
        Choosing{"Node", "/dev/hidraw3", "/fake/hidraw3", {}},
        Choosing{"DevicePath", "/fake/hidraw1", "/fake/hidraw1", {}},
        Choosing{"Serial", "C-3", "/fake/hidraw3", {}},
        Choosing{"InaccessibleReader", "2", nullptr, Failure::AccessDenied},
        Choosing{"PositionPastTheLast", "4", nullptr, Failure::NotFound},
        Choosing{"UnknownSerial", "Z-9", nullptr, Failure::NotFound},
        Choosing{"KeyboardNode", "/fake/keyboard", nullptr, Failure::NotFound}),
    testing_support::ByName());

// Every program numbers readers in node order, whatever order the host
// lists them in; a serial two readers share chooses neither.
TEST_F(ReaderObjectsTest, PositionsFollowNodeOrderAndASharedSerialChoosesNone)
{
    sim::VirtualReader nine;
    FakeInterface listedFirst = readerAt(&nine, "/fake/hidraw9", "/dev/hidraw9", "A-1");
    // Goes in right after the keyboard, so the host now lists hidraw9, 1, 2, 3. In node order that
    // is 1, 2, 3, 9, which makes hidraw9 position 4 and not position 1.
    hid.interfaces.insert(hid.interfaces.begin() + 1, listedFirst);

    auto opened = openReader(hid, Selector::parse("1"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    EXPECT_EQ(opened->info().path, "/fake/hidraw1");
    opened = openReader(hid, Selector::parse("4"));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    EXPECT_EQ(opened->info().path, "/fake/hidraw9");

    // Both hidraw1 and hidraw9 now carry this serial. Assigning the failure also drops the reader
    // opened before, so nothing may be held afterwards.
    opened = openReader(hid, Selector::parse("A-1"));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().failure, Failure::Ambiguous);
    EXPECT_EQ(opened.error().describe(), "several readers match: A-1");
    expectNothingHeld();
}

TEST_F(ReaderObjectsTest, ListedReadersOpenWithoutAnotherSearch)
{
    const auto listed = listReaders(hid);
    ASSERT_TRUE(listed.ok() && listed->size() == 3u);
    // Taken after the listing, so that any probe made by the two openings below would raise the
    // count.
    const size_t probesOfTheListing = hid.probed.size();

    auto third = openListed(hid, (*listed)[2]);
    ASSERT_TRUE(third.ok()) << third.error().describe();
    EXPECT_EQ(third->info().serial, std::optional<std::string>("C-3"));
    // A Status holds an error or nothing, so false means success. The virtual reader's own
    // settings then prove that the command reached the third reader.
    EXPECT_FALSE(third->setMode(2));
    EXPECT_EQ(last.settings().mode, 2);

    const auto locked = openListed(hid, (*listed)[1]);
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error().failure, Failure::AccessDenied);
    EXPECT_EQ(hid.probed.size(), probesOfTheListing);
}

// With no reader at all the failure is NoReader; NotFound is for a selector that matches none of
// the readers attached.
TEST_F(ReaderObjectsTest, NoReaderAttachedIsNoReader)
{
    hid.interfaces = {keyboard()};
    const auto opened = openReader(hid, Selector::first());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().failure, Failure::NoReader);
}

TEST_F(ReaderObjectsTest, TwoReadersOpenAtOnceAreConfiguredFromTwoThreads)
{
    auto a = openReader(hid, Selector::parse("A-1"));
    auto c = openReader(hid, Selector::parse("C-3"));
    ASSERT_TRUE(a.ok() && c.ok());
    EXPECT_EQ(hid.openDeviceHandles(), 2u);

    // Stops at the first command that fails and leaves done false. Each thread writes its own
    // flag, and the flags are read only after both joins, so they need no lock.
    auto configure = [](Reader& reader, std::vector<uint8_t> ids, uint8_t mode, bool* done) {
        *done = !reader.setIdFormats(ids) && !reader.setMode(mode) &&
                reader.idFormats().ok() && reader.mode().ok();
    };
    bool aDone = false, cDone = false;
    // std::thread copies its arguments; std::ref passes the opened Reader itself.
    std::thread ta(configure, std::ref(*a), std::vector<uint8_t>{2, 3}, uint8_t(1), &aDone);
    std::thread tc(configure, std::ref(*c), std::vector<uint8_t>{9}, uint8_t(2), &cDone);
    ta.join();
    tc.join();

    EXPECT_TRUE(aDone);
    EXPECT_TRUE(cDone);
    EXPECT_EQ(first.settings().idFormats, (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(first.settings().mode, 1);
    EXPECT_EQ(last.settings().idFormats, (std::vector<uint8_t>{9}));
    EXPECT_EQ(last.settings().mode, 2);
    EXPECT_TRUE(second.requests().empty());
}

// One reader: what each operation sleeps, and what it returns.
struct Operation {
    const char* name;
    std::function<bool(Reader&)> run;  // true: succeeded
    // Set after the opening, so it affects the operation alone.
    sim::ReaderFault fault;
    // Milliseconds, compared as a whole list: an extra, missing or reordered sleep fails the row.
    std::vector<uint32_t> sleeps;
    std::optional<Failure> failure;   // of the operation's Status or Result
    // Requests that arrived at the virtual reader; 0 when an argument is rejected beforehand or
    // the write itself fails.
    size_t requestsSent;
};

Status statusOf(const Status& s) { return s; }
// Reduces a Result to its error, so that commands with and without a value can be judged alike by
// recording().
template <typename T>
Status statusOf(const Result<T>& r)
{
    if (r.ok()) return std::nullopt;
    return r.error();
}

// Gives commands of different return types one signature for the table. The returned function
// copies the call and the pointer, so what seen points at must live as long as the table does.
template <typename Call>
std::function<bool(Reader&)> recording(Call call, std::optional<Failure>* seen)
{
    return [=](Reader& reader) {
        const Status status = statusOf(call(reader));
        *seen = status ? std::optional<Failure>(status->failure) : std::nullopt;
        return !status;
    };
}

class CommandSetsTest : public ::testing::TestWithParam<Operation> {
public:
    // Static because the rows take its address before any fixture object exists.
    static std::optional<Failure> seen;
};
std::optional<Failure> CommandSetsTest::seen;

TEST_P(CommandSetsTest, WaitsAndStatusesAreTheLibraries)
{
    const Operation& op = GetParam();
    sim::VirtualReader virtualReader;
    platform::FakeHidPlatform hid;
    auto reader = openTheOnlyReader(hid, virtualReader);
    ASSERT_TRUE(reader.ok());
    // Drops any sleeps of the opening, leaving those of the operation.
    hid.sleeps.clear();
    virtualReader.setFault(op.fault);

    // Shared by all rows, so a value left by an earlier one must not pass for this one's.
    seen.reset();
    EXPECT_EQ(op.run(*reader), !op.failure);
    EXPECT_EQ(seen, op.failure);
    EXPECT_EQ(hid.sleeps, op.sleeps);
    EXPECT_EQ(virtualReader.requests().size(), op.requestsSent);
}

using sim::ReaderFault;
constexpr uint8_t kTwoCodes[] = {1, 2};
// Too many codes, each within 1 to 9: this gives ArgumentOutOfRange, while the single code 10
// below gives CodeOutOfRange.
constexpr uint8_t kTenCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1};
constexpr uint8_t kCodeTen[] = {10};
// The one sleep between sending a request and fetching its answer; the older set waits 250
// instead.
const std::vector<uint32_t> kNewerWait{200};
const std::vector<uint32_t> kOlderWait{250};

// A failed write sleeps only 20, as there is no answer to wait for; a failed read sleeps 200 and
// then 20. Rejected arguments sleep and send nothing. The sets differ on a damaged answer: a wrong
// check byte in the newer set is NoAnswer after 200, a wrong end byte in the older one is
// WrongAnswer after 250 and 20.
INSTANTIATE_TEST_SUITE_P(
    OneReader, CommandSetsTest,
    ::testing::Values(
        Operation{"NewerVersion", recording([](Reader& r) { return r.version(); }, &CommandSetsTest::seen),
                  ReaderFault::None, kNewerWait, std::nullopt, 1},
        Operation{"NewerSetIdFormats", recording([](Reader& r) { return r.setIdFormats(kTwoCodes); }, &CommandSetsTest::seen),
                  ReaderFault::None, kNewerWait, std::nullopt, 1},
        Operation{"NewerRefusal", recording([](Reader& r) { return r.setEnter(1); }, &CommandSetsTest::seen),
                  ReaderFault::Refusal, kNewerWait, Failure::Refused, 1},
        Operation{"NewerWrongCheckByte", recording([](Reader& r) { return r.mode(); }, &CommandSetsTest::seen),
                  ReaderFault::WrongCheckByte, kNewerWait, Failure::NoAnswer, 1},
        Operation{"NewerOtherResponse", recording([](Reader& r) { return r.icFormats(); }, &CommandSetsTest::seen),
                  ReaderFault::OtherResponseCode, kNewerWait, Failure::WrongAnswer, 1},
        Operation{"NewerWriteFails", recording([](Reader& r) { return r.ic7Formats(); }, &CommandSetsTest::seen),
                  ReaderFault::WriteFails, {20}, Failure::TransferFailed, 0},
        Operation{"NewerReadFails", recording([](Reader& r) { return r.enter(); }, &CommandSetsTest::seen),
                  ReaderFault::ReadFails, {200, 20}, Failure::TransferFailed, 1},
        Operation{"NewerTooManyCodes", recording([](Reader& r) { return r.setIdFormats(kTenCodes); }, &CommandSetsTest::seen),
                  ReaderFault::None, {}, Failure::ArgumentOutOfRange, 0},
        Operation{"NewerCodeTooHigh", recording([](Reader& r) { return r.setIcFormats(kCodeTen); }, &CommandSetsTest::seen),
                  ReaderFault::None, {}, Failure::CodeOutOfRange, 0},
        Operation{"NewerModeZero", recording([](Reader& r) { return r.setMode(0); }, &CommandSetsTest::seen),
                  ReaderFault::None, {}, Failure::ArgumentOutOfRange, 0},
        Operation{"OlderVersion", recording([](Reader& r) { return r.lfVersion(); }, &CommandSetsTest::seen),
                  ReaderFault::None, kOlderWait, std::nullopt, 1},
        Operation{"OlderSetMode", recording([](Reader& r) { return r.lfSetMode(2); }, &CommandSetsTest::seen),
                  ReaderFault::None, kOlderWait, std::nullopt, 1},
        Operation{"OlderReadData", recording([](Reader& r) { return r.readData(); }, &CommandSetsTest::seen),
                  ReaderFault::None, {250, 50}, std::nullopt, 1},
        Operation{"OlderWrongEndByte", recording([](Reader& r) { return r.lfIdFormat(); }, &CommandSetsTest::seen),
                  ReaderFault::WrongEndByte, {250, 20}, Failure::WrongAnswer, 1},
        Operation{"OlderReaderGone", recording([](Reader& r) { return r.writeData({}); }, &CommandSetsTest::seen),
                  ReaderFault::Unplugged, {20}, Failure::Gone, 0}),
    testing_support::ByName());

TEST(ReaderObjectTest, BothCommandSetsReachOneReader)
{
    sim::VirtualReader virtualReader;
    platform::FakeHidPlatform hid;
    auto reader = openTheOnlyReader(hid, virtualReader);
    ASSERT_TRUE(reader.ok());

    EXPECT_FALSE(reader->setIdFormats(kTwoCodes));
    Reader::DataBlock block{};
    // Marks far apart with zeros elsewhere, so that a shifted or shortened block would not compare
    // equal.
    block[0] = 0xAB;
    block[19] = 0xCD;
    EXPECT_FALSE(reader->writeData(block));

    const auto ids = reader->idFormats();
    ASSERT_TRUE(ids.ok());
    EXPECT_EQ(*ids, (std::vector<uint8_t>{1, 2}));
    const auto readBack = reader->readData();
    ASSERT_TRUE(readBack.ok());
    EXPECT_EQ(*readBack, block);
    const auto version = reader->version();
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(std::string(version->begin(), version->end()), "VR-1.0.0");
    // The reader stays open across commands: one search, one handle.
    EXPECT_EQ(hid.reopened.size(), 1u);
}

// What a verbose program prints: readable lines, every frame in hex.
struct Lines final : Observer {
    void search(const SearchEvent& event) override
    {
        for (std::string& line : eventLines(event)) add(std::move(line));
    }
    void transfer(const TransferEvent& event) override { add(eventText(event)); }
    // Empty texts are dropped, so the tests can count lines.
    void add(std::string line)
    {
        if (!line.empty()) text.push_back(std::move(line));
    }
    std::vector<std::string> text;
};

TEST(ReaderObjectTest, ObserverSeesTheSearchAndEveryFrame)
{
    sim::VirtualReader virtualReader;
    platform::FakeHidPlatform hid;
    Lines lines;
    auto reader = openTheOnlyReader(hid, virtualReader, &lines);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(lines.text.back(), "opened /fake/hidraw0");
    // Leaves only the lines of the command below: one sent, one wait, one fetched.
    lines.text.clear();

    EXPECT_FALSE(reader->setMode(3));
    ASSERT_EQ(lines.text.size(), 3u);
    // The byte 03 is the mode asked for, and 08 is the exclusive or of 0a, 01 and 03. Only this
    // start is compared; the rest of the 33 bytes is padding.
    const std::string request = "sent 33 bytes: 01 a5 0a 01 03 08 5a 00";
    EXPECT_EQ(lines.text[0].substr(0, request.size()), request);
    EXPECT_EQ(lines.text[1], "waiting 200 ms");
    EXPECT_EQ(lines.text[2].substr(0, 18), "fetched 33 bytes: ");
}

}  // namespace
}  // namespace reader
