#include "umockdev_bench.h"

#include "key_strokes.h"
#include "preload_file_table_guard.h"
#include "usb_hid_sysfs.h"

#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>

namespace sim {

struct ReaderBench::Attached {
    ReaderBench* bench = nullptr;
    int number = 0;
    UsbHidPaths paths;  // below /sys: the USB device, its interface, HID device and hidraw node
    std::string devnode;
    std::vector<uint8_t> descriptor;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    VirtualReader* reader = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::optional<size_t> unplugAfterRequests;
    mutable std::mutex mutex;  // guards the four below; ioctls are answered on umockdev's thread
    bool unplugged = false;    // its removal has begun
    bool removed = false;      // and its devices are gone from the test bed
    size_t longestTransfer = 0;
    size_t requestsArrived = 0;

    // The keyboard interface, when it has one: its event node and the
    // handler of its ioctls and reads.
    std::string eventNode;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* keyboardHandler = nullptr;
    UMockdevIoctlClient* grabbedBy = nullptr;  // under mutex; a reference held
    std::deque<TappedCard> cardsOnGrab;        // under mutex
    Pace pace = Pace::Steady;                  // under mutex
};

namespace {

// umockdev sends a device's "remove" uevent itself from 0.18.4 on.
#ifdef UMOCKDEV_ANNOUNCES_REMOVAL
constexpr bool kUmockdevAnnouncesRemoval = true;
#else
constexpr bool kUmockdevAnnouncesRemoval = false;
#endif

bool addRecords(UMockdevTestbed* testbed, const std::string& records)
{
    GError* error = nullptr;
    if (umockdev_testbed_add_from_string(testbed, records.c_str(), &error)) return true;
    std::fprintf(stderr, "bench: %s\n", error ? error->message : "cannot add device");
    if (error) g_error_free(error);
    return false;
}

// The threads of this process, by id.
std::set<pid_t> threadsOfThisProcess()
{
    std::set<pid_t> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
        threads.insert(pid_t(std::stol(entry.path().filename().string())));
    return threads;
}

// Writes the reply of one ioctl through umockdev's copy of the caller's buffer.
bool answer(UMockdevIoctlClient* client, const void* bytes, size_t size, long result)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
    if (!data) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return true;
    }
    std::memcpy(data->data, bytes, size);
    umockdev_ioctl_data_unref(data);
    umockdev_ioctl_client_complete(client, result, 0);
    return true;
}

gboolean handleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
{
    auto* node = static_cast<ReaderBench::Attached*>(user);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (_IOC_TYPE(request) != 'H') return FALSE;
    const size_t size = _IOC_SIZE(request);
    {
        std::lock_guard lock(node->mutex);
        if (node->unplugged) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
    }

    switch (_IOC_NR(request)) {
    case _IOC_NR(HIDIOCGRDESCSIZE): {
        const int descriptorSize = int(node->descriptor.size());
        return answer(client, &descriptorSize, sizeof descriptorSize, 0);
    }
    case _IOC_NR(HIDIOCGRDESC): {
        hidraw_report_descriptor descriptor{};
        descriptor.size = uint32_t(node->descriptor.size());
        std::memcpy(descriptor.value, node->descriptor.data(), node->descriptor.size());
        return answer(client, &descriptor, sizeof descriptor, 0);
    }
    case _IOC_NR(HIDIOCGRAWINFO): {
        hidraw_devinfo info{};
        info.bustype = 3;  // BUS_USB
        info.vendor = int16_t(node->vendorId);
        info.product = int16_t(node->productId);
        return answer(client, &info, sizeof info, 0);
    }
    case 0x06:    // HIDIOCSFEATURE(len)
    case 0x07: {  // HIDIOCGFEATURE(len)
        bool pullOut = false;
        {
            std::lock_guard lock(node->mutex);
            node->longestTransfer = std::max(node->longestTransfer, size);
            if (_IOC_NR(request) == 0x06)
                pullOut = node->requestsArrived++ == node->unplugAfterRequests;
        }
        if (pullOut) {
            node->bench->unplug(node->number);
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        if (!node->reader || size == 0) {
            umockdev_ioctl_client_complete(client, -1, EPIPE);
            return TRUE;
        }
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
        if (!data) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        // As the kernel does, the result is the number of bytes moved; a
        // short read leaves the rest of the caller's buffer as it was.
        const std::span<uint8_t> report(data->data, size);
        const VirtualReader::Transfer transfer = _IOC_NR(request) == 0x06
                                                     ? node->reader->writeReport(report)
                                                     : node->reader->readReport(report);
        umockdev_ioctl_data_unref(data);
        umockdev_ioctl_client_complete(client, transfer.error ? -1 : long(transfer.moved),
                                       transfer.error);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Writes evdev events where the program reading the event node finds
// them: umockdev's node is a pseudo-terminal whose other end the bench holds.
// They are written at once, each stamped with its time after now on the
// clock evdev stamps events with (CLOCK_REALTIME), so a card's rhythm is
// exact in the events however busy the machine is.
bool writeEvents(UMockdevTestbed* testbed, const std::string& node, const std::vector<KeyEvent>& keys)
{
    const int fd = umockdev_testbed_get_dev_fd(testbed, node.c_str());
    if (fd < 0) return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t nowUs = int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    std::vector<input_event> events;
    for (const KeyEvent& key : keys) {
        input_event event{};
        const int64_t atUs = nowUs + int64_t(key.atMs) * 1000;
        event.input_event_sec = decltype(event.input_event_sec)(atUs / 1000000);
        event.input_event_usec = decltype(event.input_event_usec)(atUs % 1000000);
        event.type = key.type;
        event.code = key.code;
        event.value = key.value;
        events.push_back(event);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(events.data());
    size_t left = events.size() * sizeof(input_event);
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        left -= size_t(written);
    }
    return true;
}

// Whether an open file holds the grab, under the node's mutex. Closing the
// file that holds it lets it go, as evdev does; umockdev tells of the
// closing only through the client's connection (its client-vanished signal
// is never sent), so a grab held by a closed file is let go here.
bool grabHeld(ReaderBench::Attached& node)
{
    if (node.grabbedBy && !umockdev_ioctl_client_get_connected(node.grabbedBy)) {
        g_object_unref(node.grabbedBy);
        node.grabbedBy = nullptr;
    }
    return node.grabbedBy != nullptr;
}

// What the reader types for a card tapped now: a card by UID in the format
// it holds at this moment (nothing when its mode does not read the card).
std::optional<std::string> typedNow(const ReaderBench::Attached& node, const TappedCard& card)
{
    if (!card.uid) return card.text;
    return node.reader ? typedFor(*card.uid, node.reader->settings()) : std::nullopt;
}

// The event node's ioctls as evdev answers them, for the one a reader's
// keyboard needs: EVIOCGRAB, which one open file holds at a time.
gboolean handleKeyboardIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
{
    auto* node = static_cast<ReaderBench::Attached*>(user);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (_IOC_TYPE(request) != 'E') return FALSE;
    {
        std::lock_guard lock(node->mutex);
        if (node->unplugged) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        if (request != EVIOCGRAB) return FALSE;
        // EVIOCGRAB takes its argument by value: take (non-zero) or release.
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        const bool take = *reinterpret_cast<const unsigned long*>(arg->data) != 0;
        if (take ? grabHeld(*node) : node->grabbedBy != client) {
            umockdev_ioctl_client_complete(client, -1, take ? EBUSY : EINVAL);
            return TRUE;
        }
        if (take) {
            node->grabbedBy = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
        } else {
            g_object_unref(node->grabbedBy);
            node->grabbedBy = nullptr;
        }
        // The card is there before anyone can see the grab taken, so a
        // card typed after it comes after it.
        if (take && !node->cardsOnGrab.empty()) {
            const TappedCard card = node->cardsOnGrab.front();
            node->cardsOnGrab.pop_front();
            if (const auto text = typedNow(*node, card)) writeEvents(node->testbed, node->eventNode, *keyStrokesFor(*text, node->pace));
        }
    }
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

// Reads come from the node itself, until the device is pulled out: then,
// as evdev's, they fail with ENODEV.
gboolean handleKeyboardRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
{
    auto* node = static_cast<ReaderBench::Attached*>(user);
    std::lock_guard lock(node->mutex);
    if (!node->unplugged) return FALSE;
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return TRUE;
}

}  // namespace

ReaderBench::ReaderBench()
{
    // umockdev's own check looks at who provides open(), which on some
    // builds misses the preload; the wrapper's variable is what counts.
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        std::fprintf(stderr, "the umockdev bench needs umockdev-wrapper\n");
        return;
    }
    if (!preloadFileTableGuarded()) {
        std::fprintf(stderr, "the umockdev bench: umockdev's preload is not loaded\n");
        return;
    }
    // umockdev's thread answers the nodes; the guard leaves it alone.
    const std::set<pid_t> before = threadsOfThisProcess();
    testbed_ = umockdev_testbed_new();
    for (const pid_t thread : threadsOfThisProcess())
        if (!before.contains(thread)) {
            leavePreloadFileTableTo(thread);
            testbedThreads_.push_back(thread);
        }
    if (!addRecords(testbed_, hostControllerRecords())) {
        g_object_unref(testbed_);
        testbed_ = nullptr;
    }
}

ReaderBench::Attached* ReaderBench::find(int number) const
{
    std::lock_guard lock(attachedMutex_);
    if (number < 0 || size_t(number) >= attached_.size()) return nullptr;
    return attached_[size_t(number)].get();
}

ReaderBench::~ReaderBench()
{
    for (auto& node : attached_) {
        if (testbed_) umockdev_testbed_detach_ioctl(testbed_, node->devnode.c_str(), nullptr);
        if (node->handler) g_object_unref(node->handler);
        if (node->grabbedBy) g_object_unref(node->grabbedBy);
        if (!node->keyboardHandler) continue;
        if (testbed_) umockdev_testbed_detach_ioctl(testbed_, node->eventNode.c_str(), nullptr);
        g_object_unref(node->keyboardHandler);
    }
    if (testbed_) g_object_unref(testbed_);
    for (const pid_t thread : testbedThreads_) guardPreloadFileTableFrom(thread);
}

int ReaderBench::add(const DeviceSpec& interface)
{
    if (!testbed_) return -1;
    auto node = std::make_unique<Attached>();
    node->bench = this;
    node->number = int(attached_.size());
    node->unplugAfterRequests = interface.unplugAfterRequests;
    node->descriptor = interface.reportDescriptor.empty()
                           ? readerReportDescriptor(interface.featureLength)
                           : interface.reportDescriptor;
    if (interface.reader) interface.reader->setFault(interface.fault);
    node->vendorId = interface.vendorId;
    node->productId = interface.productId;
    node->reader = interface.reader;
    node->devnode = "/dev/hidraw" + std::to_string(node->number);

    const UsbHidDevice device{.index = node->number,
                              .vendorId = interface.vendorId,
                              .productId = interface.productId,
                              .releaseNumber = interface.releaseNumber,
                              .serial = interface.serial,
                              .reportDescriptor = node->descriptor,
                              .keyboard = interface.keyboard};
    node->paths = usbHidPaths(device);

    // The ioctl handler is attached before the node appears, so an opener
    // never meets a node nobody answers.
    node->handler = umockdev_ioctl_base_new();
    g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(handleIoctl), node.get());
    umockdev_testbed_attach_ioctl(testbed_, node->devnode.c_str(), node->handler, nullptr);

    if (!addRecords(testbed_, usbHidRecords(device))) {
        umockdev_testbed_detach_ioctl(testbed_, node->devnode.c_str(), nullptr);
        g_object_unref(node->handler);
        return -1;
    }
    if (device.keyboard) {
        node->eventNode = eventNode(device);
        node->testbed = testbed_;
        node->keyboardHandler = umockdev_ioctl_base_new();
        g_signal_connect(node->keyboardHandler, "handle-ioctl", G_CALLBACK(handleKeyboardIoctl), node.get());
        g_signal_connect(node->keyboardHandler, "handle-read", G_CALLBACK(handleKeyboardRead), node.get());
        umockdev_testbed_attach_ioctl(testbed_, node->eventNode.c_str(), node->keyboardHandler, nullptr);
        if (!addRecords(testbed_, keyboardRecords(device))) return -1;
    }
    const int n = node->number;
    std::lock_guard lock(attachedMutex_);
    attached_.push_back(std::move(node));
    return n;
}

void ReaderBench::unplug(int number)
{
    Attached* found = find(number);
    if (!testbed_ || !found) return;
    Attached& node = *found;
    {
        std::lock_guard lock(node.mutex);
        if (node.unplugged) return;
        node.unplugged = true;
    }
    // The kernel takes the whole USB device away, children first.
    for (const std::string* path : {&node.paths.event, &node.paths.input, &node.paths.keyboardHid,
                                    &node.paths.keyboardInterface, &node.paths.hidraw,
                                    &node.paths.hidDevice, &node.paths.usbInterface,
                                    &node.paths.usbDevice})
        if (!path->empty()) umockdev_testbed_remove_device(testbed_, ("/sys" + *path).c_str());
    // A program waiting on the event node wakes to a read that fails, as
    // it does on evdev.
    if (!node.eventNode.empty()) writeEvents(testbed_, node.eventNode, {KeyEvent{}});
    // Only now is it no longer present: a test that waits for that before
    // adding the next reader never changes the test bed while umockdev's
    // thread removes this one (umockdev's test bed is not made for two
    // threads at once).
    std::lock_guard lock(node.mutex);
    node.removed = true;
}

std::string ReaderBench::keyboardNode(int number) const
{
    if (number < 0 || size_t(number) >= attached_.size()) return {};
    return attached_[size_t(number)]->eventNode;
}

bool ReaderBench::type(int number, const std::string& card)
{
    if (!testbed_ || number < 0 || size_t(number) >= attached_.size()) return false;
    Attached& node = *attached_[size_t(number)];
    Pace pace = Pace::Steady;
    {
        std::lock_guard lock(node.mutex);
        if (node.unplugged) return false;
        pace = node.pace;
    }
    const auto events = keyStrokesFor(card, pace);
    if (node.eventNode.empty() || !events) return false;
    return writeEvents(testbed_, node.eventNode, *events);
}

void ReaderBench::setPace(int number, Pace pace)
{
    if (number < 0 || size_t(number) >= attached_.size()) return;
    Attached& node = *attached_[size_t(number)];
    std::lock_guard lock(node.mutex);
    node.pace = pace;
}

bool ReaderBench::sendKeys(int number, const std::vector<KeyEvent>& events)
{
    if (!testbed_ || number < 0 || size_t(number) >= attached_.size()) return false;
    Attached& node = *attached_[size_t(number)];
    if (node.eventNode.empty()) return false;
    {
        std::lock_guard lock(node.mutex);
        if (node.unplugged) return false;
    }
    return writeEvents(testbed_, node.eventNode, events);
}

bool ReaderBench::typeWhenGrabbed(int number, const std::string& card)
{
    if (!keyStrokesFor(card)) return false;
    return tapWhenGrabbed(number, TappedCard{card, std::nullopt});
}

bool ReaderBench::tapWhenGrabbed(int number, const TappedCard& card)
{
    if (!testbed_ || number < 0 || size_t(number) >= attached_.size()) return false;
    Attached& node = *attached_[size_t(number)];
    if (node.eventNode.empty()) return false;
    std::optional<std::string> now;
    {
        std::lock_guard lock(node.mutex);
        if (!grabHeld(node)) {
            node.cardsOnGrab.push_back(card);
            return true;
        }
        now = typedNow(node, card);
    }
    return !now || type(number, *now);
}

bool ReaderBench::keyboardGrabbed(int number)
{
    if (number < 0 || size_t(number) >= attached_.size()) return false;
    Attached& node = *attached_[size_t(number)];
    std::lock_guard lock(node.mutex);
    return grabHeld(node);
}

void ReaderBench::announce(int number)
{
    const Attached* node = find(number);
    if (!testbed_ || !node) return;
    const std::string syspath = "/sys" + node->paths.hidraw;
    umockdev_testbed_uevent(testbed_, syspath.c_str(), "add");
}

void ReaderBench::pull(int number)
{
    Attached* node = find(number);
    if (!testbed_ || !node) return;
    {
        std::lock_guard lock(node->mutex);
        if (node->unplugged) return;
    }
    // umockdev builds an event from the device's sysfs files, so the removals
    // are announced while they are still there; newer umockdev announces
    // them itself when it removes a device.
    // Each interface goes with its children first, the keyboard's last,
    // then the USB device.
    if (!kUmockdevAnnouncesRemoval)
        for (const std::string* path : {&node->paths.hidraw, &node->paths.hidDevice, &node->paths.usbInterface,
                                        &node->paths.event, &node->paths.input, &node->paths.keyboardHid,
                                        &node->paths.keyboardInterface, &node->paths.usbDevice})
            if (!path->empty()) {
                umockdev_testbed_uevent(testbed_, ("/sys" + *path).c_str(), "remove");
                // umockdev 0.17 sends without waiting and aborts on a full
                // listener socket; a moment between events lets a monitor
                // drain the eight of one reader.
                usleep(2000);
            }
    unplug(number);
}

void ReaderBench::unplugAfterRequests(int number, size_t requests)
{
    Attached* node = find(number);
    if (!node) return;
    std::lock_guard lock(node->mutex);
    node->unplugAfterRequests = node->requestsArrived + requests;
}

bool ReaderBench::present(int number) const
{
    const Attached* node = find(number);
    if (!node) return false;
    std::lock_guard lock(node->mutex);
    return !node->removed;
}

std::string ReaderBench::node(int number) const
{
    const Attached* node = find(number);
    return node ? node->devnode : std::string();
}

std::string ReaderBench::root() const
{
    if (!testbed_) return {};
    gchar* directory = umockdev_testbed_get_root_dir(testbed_);
    std::string root = directory ? directory : "";
    g_free(directory);
    return root;
}

size_t ReaderBench::longestTransfer(int number) const
{
    const Attached* node = find(number);
    if (!node) return 0;
    std::lock_guard lock(node->mutex);
    return node->longestTransfer;
}

}  // namespace sim
