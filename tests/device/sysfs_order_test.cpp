// The hidraw backend lists interfaces in udev's order of devices, so the
// first reader found is the one udev would list first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sysfs_tree.h"

namespace {

using reader::sysfs::beforeInSysfsOrder;

TEST(SysfsOrder, ComponentByComponentAsUdevListsDevices)
{
    const std::string usb = "/sys/devices/pci0000:00/0000:00:14.0/usb1/";
    struct Pair {
        std::string earlier, later;
    } pairs[] = {
        // A port before a port behind its hub, though '.' sorts before '/'.
        {usb + "1-1/1-1:1.0/0003:FFFF:0035.0001/hidraw/hidraw0",
         usb + "1-1.2/1-1.2:1.0/0003:FFFF:0035.0002/hidraw/hidraw1"},
        // Names compared as text: 1-10 before 1-2.
        {usb + "1-10/1-10:1.0/0003:FFFF:0035.000A/hidraw/hidraw9",
         usb + "1-2/1-2:1.0/0003:FFFF:0035.0002/hidraw/hidraw1"},
        {usb + "1-1/1-1:1.0/0003:046D:C31C.0001/hidraw/hidraw0",
         usb + "1-1/1-1:1.1/0003:FFFF:0035.0002/hidraw/hidraw1"},
        {"/sys/devices/a", "/sys/devices/a/b"},
    };
    for (const Pair& pair : pairs) {
        EXPECT_TRUE(beforeInSysfsOrder(pair.earlier, pair.later)) << pair.earlier;
        EXPECT_FALSE(beforeInSysfsOrder(pair.later, pair.earlier)) << pair.later;
        EXPECT_FALSE(beforeInSysfsOrder(pair.earlier, pair.earlier));
    }
}

}  // namespace
