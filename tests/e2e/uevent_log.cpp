// Prints each uevent a libudev monitor of udev's events receives, one a
// line: "ACTION SUBSYSTEM DEVPATH", until SIGTERM or SIGINT. Writes
// "listening" to standard error once the monitor receives, so a script
// knows when to make events.
#include <libudev.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>

namespace {

volatile sig_atomic_t stopped = 0;

extern "C" void stop(int)
{
    stopped = 1;
}

}  // namespace

int main()
{
    struct sigaction action {};
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    udev* context = udev_new();
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (!monitor || udev_monitor_enable_receiving(monitor) < 0) {
        std::perror("uevent_log: no udev monitor");
        return 1;
    }
    std::fputs("listening\n", stderr);
    std::fflush(stderr);
    pollfd fd{udev_monitor_get_fd(monitor), POLLIN, 0};
    while (!stopped) {
        if (poll(&fd, 1, -1) <= 0) continue;
        udev_device* device = udev_monitor_receive_device(monitor);
        if (!device) continue;
        const char* subsystem = udev_device_get_subsystem(device);
        std::printf("%s %s %s\n", udev_device_get_action(device), subsystem ? subsystem : "-",
                    udev_device_get_devpath(device));
        std::fflush(stdout);
        udev_device_unref(device);
    }
    udev_monitor_unref(monitor);
    udev_unref(context);
    return 0;
}
