// corvanectl scan against virtual readers on the umockdev bench: the card a
// reader types, read under several layouts; the keyboard interface found
// for the chosen reader; and the grab, which the scan takes and always
// gives back. The test binary runs under umockdev-wrapper.
#include <fcntl.h>
#include <linux/input.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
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
#include "fake_platform.h"
#include "provision/reader_list.h"
#include "commands/scan.h"
#include "evdev_keyboard.h"
#include "provision/card_scan.h"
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
    reader::PlatformHandle hid_ = reader::systemPlatform();
};

// Scans the reader at a position under the options' layout; the machine's
// own layout settings are kept out.
Scanned ScanTest::scan(ScanOptions options, size_t position, int stopFd)
{
    options.askDesktop = false;
    options.systemRoot = "/nonexistent";
    Scanned scanned;
    auto keymap = scanKeymap(options);
    if (auto* fault = std::get_if<Failure>(&keymap)) {
        scanned.status = code(fault->problem);
        scanned.err = fault->message;
        return scanned;
    }
    std::istringstream in;
    std::ostringstream out, err;
    Streams io{in, out, err};
    io.stopFd = stopFd;
    scanned.status = scanCards(*hid_, readerAt(position), std::get<provision::Keymap>(keymap), options, io, nullptr);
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

// The end of a card as the reader and a keyboard can send it: Enter or the
// keypad's Enter, each ending one card however long it is held (the
// kernel repeats a held key); a card whose key events the kernel dropped
// (the scan fell behind: SYN_DROPPED) is no card and says so rather than
// showing the keys that were left.
TEST_F(ScanTest, EachWayACardEndsGivesWhatWasTyped)
{
    using sim::KeyEvent;
    const auto key = [](uint16_t code, int32_t value) {
        return std::vector<KeyEvent>{{EV_KEY, code, value}, {EV_SYN, SYN_REPORT, 0}};
    };
    const auto tap = [&](uint16_t code) {
        auto events = key(code, 1);
        for (const KeyEvent& event : key(code, 0)) events.push_back(event);
        return events;
    };
    const auto join = [](std::initializer_list<std::vector<KeyEvent>> parts) {
        std::vector<KeyEvent> events;
        for (const auto& part : parts) events.insert(events.end(), part.begin(), part.end());
        return events;
    };
    const auto scanCode = [](int32_t code) { return std::vector<KeyEvent>{{EV_MSC, MSC_SCAN, code}}; };
    const std::vector<KeyEvent> dropped{{EV_SYN, SYN_DROPPED, 0}};
    const struct {
        const char* name;
        std::vector<KeyEvent> events;
        std::vector<std::string> cards;  // the keys of each card read
        const char* said;                // on standard error, when anything
    } rows[] = {
        {"enter", join({tap(KEY_1), tap(KEY_2), tap(KEY_ENTER)}), {"12"}, ""},
        {"keypad enter", join({tap(KEY_1), tap(KEY_2), tap(KEY_KPENTER)}), {"12"}, ""},
        // A keyboard interface sends each key's scan code (EV_MSC) before it.
        {"scan codes", join({scanCode(0x7001e), tap(KEY_1), scanCode(0x70028), tap(KEY_ENTER)}), {"1"}, ""},
        {"enter held", join({tap(KEY_1), key(KEY_ENTER, 1), key(KEY_ENTER, 2), key(KEY_ENTER, 2), key(KEY_ENTER, 0),
                             tap(KEY_3), tap(KEY_ENTER)}),
         {"1", "3"}, ""},
        {"events dropped", join({tap(KEY_1), dropped, tap(KEY_2), tap(KEY_ENTER), tap(KEY_3), tap(KEY_ENTER)}),
         {"3"}, "a card was cut short"},
    };
    const int n = attach();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScanOptions options;
        options.layout = "us";
        options.count = unsigned(row.cards.size());
        options.json = true;
        options.timeoutSeconds = 10;
        std::thread typing([&] {
            if (waitForGrab(n)) bench_.sendKeys(n, row.events);
        });
        const Scanned scanned = scan(options);
        typing.join();
        ASSERT_EQ(scanned.status, 0) << scanned.err;
        std::istringstream lines(scanned.out);
        std::vector<std::string> cards;
        for (std::string line; std::getline(lines, line);) cards.push_back(nlohmann::json::parse(line).at("keys"));
        EXPECT_EQ(cards, row.cards);
        if (*row.said) EXPECT_THAT(scanned.err, HasSubstr(row.said));
        else EXPECT_EQ(scanned.err, "");
    }
}

// --timeout S lasts S seconds on the platform's clock, to the millisecond;
// without one the scan waits for a card however long it takes.
TEST(ScanDeadline, LastsTheTimeoutOnThePlatformsClock)
{
    const struct {
        std::optional<double> seconds;
        uint32_t after;  // ms since the scan started
        int wait;        // what poll() is given
    } rows[] = {
        {30, 0, 30000},  {30, 29999, 1},   {30, 30000, 0},     {30, 45000, 0},
        {2.5, 0, 2500},  {2.5, 2499, 1},   {0, 0, 0},          {0.0004, 0, 0},
        {0.0006, 0, 1},  {std::nullopt, 0, -1}, {std::nullopt, 4000000000u, -1}, {1e7, 0, INT32_MAX},
    };
    for (const auto& row : rows) {
        reader::platform::FakeHidPlatform hid;
        hid.sleep(5000);  // the clock does not start at the scan
        const provision::ScanDeadline deadline(hid.clock(), row.seconds);
        hid.sleep(row.after);
        EXPECT_EQ(deadline.waitMs(), row.wait) << row.seconds.value_or(-1) << " s, after " << row.after << " ms";
    }
}

// Drops, for the calling thread only, what lets root open any file
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that it meets file modes as
// a user does; for a user it changes nothing.
bool meetFileModes()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The fake machine's readers, whose keyboard interfaces are opened as the
// Linux backend opens them: nodes the test makes in a folder.
class FakeWithEventNodes final : public reader::platform::HidPlatform {
public:
    reader::platform::FakeHidPlatform fake;

    reader::Result<std::unique_ptr<reader::platform::InterfaceList>> listInterfaces(
        const reader::platform::InterfaceFilter& filter) override
    {
        return fake.listInterfaces(filter);
    }
    reader::Result<std::unique_ptr<reader::platform::Device>> open(const std::string& path) override
    {
        return fake.open(path);
    }
    reader::platform::Clock& clock() override { return fake.clock(); }
    int closedDeviceError() const override { return fake.closedDeviceError(); }
    reader::Result<std::optional<reader::platform::KeyboardInterface>> keyboardInterface(
        const std::string& path) override
    {
        return fake.keyboardInterface(path);
    }
    reader::Result<std::unique_ptr<reader::platform::KeyboardInput>> openKeyboard(
        const reader::platform::KeyboardInterface& keyboard) override
    {
        return reader::platform::openEventKeyboard(keyboard);
    }
};

// The keyboard interface is found but its node cannot be opened: without
// the permission the udev rule gives, status 3 and the rule to install;
// gone between the lookup and the open (the reader pulled out), status 5;
// a node that is no input device, status 3 with the reason.
TEST(ScanOpening, AKeyboardNodeThatCannotBeOpenedSaysWhy)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scan-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string locked = folder / "locked";
    std::ofstream(locked) << "";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const struct {
        const char* name;
        std::string node;
        int status;
        const char* said;
    } rows[] = {
        {"no permission", locked, code(ExitStatus::NoAccess),
         "cannot be opened for reading (Permission denied). The packaged udev rule leaves it closed"},
        {"gone", (folder / "event9").string(), code(ExitStatus::TransferFailed), "went away before the scan"},
        {"no input device", folder.string(), code(ExitStatus::NoAccess), "cannot be taken exclusively"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWithEventNodes hid;
        reader::platform::FakeInterface interface;
        interface.keyboardNode = row.node;
        hid.fake.interfaces.push_back(interface);
        reader::ReaderInfo reader;
        reader.path = interface.path;
        reader.node = "/dev/hidraw0";
        ScanOptions options;
        options.layout = "us";
        options.timeoutSeconds = 0;
        options.askDesktop = false;
        auto keymap = scanKeymap(options);
        ASSERT_TRUE(std::holds_alternative<provision::Keymap>(keymap));
        std::istringstream in;
        std::ostringstream out, err;
        Streams io{in, out, err};
        int status = -1;
        std::thread scanning([&] {
            if (meetFileModes()) status = scanCards(hid, reader, std::get<provision::Keymap>(keymap), options, io, nullptr);
        });
        scanning.join();
        EXPECT_EQ(status, row.status) << err.str();
        EXPECT_THAT(err.str(), HasSubstr(row.said));
        EXPECT_THAT(err.str(), HasSubstr(row.node));
    }
    std::filesystem::remove_all(folder);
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
        // The file is read as the shell reads it.
        {"debian_single_quotes", {{"etc/default/keyboard", "XKBLAYOUT='fr'\nXKBVARIANT='azerty'\n"}}, "fr (azerty)",
         "/etc/default/keyboard"},
        {"debian_comments", {{"etc/default/keyboard", "# XKBLAYOUT=\"us\"\nXKBLAYOUT=de # German\nXKBVARIANT=\"\"  # none\n"}},
         "de", "/etc/default/keyboard"},
        {"debian_last_assignment", {{"etc/default/keyboard", "XKBLAYOUT=\"de\"\nXKBLAYOUT=\"fr\"\n"}}, "fr",
         "/etc/default/keyboard"},
        {"debian_empty_then_localed",
         {{"etc/default/keyboard", "XKBLAYOUT=\"\"\n"},
          {"etc/X11/xorg.conf.d/00-keyboard.conf", "Section \"InputClass\"\n  Option \"XkbLayout\" \"fr\"\nEndSection\n"}},
         "fr", "systemd-localed (/etc/X11/xorg.conf.d/00-keyboard.conf)"},
        {"localed_x11_variant",
         {{"etc/X11/xorg.conf.d/00-keyboard.conf",
           "Section \"InputClass\"\n#  Option \"XkbLayout\" \"us\"\n  Option \"XkbLayout\" \"de\"\n"
           "  Option \"XkbModel\" \"pc105\"\n  Option \"XkbVariant\" \"nodeadkeys\"\nEndSection\n"}},
         "de (nodeadkeys)", "systemd-localed (/etc/X11/xorg.conf.d/00-keyboard.conf)"},
        {"localed_x11_before_console",
         {{"etc/X11/xorg.conf.d/00-keyboard.conf", "  Option \"XkbLayout\" \"fr\"\n"},
          {"etc/vconsole.conf", "XKBLAYOUT=de\n"}},
         "fr", "systemd-localed (/etc/X11/xorg.conf.d/00-keyboard.conf)"},
        {"localed_x11_empty_then_console",
         {{"etc/X11/xorg.conf.d/00-keyboard.conf", "  Option \"XkbLayout\" \"\"\n"},
          {"etc/vconsole.conf", "KEYMAP=de-latin1-nodeadkeys\nXKBLAYOUT=de\nXKBVARIANT=nodeadkeys\n"}},
         "de (nodeadkeys)", "systemd-localed (/etc/vconsole.conf)"},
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
        ASSERT_TRUE(std::holds_alternative<provision::Keymap>(keymap));
        EXPECT_EQ(std::get<provision::Keymap>(keymap).name(), row.layout);
        EXPECT_EQ(std::get<provision::Keymap>(keymap).source(), row.source);
    }
}

// A layout the system's files name but XKB does not know is bad input that
// names the file, not a silent fall back to US.
TEST(ScanLayoutChoice, ALayoutTheSystemNamesButXkbDoesNotKnowIsBadInput)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("scan-layout-unknown-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "etc/default");
    std::ofstream(root / "etc/default/keyboard") << "XKBLAYOUT=\"zz\"\n";
    ScanOptions options;
    options.askDesktop = false;
    options.systemRoot = root.string();
    const auto keymap = scanKeymap(options);
    std::filesystem::remove_all(root);
    ASSERT_TRUE(std::holds_alternative<Failure>(keymap));
    EXPECT_EQ(std::get<Failure>(keymap).problem, Problem::BadInput);
    EXPECT_EQ(std::get<Failure>(keymap).message,
              "/etc/default/keyboard names the layout 'zz', which XKB does not know; give one with --layout");
}

}  // namespace
}  // namespace corvanectl
