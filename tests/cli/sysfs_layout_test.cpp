// What the search reads from sysfs layouts the bench does not make by
// itself: a reader behind hubs, a USB device with input devices besides
// its keyboard, and a node name that comes back for another reader. The
// devices are written into the bench's mocked /sys and /dev by hand, as
// the kernel lays them out.
#include <filesystem>
#include <fstream>

#include "corvanectl_fixture.h"
#include "provision/steps.h"
#include "report_descriptors.h"

namespace corvanectl::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr char kRootHub[] = "/sys/devices/pci0000:00/0000:00:14.0/usb1";

class SysfsLayoutTest : public CorvanectlTest {
protected:
    void write(const std::string& path, const std::string& content)
    {
        const fs::path file = bench_.root() + path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    // A class device's link, as the kernel makes it: /sys/class/<name>.
    void link(const std::string& classPath, const std::string& devicePath)
    {
        const fs::path at = bench_.root() + classPath;
        fs::create_directories(at.parent_path());
        fs::create_directory_symlink(fs::relative(bench_.root() + devicePath, at.parent_path()), at);
    }
    // A reader on the USB device at `usb` (below the root hub, "1-3/1-3.4")
    // with a hidraw node of this name and a HID device of this number.
    // Returns the hidraw device's sysfs path.
    std::string handMadeReader(const std::string& usb, const std::string& node, int hidNumber,
                               const std::string& serial)
    {
        const std::string device = std::string(kRootHub) + "/" + usb;
        write(device + "/idVendor", "ffff\n");
        write(device + "/idProduct", "0035\n");
        write(device + "/bcdDevice", "0100\n");
        write(device + "/serial", serial + "\n");
        char name[32];
        std::snprintf(name, sizeof name, "0003:FFFF:0035.%04X", hidNumber);
        const std::string port = fs::path(usb).filename();
        const std::string hid = device + "/" + port + ":1.0/" + name;
        write(hid + "/uevent", "DRIVER=hid-generic\nHID_ID=0003:0000FFFF:00000035\nHID_UNIQ=" + serial + "\n");
        const std::vector<uint8_t> descriptor = sim::readerReportDescriptor(33);
        write(hid + "/report_descriptor", std::string(descriptor.begin(), descriptor.end()));
        const std::string hidraw = hid + "/hidraw/" + node;
        write(hidraw + "/uevent", "DEVNAME=" + node + "\n");
        link("/sys/class/hidraw/" + node, hidraw);
        write("/dev/" + node, "");
        return hidraw;
    }
};

// The port path of the reader's own USB device, as lsusb -t and the
// kernel's names give it: behind two hubs "1-3.4.2".
TEST_F(SysfsLayoutTest, ListGivesTheUsbPortPathBehindHubs)
{
    attachMany(2);
    handMadeReader("1-3/1-3.4/1-3.4.2", "hidraw9", 0x90, "NESTED");
    const Ran run = corvanectl({"--json", "list"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json readers = run.json();
    const std::pair<std::string, std::string> expected[] = {
        {"SN1", "1-1"}, {"SN2", "1-2"}, {"NESTED", "1-3.4.2"}};
    ASSERT_EQ(readers.size(), std::size(expected)) << run.out;
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(readers[i]["serial"], expected[i].first);
        EXPECT_EQ(readers[i]["usb_path"], expected[i].second);
    }
    EXPECT_THAT(corvanectl({"list"}).out, HasSubstr("serial NESTED  release 1.00  usb 1-3.4.2"));
}

// A reader whose USB device has other input devices, listed before its
// keyboard: a pointer (no key events) and a consumer control, whose volume
// keys are key events too. The keyboard interface is the one that types
// the keys of a card number, the digits and Enter.
TEST_F(SysfsLayoutTest, TheKeyboardInterfaceIsTheInputDeviceThatTypesCardNumbers)
{
    attach({}, "SN1");
    const std::string keyboard = bench_.keyboardNode(numbers_.back());
    ASSERT_FALSE(keyboard.empty());
    const std::string hidDevice = std::string(kRootHub) + "/1-1/1-1:1.0/0003:FFFF:0035.0001";
    const struct {
        int number;
        const char* events;
        const char* keys;
    } others[] = {
        {10, "15", "0"},                  // EV_SYN, EV_REL, EV_MSC: a pointer
        {11, "13", "e000000000000 0"},   // EV_SYN, EV_KEY, EV_MSC: mute, volume down and up
    };
    for (const auto& other : others) {
        const std::string input = hidDevice + "/input/input" + std::to_string(other.number);
        const std::string event = "event" + std::to_string(other.number + 80);
        write(input + "/capabilities/ev", std::string(other.events) + "\n");
        write(input + "/capabilities/key", std::string(other.keys) + "\n");
        write(input + "/" + event + "/uevent", "DEVNAME=input/" + event + "\n");
        link("/sys/class/input/" + event, input + "/" + event);
    }

    const reader::PlatformHandle hid = reader::systemPlatform();
    const auto listed = attachedReaders(*hid, nullptr);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 1u);
    const auto found = hid->keyboardInterface(listed.value()[0].path);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->node, keyboard);
}

// A reader listed, then unplugged, and another plugged in whose node gets
// the same name: the listed reader went away; its node name now belongs to
// the other, which is not opened in its place.
TEST_F(SysfsLayoutTest, AReaderGoneIsGoneThoughItsNodeNameCameBackForAnother)
{
    attach({}, "FIRST");
    const reader::PlatformHandle hid = reader::systemPlatform();
    const auto listed = attachedReaders(*hid, nullptr);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 1u);
    const ReaderInfo first = listed.value()[0];
    ASSERT_EQ(first.node, "/dev/hidraw0");
    bench_.unplug(numbers_[0]);
    const std::string other = handMadeReader("1-5", "hidraw0", 0x50, "OTHER");
    ASSERT_NE(other, first.path);

    const ReaderOutcome outcome = runOn(*hid, first, ReaderJob{}, nullptr);
    EXPECT_EQ(outcome.failure.problem, Problem::TransferFailed);
    EXPECT_EQ(outcome.failure.message, "/dev/hidraw0: the reader went away while opening it");
    // The other reader is the one listed now.
    const auto now = attachedReaders(*hid, nullptr);
    ASSERT_TRUE(now.ok());
    ASSERT_EQ(now.value().size(), 1u);
    EXPECT_EQ(now.value()[0].serial, "OTHER");
}

}  // namespace
}  // namespace corvanectl::testing
