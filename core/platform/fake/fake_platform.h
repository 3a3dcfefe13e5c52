// A scripted HID platform for unit tests.
//
// A test lists the interfaces the machine has, marks the failures it wants
// (per interface or for the whole search), puts a virtual reader behind any
// interface, and reads back what happened: every sleep on a virtual clock,
// every transfer with its time, every interface looked at or opened, and
// the lists, devices and keyboards still held. A keyboard interface types
// the key events scripted for it, each at its time on the virtual clock. Its errors are the errno values the
// Linux backend reports. Calls may come from several threads; the fields
// below are read once they are done.
#pragma once

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "feature_endpoint.h"
#include "hid_platform.h"

namespace reader::platform {

// A key event a fake keyboard interface types, at a time on the virtual
// clock (milliseconds since it started).
struct FakeKeyEvent {
    uint64_t atMs = 0;
    KeyEvent event;
};

struct FakeInterface {
    std::string path = "/fake/hidraw0";
    uint16_t vendorId = 0xFFFF;
    uint16_t productId = 0x0035;
    uint16_t versionNumber = 0x0100;
    uint16_t inputLength = 0;
    uint16_t outputLength = 0;
    uint16_t featureLength = 33;
    FeatureEndpoint* reader = nullptr;
    // What a listing shows; node "" is made from the path.
    std::string node;
    std::string serial;
    bool hasSerial = false;
    std::string usbPath = "1-1";

    // Stages of looking at the interface that fail.
    int listingError = 0;  // non-zero: listing this interface fails with it
    bool pathReadFails = false;  // its path cannot be read
    bool probeFails = false;   // it cannot be opened to be looked at
    bool attributesFail = false;
    bool capabilitiesFail = false;  // its report lengths cannot be read
    bool reopenFails = false;      // it cannot be opened for transfers: EACCES
    // Non-zero: every feature read fails with it while feature writes still
    // reach the reader (the request goes out, the answer cannot be read).
    int readError = 0;
    // Pulled out when a request arrives after this many: that request and
    // every transfer after it fail, and the interface leaves the machine.
    std::optional<size_t> unplugAfterRequests;
    size_t requestsTaken = 0;
    // The keyboard interface of its USB device, as a node ("/dev/input/event0");
    // empty: it has none.
    std::string keyboardNode;
    // Non-zero: looking for the keyboard interface fails with it.
    int keyboardLookupError = 0;
    // What the keyboard interface types, in time order: a wait for keys
    // moves the clock on to the next event's time, and receiving takes
    // every event whose time has come.
    std::vector<FakeKeyEvent> keyboardEvents;
    // Set: the keyboard interface goes away at this time, after the events
    // of that time; later events never arrive.
    std::optional<uint64_t> keyboardGoneAtMs;
    Status keyboardOpenFails;  // opening the keyboard interface fails with it
    Status keyboardTakeFails;  // taking it exclusively fails with it
};

struct FakeTransfer {
    enum Kind { Set, Get } kind;
    uint64_t atMs;                  // virtual time of the call
    std::vector<uint8_t> report;    // as sent, or as asked for (id first)
    uint32_t length;
    bool succeeded;
};

class FakeHidPlatform final : public HidPlatform, public Clock {
public:
    std::vector<FakeInterface> interfaces;
    bool noInterfaceList = false;
    int outOfMemoryAt = -1;  // the n-th path read (from 0) finds no memory

    // What happened.
    std::vector<uint32_t> sleeps;
    std::vector<FakeTransfer> transfers;
    std::vector<std::string> probed;    // paths looked at (attributes, report lengths)
    std::vector<std::string> reopened;  // paths opened for reading and writing
    int closedHandles = 0;              // devices closed
    std::vector<std::string> keyboardsOpened;  // keyboard nodes opened for key events

    // Held now; both zero once every search has ended and every reader closed.
    size_t openLists() const;
    size_t openDeviceHandles() const;
    // Keyboard interfaces open now, and of them those taken exclusively.
    size_t openKeyboards() const;
    size_t keyboardsTaken() const;

    Result<std::unique_ptr<InterfaceList>> listInterfaces(const InterfaceFilter& filter) override;
    Result<std::unique_ptr<Device>> open(const std::string& path) override;
    Clock& clock() override { return *this; }
    int closedDeviceError() const override { return EBADF; }
    Result<std::optional<KeyboardInterface>> keyboardInterface(const std::string& path) override;
    Result<std::unique_ptr<KeyboardInput>> openKeyboard(const KeyboardInterface& keyboard) override;
    void sleep(uint32_t milliseconds) override;
    uint64_t nowMs() override;

    // The error of a transfer to an interface that is no longer there, or
    // that has no reader behind it.
    static constexpr int kGoneError = ENODEV;
    static constexpr int kNoReaderError = EIO;

private:
    class List;
    class FakeDevice;
    class FakeKeyboard;
    friend class List;
    friend class FakeDevice;
    friend class FakeKeyboard;

    std::optional<InterfaceRecord> record(size_t index, const InterfaceFilter& filter);
    Status transfer(const std::string& path, FakeTransfer::Kind kind, std::span<uint8_t> report);

    uint64_t now_ = 0;
    int pathReads_ = 0;
    size_t lists_ = 0;
    size_t devices_ = 0;
    size_t keyboards_ = 0;
    size_t keyboardsTaken_ = 0;
    // Calls from several threads (readers used in parallel) one at a time.
    mutable std::recursive_mutex lock_;
};

}  // namespace reader::platform
