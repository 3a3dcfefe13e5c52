/*
 * Plays a host entirely in memory: it lists scripted interfaces, passes feature reports to
 * scripted reader objects and plays key scripts against a virtual clock. Listings, device handles
 * and keyboards each hold a reference to the platform, so it must outlive them, and they work on
 * its state under its one lock. Device handles find their interface again by path on each
 * transfer, which is how a reader unplugged midway shows up as gone. Time moves only when sleep()
 * or a keyboard's wait() advances it, and the one clock is shared, so a sleep also makes key
 * events due.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <poll.h>
#endif

namespace reader::platform {

class FakeHidPlatform::List final : public InterfaceList {
public:
    List(FakeHidPlatform& hid, const InterfaceFilter& filter) : hid_(hid), filter_(filter)
    {
        const std::lock_guard hold(hid_.lock_);
        ++hid_.lists_;
    }
    ~List() override
    {
        const std::lock_guard hold(hid_.lock_);
        --hid_.lists_;
    }

    std::optional<InterfaceRecord> next() override
    {
        const std::lock_guard hold(hid_.lock_);
        // The lock is let go between calls, so the size is read afresh each time; a list shortened
        // by an unplug simply ends sooner. Interfaces the filter turns down are stepped over here.
        while (position_ < hid_.interfaces.size()) {
            if (auto record = hid_.record(position_++, filter_)) return record;
        }
        return std::nullopt;
    }

private:
    FakeHidPlatform& hid_;
    InterfaceFilter filter_;
    size_t position_ = 0;
};

class FakeHidPlatform::FakeDevice final : public Device {
public:
    FakeDevice(FakeHidPlatform& hid, std::string path) : hid_(hid), path_(std::move(path))
    {
        // The destructor does lock, as a handle is closed outside open().
        ++hid_.devices_;  // under the platform's lock, taken by open()
    }
    ~FakeDevice() override
    {
        const std::lock_guard hold(hid_.lock_);
        --hid_.devices_;
        // Runs up over the platform's life, while devices_ counts only the handles open now.
        ++hid_.closedHandles;
    }

    Status setFeature(std::span<const uint8_t> report) override
    {
        // transfer() takes a writable span for both directions; the copy keeps the caller's bytes
        // const.
        std::vector<uint8_t> copy(report.begin(), report.end());
        return hid_.transfer(path_, FakeTransfer::Set, copy);
    }
    Status getFeature(std::span<uint8_t> report) override
    {
        return hid_.transfer(path_, FakeTransfer::Get, report);
    }

private:
    FakeHidPlatform& hid_;
    // A path rather than a pointer: an unplug erases from the interfaces vector, which would leave
    // a pointer dangling.
    std::string path_;
};

// A keyboard interface's script, taken when it is opened: its events
// arrive as the virtual clock reaches them.
class FakeHidPlatform::FakeKeyboard final : public KeyboardInput {
public:
    FakeKeyboard(FakeHidPlatform& hid, const FakeInterface& iface)
        : hid_(hid), node_(iface.keyboardNode), events_(iface.keyboardEvents), goneAtMs_(iface.keyboardGoneAtMs),
          takeFails_(iface.keyboardTakeFails)
    {
        // Stable, so that events scripted for the same millisecond keep their order, such as a
        // press and its release.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const FakeKeyEvent& a, const FakeKeyEvent& b) { return a.atMs < b.atMs; });
        // Relies on the sort: everything from the first event later than the end is cut. With the
        // end at 500, events at 400 and 500 stay and one at 600 goes.
        if (goneAtMs_)
            events_.erase(std::find_if(events_.begin(), events_.end(),
                                       [&](const FakeKeyEvent& e) { return e.atMs > *goneAtMs_; }),
                          events_.end());
        ++hid_.keyboards_;  // under the platform's lock, taken by openKeyboard()
    }
    ~FakeKeyboard() override
    {
        const std::lock_guard hold(hid_.lock_);
        --hid_.keyboards_;
        if (taken_) --hid_.keyboardsTaken_;
    }

    Status takeExclusively() override
    {
        const std::lock_guard hold(hid_.lock_);
        if (takeFails_) return takeFails_;
        // Counted once however often it is called, because the destructor takes off only one.
        if (!taken_) ++hid_.keyboardsTaken_;
        taken_ = true;
        return std::nullopt;
    }

    // Does not block: it moves the clock instead. At 1000 with a timeout of 200, an event at 1150
    // sets the clock to 1150 and gives Keys; one at 1300 leaves it at 1200 with TimeUp. A stop
    // request wins over keys already due.
    Result<KeyWait> wait(int stopDescriptor, int timeoutMs) override
    {
        const std::lock_guard hold(hid_.lock_);
        if (stopAsked(stopDescriptor)) return KeyWait::Stopped;
        const std::optional<uint64_t> next = nextMs();
        const uint64_t now = hid_.now_;
        if (next && *next <= now) return KeyWait::Keys;
        // With no bound and nothing to come, no clock value could end the wait, so it fails
        // instead of hanging.
        if (timeoutMs < 0 && !next) return Error{Failure::TransferFailed, 0, node_ + ": nothing more is scripted"};
        if (next && (timeoutMs < 0 || *next <= now + uint64_t(timeoutMs))) {
            hid_.now_ = *next;
            return KeyWait::Keys;
        }
        // The timeout is not negative here: both unbounded cases have returned above, so the cast
        // cannot wrap.
        hid_.now_ += uint64_t(timeoutMs);
        return KeyWait::TimeUp;
    }

    KeyEvents receive() override
    {
        const std::lock_guard hold(hid_.lock_);
        KeyEvents received;
        for (; delivered_ < events_.size() && events_[delivered_].atMs <= hid_.now_; ++delivered_) {
            // Stamped with its time on the virtual clock, as a host stamps events.
            KeyEvent event = events_[delivered_].event;
            event.timeUs = int64_t(events_[delivered_].atMs) * 1000;
            received.events.push_back(event);
        }
        // The end is reported only once the script is used up, possibly together with the last
        // events. It stays due, so later waits give Keys and later calls report Gone again.
        if (delivered_ == events_.size() && goneAtMs_ && *goneAtMs_ <= hid_.now_)
            received.end = Error{Failure::Gone, kGoneError, node_};
        return received;
    }

private:
    // When something comes next: an event, or the keyboard's end.
    std::optional<uint64_t> nextMs() const
    {
        if (delivered_ < events_.size()) return events_[delivered_].atMs;
        return goneAtMs_;
    }

    static bool stopAsked(int stopDescriptor)
    {
#ifdef _WIN32
        // Windows has no poll() for a pipe: a stop descriptor never polls readable here.
        (void)stopDescriptor;
        return false;
#else
        if (stopDescriptor < 0) return false;
        pollfd stop = {stopDescriptor, POLLIN, 0};
        // A zero timeout only looks, since the platform's lock is held. POLLHUP counts too:
        // closing the other end of a pipe stops the wait.
        return ::poll(&stop, 1, 0) > 0 && (stop.revents & (POLLIN | POLLHUP));
#endif
    }

    FakeHidPlatform& hid_;
    std::string node_;
    std::vector<FakeKeyEvent> events_;
    std::optional<uint64_t> goneAtMs_;
    Status takeFails_;
    size_t delivered_ = 0;
    bool taken_ = false;
};

namespace {

Error stageError(int error)
{
    return Error{Failure::OpenFailed, error};
}

}  // namespace

size_t FakeHidPlatform::openLists() const
{
    const std::lock_guard hold(lock_);
    return lists_;
}

size_t FakeHidPlatform::openDeviceHandles() const
{
    const std::lock_guard hold(lock_);
    return devices_;
}

size_t FakeHidPlatform::openKeyboards() const
{
    const std::lock_guard hold(lock_);
    return keyboards_;
}

size_t FakeHidPlatform::keyboardsTaken() const
{
    const std::lock_guard hold(lock_);
    return keyboardsTaken_;
}

std::optional<InterfaceRecord> FakeHidPlatform::record(size_t index, const InterfaceFilter& filter)
{
    const FakeInterface& iface = interfaces[index];
    // Both ids zero means no filter, and then interfaces with failed stages are handed out as
    // well.
    const bool filtering = filter.vendorId || filter.productId;
    // Ids are had without looking further into an interface; the others
    // are not handed out to a filtered listing.
    if (filtering && (iface.listingError || iface.pathReadFails || iface.probeFails ||
                      iface.attributesFail || !filter.admits(iface.vendorId, iface.productId)))
        return std::nullopt;

    InterfaceRecord record;
    // The place among all interfaces, so a filtered listing can show gaps.
    record.index = uint32_t(index);
    if (iface.listingError) {
        record.listing = stageError(iface.listingError);
        return record;
    }
    // Compared before counting up, across listings: with outOfMemoryAt at 2, the read that finds
    // the counter at 2 fails and later ones pass. Interfaces that failed listing or were filtered
    // out are not counted.
    if (pathReads_++ == outOfMemoryAt) {
        record.pathRead = Error{Failure::OutOfMemory, ENOMEM};
        return record;
    }
    record.path = iface.path;
    if (iface.pathReadFails) {
        record.pathRead = stageError(EIO);
        return record;
    }
    // Noted before the probe can fail, so refused probes are included.
    probed.push_back(iface.path);
    if (iface.probeFails) {
        record.probe = stageError(EACCES);
        return record;
    }
    record.node = iface.node.empty() ? iface.path : iface.node;
    if (iface.hasSerial) record.serial = iface.serial;
    record.usbPath = iface.usbPath;
    if (iface.attributesFail) {
        record.attributes = stageError(EIO);
        return record;
    }
    record.vendorId = iface.vendorId;
    record.productId = iface.productId;
    record.release = iface.versionNumber;
    if (iface.capabilitiesFail) {
        record.capabilities = stageError(EINVAL);
        return record;
    }
    record.inputReportLength = iface.inputLength;
    record.outputReportLength = iface.outputLength;
    record.featureReportLength = iface.featureLength;
    return record;
}

Result<std::unique_ptr<InterfaceList>> FakeHidPlatform::listInterfaces(const InterfaceFilter& filter)
{
    if (noInterfaceList) return Error{Failure::NoDeviceList, EACCES};
    return std::unique_ptr<InterfaceList>(std::make_unique<List>(*this, filter));
}

Result<std::unique_ptr<Device>> FakeHidPlatform::open(const std::string& path)
{
    const std::lock_guard hold(lock_);
    for (const FakeInterface& iface : interfaces) {
        if (iface.path != path) continue;
        // Noted before the outcome, so refused openings count; unknown paths do not.
        reopened.push_back(path);
        if (iface.reopenFails) return Error{Failure::AccessDenied, EACCES};
        return std::unique_ptr<Device>(std::make_unique<FakeDevice>(*this, path));
    }
    return Error{Failure::Gone, kGoneError};
}

Status FakeHidPlatform::transfer(const std::string& path, FakeTransfer::Kind kind,
                                 std::span<uint8_t> report)
{
    const std::lock_guard hold(lock_);
    // Copied before the reader runs: for a Get this is the buffer as passed in, not the answer.
    FakeTransfer record{kind, now_, {report.begin(), report.end()}, uint32_t(report.size()), false};
    FakeInterface* iface = nullptr;
    for (FakeInterface& candidate : interfaces)
        if (candidate.path == path) iface = &candidate;
    // Only Set requests count. With unplugAfterRequests at 2, two are taken and the third removes
    // the interface and itself fails as gone.
    if (iface && kind == FakeTransfer::Set && iface->unplugAfterRequests &&
        ++iface->requestsTaken > *iface->unplugAfterRequests) {
        interfaces.erase(interfaces.begin() + (iface - interfaces.data()));
        // The erase invalidated the pointer, and null selects the gone error below.
        iface = nullptr;
    }
    int error = 0;
    if (!iface) error = kGoneError;
    else if (kind == FakeTransfer::Get && iface->readError != 0) error = iface->readError;
    else if (!iface->reader) error = kNoReaderError;
    else if (kind == FakeTransfer::Set) error = iface->reader->setFeature(report);
    else error = iface->reader->getFeature(report);
    record.succeeded = error == 0;
    transfers.push_back(std::move(record));
    if (error == 0) return std::nullopt;
    // Goes by the number alone, so a scripted readError of ENODEV also reads as Gone, while EIO
    // gives TransferFailed.
    const Failure failure = error == ENODEV ? Failure::Gone : Failure::TransferFailed;
    return Error{failure, error};
}

void FakeHidPlatform::sleep(uint32_t milliseconds)
{
    const std::lock_guard hold(lock_);
    sleeps.push_back(milliseconds);
    now_ += milliseconds;
}

uint64_t FakeHidPlatform::nowMs()
{
    const std::lock_guard hold(lock_);
    return now_;
}

Result<std::optional<KeyboardInterface>> FakeHidPlatform::keyboardInterface(const std::string& path)
{
    const std::lock_guard hold(lock_);
    for (const FakeInterface& interface : interfaces) {
        if (interface.path != path) continue;
        if (interface.keyboardLookupError)
            return Error{Failure::OpenFailed, interface.keyboardLookupError, path};
        // A device without a keyboard is a success holding nullopt, unlike a failed lookup or an
        // unknown path.
        if (interface.keyboardNode.empty()) return std::optional<KeyboardInterface>();
        return std::optional<KeyboardInterface>(
            KeyboardInterface{path + "/keyboard", interface.keyboardNode});
    }
    return Error{Failure::Gone, kGoneError, path};
}

Result<std::unique_ptr<KeyboardInput>> FakeHidPlatform::openKeyboard(const KeyboardInterface& keyboard)
{
    const std::lock_guard hold(lock_);
    for (const FakeInterface& interface : interfaces) {
        // Matched by node alone. Empty nodes are skipped, or an empty request would match an
        // interface that has no keyboard.
        if (interface.keyboardNode.empty() || interface.keyboardNode != keyboard.node) continue;
        keyboardsOpened.push_back(keyboard.node);
        if (interface.keyboardOpenFails) return *interface.keyboardOpenFails;
        return std::unique_ptr<KeyboardInput>(std::make_unique<FakeKeyboard>(*this, interface));
    }
    return Error{Failure::Gone, kGoneError, keyboard.node};
}

}  // namespace reader::platform
