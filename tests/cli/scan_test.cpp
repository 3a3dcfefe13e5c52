// corvanectl scan against virtual readers on the umockdev bench: the card a
// reader types, read under several layouts; the keyboard interface found
// for the chosen reader; and the grab, which the scan takes and always
// gives back. The test binary runs under umockdev-wrapper.
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "reader_list.h"
#include "commands/scan.h"
#include "umockdev_bench.h"

namespace corvanectl {
namespace {

using ::testing::HasSubstr;

constexpr char kCard[] = "0012345678";

struct Scanned {
    int status = -1;
    std::string out;
    std::string err;
};

// A bound on waiting for another thread; reached only when a test fails.
constexpr auto kLongestWait = std::chrono::seconds(10);

class ScanTest : public ::testing::Test {
public:
    Scanned scan(ScanOptions options, size_t position = 0, int stopFd = -1);

protected:
    void SetUp() override
    {
        if (!bench_.usable()) GTEST_SKIP() << "needs umockdev-wrapper";
    }

    int attach(bool keyboard = true, std::string serial = "SN1")
    {
        sim::DeviceSpec device;
        device.reader = &reader_;
        device.serial = std::move(serial);
        device.keyboard = keyboard;
        return bench_.add(device);
    }

    reader::ReaderInfo readerAt(size_t position)
    {
        auto listed = attachedReaders(*hid_, nullptr);
        EXPECT_TRUE(listed.ok());
        return listed.value().at(position);
    }

    // Waits, bounded, until a program holds reader n's keyboard interface,
    // or until none does.
    bool waitForGrab(int n, bool held = true)
    {
        const auto until = std::chrono::steady_clock::now() + kLongestWait;
        while (bench_.keyboardGrabbed(n) != held)
            if (std::chrono::steady_clock::now() > until) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    sim::ReaderBench bench_;
    sim::VirtualReader reader_;
    std::unique_ptr<reader::platform::HidPlatform> hid_ = reader::systemPlatform();
};

// Scans the reader at a position under the options' layout; the machine's
// own layout settings are kept out.
Scanned ScanTest::scan(ScanOptions options, size_t position, int stopFd)
{
    options.askDesktop = false;
    options.systemRoot = "/nonexistent";
    Scanned scanned;
    auto keymap = scanKeymap(options);
    if (auto* fault = std::get_if<Fault>(&keymap)) {
        scanned.status = code(fault->status);
        scanned.err = fault->message;
        return scanned;
    }
    std::istringstream in;
    std::ostringstream out, err;
    Streams io{in, out, err};
    io.stopFd = stopFd;
    scanned.status = scanCards(*hid_, readerAt(position), std::get<Keymap>(keymap), options, io, nullptr);
    scanned.out = out.str();
    scanned.err = err.str();
    return scanned;
}

// A scan under US on another thread, with a stop pipe; stopped and
// waited for when it goes, so a scan that fails to end fails its test
// rather than hanging it.
class Background {
public:
    explicit Background(ScanTest& test)
    {
        if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
        scanning_ = std::async(std::launch::async, [&test, this] {
            ScanOptions options;
            options.layout = "us";
            return test.scan(options, 0, stop_[0]);
        });
    }
    ~Background()
    {
        stop();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    // Its outcome, once it ended by itself within the bound.
    std::optional<Scanned> result()
    {
        if (!scanning_.valid()) return std::nullopt;
        if (scanning_.wait_for(kLongestWait) != std::future_status::ready) return std::nullopt;
        return scanning_.get();
    }
    // Asks it to end as Ctrl-C does; its outcome if it did.
    std::optional<Scanned> stop()
    {
        if (!scanning_.valid()) return std::nullopt;
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], "x", 1);
        return result();
    }

private:
    int stop_[2];
    std::future<Scanned> scanning_;
};

// An event node opened and taken exclusively by the test, as another
// program would.
struct Grabber {
    explicit Grabber(const std::string& node) : fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Grabber()
    {
        if (fd >= 0) ::close(fd);
    }
    int grab() const { return ::ioctl(fd, EVIOCGRAB, 1) == 0 ? 0 : errno; }
    int fd;
};

// What a card's keys make under a layout, written out by hand from the
// layouts' charts. Guards against decoding with the wrong keymap (the US
// one for both sides, say) or a wrong keycode offset.
struct LayoutCase {
    const char* name;
    const char* layout;
    const char* variant;
    const char* card;
    const char* text;  // what a program on that layout receives
};

class ScanLayoutTest : public ScanTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ScanLayoutTest, ShowsTheKeysAndTheTextUnderTheLayout)
{
    const LayoutCase& row = GetParam();
    const int n = attach();
    ASSERT_TRUE(bench_.typeWhenGrabbed(n, row.card));
    ScanOptions options;
    options.layout = row.layout;
    if (*row.variant) options.variant = row.variant;
    options.count = 1;
    options.json = true;
    options.timeoutSeconds = 10;
    const Scanned scanned = scan(options);
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    // One JSON object per card, one per line.
    ASSERT_EQ(std::count(scanned.out.begin(), scanned.out.end(), '\n'), 1) << scanned.out;
    const auto card = nlohmann::json::parse(scanned.out);
    EXPECT_EQ(card.at("serial"), "SN1");
    EXPECT_EQ(card.at("keyboard"), bench_.keyboardNode(n));
    EXPECT_EQ(card.at("keys"), row.card);
    EXPECT_EQ(card.at("text"), row.text);
    EXPECT_EQ(card.at("layout").get<std::string>().substr(0, std::strlen(row.layout)), row.layout);
    EXPECT_EQ(card.at("differs"), std::string(row.card) != row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScanLayoutTest,
    ::testing::Values(LayoutCase{"us_digits", "us", "", kCard, kCard},
                      // AZERTY: the number row types symbols without Shift.
                      LayoutCase{"fr_digits", "fr", "", kCard, "\u00e0\u00e0&\u00e9\"'(-\u00e8_"},
                      // QWERTZ: digits as on US, Y and Z swapped.
                      LayoutCase{"de_digits", "de", "", kCard, kCard},
                      LayoutCase{"de_letters_with_shift", "de", "", "04AZ9Y", "04AY9Z"},
                      LayoutCase{"us_letters_with_shift", "us", "", "0AbC", "0AbC"},
                      LayoutCase{"fr_variant", "fr", "azerty", "12", "&\u00e9"}),
    testing_support::ByName());

TEST_F(ScanTest, TheLineForPeopleFlagsADifferenceAndSaysWhatToDo)
{
    const int n = attach();
    ASSERT_TRUE(bench_.typeWhenGrabbed(n, kCard));
    ScanOptions options;
    options.layout = "fr";
    options.count = 1;
    options.timeoutSeconds = 10;
    const Scanned scanned = scan(options);
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    EXPECT_THAT(scanned.out, HasSubstr("keys 0012345678 Enter"));
    EXPECT_THAT(scanned.out, HasSubstr("under fr (--layout)"));
    EXPECT_THAT(scanned.out, HasSubstr("DIFFERS"));
    EXPECT_THAT(scanned.out, HasSubstr("(us)"));
    EXPECT_THAT(scanned.err, HasSubstr("1 card(s) read"));
}

TEST_F(ScanTest, ReadsCardsUntilTheCount)
{
    const int n = attach();
    // One card waits for the grab, one comes while the scan waits; a
    // third would be left unread.
    ASSERT_TRUE(bench_.typeWhenGrabbed(n, "0011"));
    ScanOptions options;
    options.layout = "us";
    options.count = 2;
    options.json = true;
    options.timeoutSeconds = 10;
    std::thread second([&] {
        if (waitForGrab(n)) bench_.type(n, "0022"), bench_.type(n, "0033");
    });
    const Scanned scanned = scan(options);
    second.join();
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    std::istringstream lines(scanned.out);
    std::vector<std::string> keys;
    for (std::string line; std::getline(lines, line);) keys.push_back(nlohmann::json::parse(line).at("keys"));
    EXPECT_EQ(keys, (std::vector<std::string>{"0011", "0022"}));
}

// The keyboard interface of the chosen reader, not the first there is: a
// lookup that took any event device would read another reader's cards.
TEST_F(ScanTest, FindsTheKeyboardInterfaceOfTheChosenReader)
{
    const int first = attach(true, "SN1");
    const int without = attach(false, "SN2");
    const int third = attach(true, "SN3");
    const struct {
        size_t position;
        std::string node;
    } rows[] = {{0, bench_.keyboardNode(first)}, {1, ""}, {2, bench_.keyboardNode(third)}};
    ASSERT_TRUE(bench_.keyboardNode(without).empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        const auto found = hid_->keyboardInterface(readerAt(row.position).path);
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found->has_value() ? (*found)->node : "", row.node);
    }
}

TEST_F(ScanTest, AReaderWithoutAKeyboardInterfaceIsNoReaderToScan)
{
    attach(false);
    ScanOptions options;
    options.layout = "us";
    const Scanned scanned = scan(options);
    EXPECT_EQ(scanned.status, code(ExitStatus::NoReader));
    EXPECT_THAT(scanned.err, HasSubstr("no keyboard interface"));
}

TEST_F(ScanTest, AnUnknownLayoutIsBadInput)
{
    attach();
    for (const auto& [layout, variant] : {std::pair{"zz", ""}, std::pair{"fr", "nosuchvariant"}}) {
        ScanOptions options;
        options.layout = layout;
        if (*variant) options.variant = variant;
        const Scanned scanned = scan(options);
        EXPECT_EQ(scanned.status, code(ExitStatus::BadInput)) << layout;
        EXPECT_THAT(scanned.err, HasSubstr("unknown keyboard layout"));
    }
    // Nothing was taken.
    EXPECT_FALSE(bench_.keyboardGrabbed(0));
}

// Another program's grab: the scan says who to ask and leaves it alone;
// once that program closes the device (ended, or killed without letting
// go), the scan can take it.
TEST_F(ScanTest, AGrabHeldByAnotherProgramIsNoAccessAndStaysWithIt)
{
    const int n = attach();
    ScanOptions options;
    options.layout = "us";
    options.timeoutSeconds = 0;  // a scan that took it anyway ends at once
    {
        Grabber other(bench_.keyboardNode(n));
        ASSERT_EQ(other.grab(), 0);
        const Scanned scanned = scan(options);
        EXPECT_EQ(scanned.status, code(ExitStatus::NoAccess));
        EXPECT_THAT(scanned.err, HasSubstr("held exclusively by another program"));
        EXPECT_THAT(scanned.err, HasSubstr("fuser"));
        EXPECT_TRUE(bench_.keyboardGrabbed(n));
    }
    // The bench hears of the closing on its own thread.
    ASSERT_TRUE(waitForGrab(n, false)) << "closing the device did not let it go";
    const Scanned afterwards = scan(options);
    EXPECT_EQ(afterwards.status, 0) << afterwards.err;
}

// Ctrl-C and SIGTERM reach the scan through the stop pipe, as they reach
// apply --watch: the scan ends with success and another program can take
// the keyboard interface while this process still runs.
TEST_F(ScanTest, GivesTheGrabBackWhenStopped)
{
    const int n = attach();
    Background scanning(*this);
    ASSERT_TRUE(waitForGrab(n));
    const auto scanned = scanning.stop();
    ASSERT_TRUE(scanned) << "the scan did not end when stopped";
    EXPECT_EQ(scanned->status, 0) << scanned->err;
    Grabber other(bench_.keyboardNode(n));
    EXPECT_EQ(other.grab(), 0);
}

// The reader pulled out while the scan waits: it ends with "went away",
// not a hang, and holds nothing.
TEST_F(ScanTest, AReaderPulledOutEndsTheScan)
{
    const int n = attach();
    Background scanning(*this);
    ASSERT_TRUE(waitForGrab(n));
    bench_.unplug(n);
    const auto scanned = scanning.result();
    ASSERT_TRUE(scanned) << "the scan went on without its reader";
    EXPECT_EQ(scanned->status, code(ExitStatus::TransferFailed));
    EXPECT_THAT(scanned->err, HasSubstr("went away during the scan"));
}

TEST_F(ScanTest, ATimeoutWithoutACardEndsWithSuccess)
{
    attach();
    ScanOptions options;
    options.layout = "us";
    options.timeoutSeconds = 0;
    const Scanned scanned = scan(options);
    EXPECT_EQ(scanned.status, 0) << scanned.err;
    EXPECT_EQ(scanned.out, "");
    EXPECT_THAT(scanned.err, HasSubstr("0 card(s) read"));
}

// The layout in use when none is given: the system's files in their order,
// else US. Rows: files below a root, the layout chosen, its source.
TEST(ScanLayoutChoice, TakesTheSystemsLayoutElseUs)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* layout;
        const char* source;
    } rows[] = {
        {"debian", {{"etc/default/keyboard", "XKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\nXKBVARIANT=\"\"\n"}},
         "fr", "/etc/default/keyboard"},
        {"debian_with_variant", {{"etc/default/keyboard", "XKBLAYOUT=de\nXKBVARIANT=nodeadkeys\n"}},
         "de (nodeadkeys)", "/etc/default/keyboard"},
        {"localed_x11",
         {{"etc/X11/xorg.conf.d/00-keyboard.conf",
           "Section \"InputClass\"\n  Identifier \"system-keyboard\"\n  Option \"XkbLayout\" \"fr\"\nEndSection\n"}},
         "fr", "systemd-localed (/etc/X11/xorg.conf.d/00-keyboard.conf)"},
        {"localed_console", {{"etc/vconsole.conf", "KEYMAP=de\nXKBLAYOUT=de\n"}}, "de",
         "systemd-localed (/etc/vconsole.conf)"},
        {"debian_before_localed",
         {{"etc/default/keyboard", "XKBLAYOUT=\"fr\"\n"}, {"etc/vconsole.conf", "XKBLAYOUT=de\n"}}, "fr",
         "/etc/default/keyboard"},
        {"none", {}, "us", "the default"},
        {"empty_layout", {{"etc/default/keyboard", "XKBLAYOUT=\"\"\n"}}, "us", "the default"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("scan-layout-" + std::to_string(::getpid()) + row.name);
        for (const auto& [path, content] : row.files) {
            std::filesystem::create_directories((root / path).parent_path());
            std::ofstream(root / path) << content;
        }
        ScanOptions options;
        options.askDesktop = false;
        options.systemRoot = root.string();
        auto keymap = scanKeymap(options);
        std::filesystem::remove_all(root);
        ASSERT_TRUE(std::holds_alternative<Keymap>(keymap));
        EXPECT_EQ(std::get<Keymap>(keymap).name(), row.layout);
        EXPECT_EQ(std::get<Keymap>(keymap).source(), row.source);
    }
}

}  // namespace
}  // namespace corvanectl
