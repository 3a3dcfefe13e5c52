// sysfs read under a root a test sets, without umockdev: the backend's
// listing and keyboard lookup and doctor's USB devices all read the planted
// folder, not the machine's /sys. The fault was a path to /sys written into
// each of them, which only a preloaded umockdev could redirect.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hidraw_platform.h"
#include "report_descriptors.h"
#include "sysfs_files.h"
#include "sysfs_tree.h"

namespace {

namespace fs = std::filesystem;
using reader::sysfs::SysfsTree;

constexpr char kRootHub[] = "/devices/pci0000:00/0000:00:14.0/usb1";

class PlantedSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/sysfs-root-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        root_ = folder;
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& path, const std::string& content)
    {
        const fs::path file = root_ + path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    void link(const std::string& at, const std::string& target)
    {
        fs::create_directories(fs::path(root_ + at).parent_path());
        fs::create_directory_symlink(fs::relative(root_ + target, fs::path(root_ + at).parent_path()), root_ + at);
    }
    // A reader's USB device "usb" (below the root hub) with its feature
    // interface and hidraw node; with `event`, a keyboard interface beside it.
    void plantReader(const std::string& usb, int address, const std::string& serial, int minor,
                     const std::string& event = "")
    {
        const std::string device = std::string(kRootHub) + "/" + usb;
        const std::string port = fs::path(usb).filename();
        write(device + "/idVendor", "ffff\n");
        write(device + "/idProduct", "0035\n");
        write(device + "/bcdDevice", "0102\n");
        write(device + "/serial", serial + "\n");
        write(device + "/busnum", "1\n");
        write(device + "/devnum", std::to_string(address) + "\n");
        link("/bus/usb/devices/" + port, device);
        const std::string feature = device + "/" + port + ":1.0";
        write(feature + "/bInterfaceClass", "03\n");
        write(feature + "/uevent", "DEVTYPE=usb_interface\nDRIVER=usbhid\n");
        char hidName[32];
        std::snprintf(hidName, sizeof hidName, "0003:FFFF:0035.%04X", minor + 1);
        const std::string hid = feature + "/" + hidName;
        write(hid + "/uevent", "DRIVER=hid-generic\nHID_ID=0003:0000FFFF:00000035\n");
        const std::vector<uint8_t> descriptor = sim::readerReportDescriptor(33);
        write(hid + "/report_descriptor", std::string(descriptor.begin(), descriptor.end()));
        const std::string node = "hidraw" + std::to_string(minor);
        write(hid + "/hidraw/" + node + "/dev", "243:" + std::to_string(minor) + "\n");
        link("/class/hidraw/" + node, hid + "/hidraw/" + node);
        if (event.empty()) return;
        const std::string keyboard = device + "/" + port + ":1.1";
        write(keyboard + "/bInterfaceClass", "03\n");
        write(keyboard + "/uevent", "DEVTYPE=usb_interface\nDRIVER=usbhid\n");
        std::snprintf(hidName, sizeof hidName, "0003:FFFF:0035.%04X", minor + 0x40);
        const std::string input = keyboard + "/" + hidName + "/input/input" + std::to_string(minor + 7);
        // The digit keys and Enter, the lowest keys in the last word.
        write(input + "/capabilities/key", "e080ffdf01cfffff fffffffffffffffe\n");
        write(input + "/" + event + "/dev", "13:" + std::to_string(64 + minor) + "\n");
        link("/class/input/" + event, input + "/" + event);
    }

    std::string root_;
};

TEST_F(PlantedSysfs, TheBackendListsAndFindsKeyboardsUnderTheRoot)
{
    plantReader("1-3", 4, "SECOND", 1);
    plantReader("1-1/1-1.2", 3, "FIRST", 0, "event5");
    reader::platform::HidrawPlatform hid(root_);
    auto list = hid.listInterfaces({});
    ASSERT_TRUE(list.ok()) << list.error().describe();
    std::vector<reader::platform::InterfaceRecord> records;
    while (auto record = (*list)->next()) records.push_back(*record);
    // Behind its hub, 1-1.2 comes first in udev's order.
    ASSERT_EQ(records.size(), 2u);
    const std::string first = root_ + kRootHub + "/1-1/1-1.2/1-1.2:1.0/0003:FFFF:0035.0001/hidraw/hidraw0";
    EXPECT_EQ(records[0].path, first);
    EXPECT_EQ(records[0].node, "/dev/hidraw0");
    EXPECT_EQ(records[0].serial, "FIRST");
    EXPECT_EQ(records[0].usbPath, "1-1.2");
    EXPECT_EQ(records[0].release, 0x0102);
    EXPECT_EQ(records[0].featureReportLength, 33);
    EXPECT_EQ(records[1].serial, "SECOND");
    EXPECT_EQ(records[1].usbPath, "1-3");

    const auto keyboard = hid.keyboardInterface(records[0].path);
    ASSERT_TRUE(keyboard.ok());
    ASSERT_TRUE(keyboard->has_value());
    EXPECT_EQ((*keyboard)->node, "/dev/input/event5");
    EXPECT_EQ((*keyboard)->path, root_ + kRootHub + "/1-1/1-1.2/1-1.2:1.1/0003:FFFF:0035.0040/input/input7/event5");
    const auto none = hid.keyboardInterface(records[1].path);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}

// doctor's view: every USB device with the ids, by name, its interfaces'
// drivers and nodes with their device numbers.
TEST_F(PlantedSysfs, DoctorsTreeReadsTheUsbDevicesUnderTheRoot)
{
    plantReader("1-3", 4, "SECOND", 1);
    plantReader("1-1/1-1.2", 3, "FIRST", 0, "event5");
    const auto devices = SysfsTree(root_).usbDevicesWithIds(0xffff, 0x0035);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "1-1.2");
    EXPECT_EQ(devices[0].address, 3);
    EXPECT_EQ(devices[0].bus, 1);
    ASSERT_EQ(devices[0].hidInterfaces.size(), 2u);
    EXPECT_EQ(devices[0].hidInterfaces[0].name, "1-1.2:1.0");
    EXPECT_EQ(devices[0].hidInterfaces[0].driver, "usbhid");
    ASSERT_EQ(devices[0].hidInterfaces[0].hidraw.size(), 1u);
    EXPECT_EQ(devices[0].hidInterfaces[0].hidraw[0].node, "/dev/hidraw0");
    EXPECT_EQ(devices[0].hidInterfaces[0].hidraw[0].number, "243:0");
    ASSERT_EQ(devices[0].eventNodes().size(), 1u);
    EXPECT_EQ(devices[0].eventNodes()[0].node, "/dev/input/event5");
    EXPECT_EQ(devices[0].eventNodes()[0].number, "13:64");
    EXPECT_EQ(devices[1].name, "1-3");
    EXPECT_TRUE(devices[1].eventNodes().empty());
    EXPECT_TRUE(SysfsTree(root_ + "/none").usbDevicesWithIds(0xffff, 0x0035).empty());
}

// A file longer than one read comes whole, up to the bound asked for: a
// rules file of several kilobytes; a report descriptor is read up to 4096.
TEST_F(PlantedSysfs, ASmallFileIsReadWholeUpToItsBound)
{
    std::string text;
    for (int line = 0; text.size() < 10000; ++line) text += "# line " + std::to_string(line) + "\n";
    write("/long.rules", text);
    EXPECT_EQ(reader::sysfs::readSmallFile(root_ + "/long.rules"), text);
    EXPECT_EQ(reader::sysfs::readSmallFile(root_ + "/long.rules", 1000), text.substr(0, 1000));
    EXPECT_EQ(reader::sysfs::readSmallFile(root_ + "/absent"), std::nullopt);
}

}  // namespace
