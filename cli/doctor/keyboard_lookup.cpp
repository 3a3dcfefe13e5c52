/*
 * Joins the event nodes of the HID interfaces into one list, in interface order; it may be empty.
 */
#include "keyboard_lookup.h"

namespace corvanectl::doctor {

std::vector<DeviceNode> keyboardNodesInSysfs(const UsbDevice& device)
{
    std::vector<DeviceNode> events;
    for (const HidInterface& interface : device.hidInterfaces)
        events.insert(events.end(), interface.events.begin(), interface.events.end());
    return events;
}

}  // namespace corvanectl::doctor
