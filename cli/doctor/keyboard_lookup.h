// Where a reader types from: the event nodes of the input devices below its
// USB device, as sysfs lays them out. The lookup the checks use unless a
// test gives its own.
#pragma once

#include <vector>

#include "usb_tree.h"

namespace corvanectl::doctor {

std::vector<DeviceNode> keyboardNodesInSysfs(const UsbDevice& device);

}  // namespace corvanectl::doctor
