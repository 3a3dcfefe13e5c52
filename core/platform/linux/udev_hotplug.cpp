/*
 * Opens a udev monitor narrowed to hidraw devices and hands it out as a watch. The watch offers
 * the monitor's descriptor for waiting, and each receive() takes at most one device off the
 * monitor, giving an added or removed event, or nothing.
 */
#include "udev_hotplug.h"

#include <cerrno>
#include <string_view>

#include "udev_handles.h"

namespace reader::platform {
namespace {

class UdevWatch final : public HotplugWatch {
public:
    UdevWatch(UdevContext context, UdevMonitor monitor)
        : context_(std::move(context)), monitor_(std::move(monitor))
    {
    }

    int pollDescriptor() const override { return udev_monitor_get_fd(monitor_.get()); }

    Result<std::optional<HotplugEvent>> receive() override
    {
        // Also after an overrun of the monitor's socket: receiving takes the
        // error off it (and returns nothing).
        UdevDevice device(udev_monitor_receive_device(monitor_.get()));
        if (!device) return std::optional<HotplugEvent>();
        const char* action = udev_device_get_action(device.get());
        // A string_view must not be built from a null pointer, so a device without an action is
        // given a text that matches neither action.
        const std::string_view what = action ? action : "";
        HotplugEvent event{HotplugEvent::Kind::Added, udev_device_get_syspath(device.get()), {}};
        if (what == "remove")
            event.kind = HotplugEvent::Kind::Removed;
        else if (what != "add")
            return std::optional<HotplugEvent>();
        if (const char* node = udev_device_get_devnode(device.get())) event.node = node;
        return std::optional<HotplugEvent>(std::move(event));
    }

private:
    // Members are destroyed in reverse order, so the monitor is released before the context it was
    // made from.
    UdevContext context_;
    UdevMonitor monitor_;
};

}  // namespace

Result<std::unique_ptr<HotplugWatch>> watchHidraw()
{
    UdevContext context(udev_new());
    UdevMonitor monitor(context ? udev_monitor_new_from_netlink(context.get(), "udev") : nullptr);
    if (!monitor) return Error{Failure::OpenFailed, errno ? errno : ENOMEM, "no udev monitor"};
    // Set before receiving starts, so that devices of other subsystems are not queued first.
    udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr);
    udev_monitor_enable_receiving(monitor.get());
    return std::unique_ptr<HotplugWatch>(
        std::make_unique<UdevWatch>(std::move(context), std::move(monitor)));
}

}  // namespace reader::platform
