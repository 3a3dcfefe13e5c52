/*
 * Plays a machine's HID layer for unit tests from the FakeInterface entries a test has set up. A
 * listing walks the entries through record(), which ends a record at the first stage marked to
 * fail. An opened device sends its feature reports through transfer(), which hands them to the
 * endpoint behind the interface and logs the outcome. Lists and devices keep a reference to the
 * platform and count themselves in and out under its lock, so the platform must outlive them. Time
 * moves only in sleep().
 */
#include "fake_platform.h"

#include <cstring>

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

    // Reads the live interface vector at each call. position_ moves on before record() answers, so
    // an entry the filter turns away is not looked at again.
    std::optional<InterfaceRecord> next() override
    {
        const std::lock_guard hold(hid_.lock_);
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
        ++hid_.devices_;  // under the platform's lock, taken by open()
    }
    ~FakeDevice() override
    {
        const std::lock_guard hold(hid_.lock_);
        --hid_.devices_;
        ++hid_.closedHandles;
    }

    Status setFeature(std::span<const uint8_t> report) override
    {
        // transfer() takes a writable span for both directions, so a request goes through a copy
        // and the caller's const bytes stay untouched.
        std::vector<uint8_t> copy(report.begin(), report.end());
        return hid_.transfer(path_, FakeTransfer::Set, copy);
    }
    Status getFeature(std::span<uint8_t> report) override
    {
        return hid_.transfer(path_, FakeTransfer::Get, report);
    }

private:
    FakeHidPlatform& hid_;
    // A path and not a pointer: an unplug erases from the interface vector, which would leave
    // pointers into it dangling. transfer() looks the path up anew for each report.
    std::string path_;
};

namespace {

Error stageError(int error)
{
    // The stages share one failure kind; which of them failed shows in the record field that holds
    // the error.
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

// The caller holds the lock. Here nullopt means filtered out; a failed stage still yields a
// record, with the fields filled so far.
std::optional<InterfaceRecord> FakeHidPlatform::record(size_t index, const InterfaceFilter& filter)
{
    const FakeInterface& iface = interfaces[index];
    const bool filtering = filter.vendorId || filter.productId;
    // Ids are had without looking further into an interface; the others
    // are not handed out to a filtered listing.
    if (filtering && (iface.listingError || iface.pathReadFails || iface.probeFails ||
                      iface.attributesFail || !filter.admits(iface.vendorId, iface.productId)))
        return std::nullopt;

    InterfaceRecord record;
    record.index = uint32_t(index);
    if (iface.listingError) {
        record.listing = stageError(iface.listingError);
        return record;
    }
    // The count runs on across listings and leaves out entries that ended earlier. In an
    // unfiltered first listing of three entries, with a listingError on the first and
    // outOfMemoryAt 1, the second is read 0 and the third fails.
    if (pathReads_++ == outOfMemoryAt) {
        record.pathRead = Error{Failure::OutOfMemory, ENOMEM};
        return record;
    }
    record.path = iface.path;
    if (iface.pathReadFails) {
        record.pathRead = stageError(EIO);
        return record;
    }
    // Noted before the outcome is known, so a failed probe is in the list too.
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
        // Refused openings are noted as well.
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
    // Copied before the endpoint runs: a Get logs the buffer as it was passed in, not the answer.
    FakeTransfer record{kind, now_, {report.begin(), report.end()}, uint32_t(report.size()), false};
    FakeInterface* iface = nullptr;
    for (FakeInterface& candidate : interfaces)
        if (candidate.path == path) iface = &candidate;
    // Only Set requests count. With unplugAfterRequests 2, the third makes requestsTaken 3 and
    // erases the interface; a Get after the second still reaches it. The erase invalidates the
    // pointer, hence the reset.
    if (iface && kind == FakeTransfer::Set && iface->unplugAfterRequests &&
        ++iface->requestsTaken > *iface->unplugAfterRequests) {
        interfaces.erase(interfaces.begin() + (iface - interfaces.data()));
        iface = nullptr;
    }
    int error = 0;
    // The order decides which error wins: a scripted readError comes before the check for a
    // missing reader.
    if (!iface) error = kGoneError;
    else if (kind == FakeTransfer::Get && iface->readError != 0) error = iface->readError;
    else if (!iface->reader) error = kNoReaderError;
    else if (kind == FakeTransfer::Set) error = iface->reader->setFeature(report);
    else error = iface->reader->getFeature(report);
    record.succeeded = error == 0;
    transfers.push_back(std::move(record));
    if (error == 0) return std::nullopt;
    // An ENODEV from readError or the endpoint also counts as Gone, not just an unplug.
    const Failure failure = error == ENODEV ? Failure::Gone : Failure::TransferFailed;
    return Error{failure, error};
}

void FakeHidPlatform::sleep(uint32_t milliseconds)
{
    // Returns at once; only the virtual clock advances, so waits cost a test no real time.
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
        // Having no keyboard is a successful lookup with an empty result, unlike a path that
        // matches no interface, which is Gone.
        if (interface.keyboardNode.empty()) return std::optional<KeyboardInterface>();
        return std::optional<KeyboardInterface>(
            KeyboardInterface{path + "/keyboard", interface.keyboardNode});
    }
    return Error{Failure::Gone, kGoneError, path};
}

}  // namespace reader::platform
