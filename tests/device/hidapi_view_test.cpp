// The umockdev bench as hidapi's hidraw backend sees it. hidapi filters by
// vendor and product through each node's `device/uevent` and then walks
// udev's parents by subsystem and device type to the USB interface and
// device: a bench whose tree is not laid out as the kernel's shows it no
// reader at all, or readers without their serial, release or interface.
#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report_descriptors.h"
#include "umockdev_bench.h"
#include "virtual_reader.h"

namespace {

constexpr uint16_t kReaderVendor = 0xFFFF;
constexpr uint16_t kReaderProduct = 0x0035;

// What hidapi reports of one interface, in a form gtest prints.
struct Seen {
    std::string path;
    std::wstring serial;
    uint16_t release = 0;
    int interfaceNumber = -1;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    hid_bus_type bus = HID_API_BUS_UNKNOWN;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << seen.path << " serial '" << std::string(seen.serial.begin(), seen.serial.end())
         << "' release " << std::hex << seen.release << " interface " << std::dec
         << seen.interfaceNumber << " usage " << std::hex << seen.usagePage << ":" << seen.usage
         << " bus " << std::dec << int(seen.bus);
}

std::vector<Seen> readersHidapiFinds()
{
    std::vector<Seen> seen;
    hid_device_info* all = hid_enumerate(kReaderVendor, kReaderProduct);
    for (const hid_device_info* info = all; info; info = info->next)
        seen.push_back({info->path, info->serial_number ? info->serial_number : L"?",
                        info->release_number, info->interface_number, info->usage_page,
                        info->usage, info->bus_type});
    hid_free_enumeration(all);
    return seen;
}

class HidapiView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.usable()) << "run under umockdev-wrapper";
        ASSERT_EQ(hid_init(), 0);
    }
    void TearDown() override { hid_exit(); }

    sim::ReaderBench bench;
    sim::VirtualReader first, second, otherVendor;
};

// The vendor-defined collection of the reader's report descriptor.
Seen reader(const std::string& path, const std::wstring& serial, uint16_t release)
{
    return {path, serial, release, 0, 0xFF00, 0x01, HID_API_BUS_USB};
}

TEST_F(HidapiView, FiltersByVendorAndProductAndReadsWhatTheKernelShows)
{
    bench.add({.vendorId = 0x046D, .productId = 0xC31C,
               .reportDescriptor = sim::keyboardReportDescriptor()});
    bench.add({.serial = "SN-1", .reader = &first});
    bench.add({.vendorId = 0x1234, .reader = &otherVendor});
    bench.add({.releaseNumber = 0x0213, .reader = &second});

    EXPECT_EQ(readersHidapiFinds(), (std::vector<Seen>{reader("/dev/hidraw1", L"SN-1", 0x0100),
                                                       reader("/dev/hidraw3", L"", 0x0213)}));
}

TEST_F(HidapiView, OpensTheReaderItFound)
{
    bench.add({.reader = &first});
    hid_device* device = hid_open(kReaderVendor, kReaderProduct, nullptr);
    ASSERT_NE(device, nullptr);
    hid_close(device);
}

}  // namespace
