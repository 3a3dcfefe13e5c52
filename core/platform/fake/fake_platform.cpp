#include "fake_platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>


namespace reader::platform {
namespace {
// Each thread reads the error of its own last call.
thread_local uint32_t threadLastError = 0;
}  // namespace

uint32_t FakeHidPlatform::lastError()
{
    return threadLastError;
}

bool FakeHidPlatform::fail(uint32_t error)
{
    threadLastError = error;
    return false;
}

size_t FakeHidPlatform::openProbeHandles() const
{
    size_t count = 0;
    for (const auto& [handle, file] : files_) count += file.readWrite ? 0 : 1;
    return count;
}

size_t FakeHidPlatform::openDeviceHandles() const
{
    return files_.size() - openProbeHandles();
}

DeviceInfoSet FakeHidPlatform::getClassDevs(const Guid&, uint32_t)
{
    const std::lock_guard hold(lock_);
    if (noDeviceInfoSet) {
        fail(13);
        return kInvalidDeviceInfoSet;
    }
    ++sets_;
    return nextId_++;
}

bool FakeHidPlatform::enumDeviceInterfaces(DeviceInfoSet, const Guid& guid, uint32_t index,
                                           DeviceInterfaceData& data)
{
    const std::lock_guard hold(lock_);
    if (index >= interfaces.size()) return fail(kErrorNoMoreItems);
    if (interfaces[index].enumerationError != 0) return fail(interfaces[index].enumerationError);
    data.interfaceClassGuid = guid;
    data.flags = kInterfaceActive;
    data.reserved = index + 1;
    return true;
}

bool FakeHidPlatform::getDeviceInterfaceDetail(DeviceInfoSet, const DeviceInterfaceData& data,
                                               void* record, uint32_t recordSize,
                                               uint32_t* requiredSize)
{
    const std::lock_guard hold(lock_);
    const FakeInterface& iface = interfaces.at(data.reserved - 1);
    const uint32_t needed = uint32_t(kDetailPathOffset + iface.path.size() + 1);
    if (requiredSize) *requiredSize = needed;
    if (!record) return fail(122);
    if (iface.detailFails || recordSize < needed) return fail(1784);
    std::memcpy(static_cast<char*>(record) + kDetailPathOffset, iface.path.c_str(),
                iface.path.size() + 1);
    return true;
}

void FakeHidPlatform::destroyDeviceInfoList(DeviceInfoSet)
{
    const std::lock_guard hold(lock_);
    if (sets_ == 0) ++invalidReleases_;
    else --sets_;
}

void* FakeHidPlatform::allocate(size_t size)
{
    const std::lock_guard hold(lock_);
    if (allocationCount_++ == failAllocation) return nullptr;
    void* memory = std::calloc(1, size);
    allocations_.emplace(memory, size);
    return memory;
}

void FakeHidPlatform::release(void* memory)
{
    const std::lock_guard hold(lock_);
    if (allocations_.erase(memory) == 0) {
        ++invalidReleases_;
        return;
    }
    std::free(memory);
}

Handle FakeHidPlatform::createFile(const char* path, uint32_t access, uint32_t, uint32_t, uint32_t)
{
    const std::lock_guard hold(lock_);
    for (size_t i = 0; i < interfaces.size(); ++i) {
        if (interfaces[i].path != path) continue;
        const bool readWrite = access != kAccessNone;
        (readWrite ? reopened : probed).emplace_back(path);
        if (readWrite ? interfaces[i].reopenFails : interfaces[i].probeFails) {
            fail(kErrorAccessDenied);
            return kInvalidHandle;
        }
        const Handle handle = nextId_++;
        files_.emplace(handle, OpenFile{i, readWrite});
        return handle;
    }
    fail(2);
    return kInvalidHandle;
}

void FakeHidPlatform::closeHandle(Handle handle)
{
    const std::lock_guard hold(lock_);
    ++closedHandles;
    if (files_.erase(handle) == 0) ++invalidReleases_;
}

const FakeInterface* FakeHidPlatform::interfaceAt(Handle handle, bool needReadWrite)
{
    const auto it = files_.find(handle);
    if (it == files_.end() || (needReadWrite && !it->second.readWrite)) return nullptr;
    return &interfaces[it->second.interface];
}

bool FakeHidPlatform::getAttributes(Handle handle, HiddAttributes& attributes)
{
    const std::lock_guard hold(lock_);
    const FakeInterface* iface = interfaceAt(handle, false);
    if (!iface) return fail(kErrorInvalidHandle);
    if (iface->attributesFail) return fail(31);
    attributes.size = sizeof attributes;
    attributes.vendorId = iface->vendorId;
    attributes.productId = iface->productId;
    attributes.versionNumber = iface->versionNumber;
    return true;
}

bool FakeHidPlatform::getPreparsedData(Handle handle, PreparsedData& data)
{
    const std::lock_guard hold(lock_);
    const auto it = files_.find(handle);
    if (it == files_.end()) return fail(kErrorInvalidHandle);
    if (interfaces[it->second.interface].noPreparsedData) return fail(31);
    data = nextId_++;
    preparsed_.emplace(data, it->second.interface);
    return true;
}

bool FakeHidPlatform::getCaps(PreparsedData data, HidpCaps& caps)
{
    const std::lock_guard hold(lock_);
    const auto it = preparsed_.find(data);
    if (it == preparsed_.end()) return fail(87);
    const FakeInterface& iface = interfaces[it->second];
    caps = HidpCaps{};
    caps.inputReportByteLength = iface.inputLength;
    caps.outputReportByteLength = iface.outputLength;
    caps.featureReportByteLength = iface.featureLength;
    return true;
}

void FakeHidPlatform::freePreparsedData(PreparsedData data)
{
    const std::lock_guard hold(lock_);
    if (preparsed_.erase(data) == 0) ++invalidReleases_;
}

bool FakeHidPlatform::setFeature(Handle handle, const uint8_t* report, uint32_t length)
{
    const std::lock_guard hold(lock_);
    FakeTransfer transfer{FakeTransfer::Set, nowMs, {report, report + length}, length, false};
    const FakeInterface* iface = interfaceAt(handle, true);
    int error = 0;
    if (!iface) error = kErrorInvalidHandle;
    else if (!iface->reader) error = 31;
    else error = iface->reader->setFeature({report, length});
    transfer.succeeded = error == 0;
    transfers.push_back(std::move(transfer));
    return error == 0 || fail(uint32_t(error));
}

bool FakeHidPlatform::getFeature(Handle handle, uint8_t* report, uint32_t length)
{
    const std::lock_guard hold(lock_);
    FakeTransfer transfer{FakeTransfer::Get, nowMs, {report, report + length}, length, false};
    const FakeInterface* iface = interfaceAt(handle, true);
    int error = 0;
    if (!iface) error = kErrorInvalidHandle;
    else if (iface->readError != 0) error = int(iface->readError);
    else if (!iface->reader) error = 31;
    else error = iface->reader->getFeature({report, length});
    transfer.succeeded = error == 0;
    transfers.push_back(std::move(transfer));
    return error == 0 || fail(uint32_t(error));
}

void FakeHidPlatform::sleep(uint32_t milliseconds)
{
    const std::lock_guard hold(lock_);
    sleeps.push_back(milliseconds);
    nowMs += milliseconds;
}

bool FakeHidPlatform::getInterfaceDetails(const char* path, InterfaceDetails& details)
{
    const std::lock_guard hold(lock_);
    for (const FakeInterface& iface : interfaces) {
        if (iface.path != path) continue;
        details.node = iface.node.empty() ? iface.path : iface.node;
        details.serial = iface.serial;
        details.hasSerial = iface.hasSerial;
        details.usbPath = iface.usbPath;
        return true;
    }
    return fail(kErrorInvalidHandle);
}

ErrorMeaning FakeHidPlatform::meaningOf(uint32_t error)
{
    if (error == kErrorAccessDenied) return ErrorMeaning::AccessDenied;
    // The virtual reader fails a transfer to a reader pulled out with ENODEV.
    if (error == ENODEV) return ErrorMeaning::DeviceGone;
    return ErrorMeaning::Other;
}

}  // namespace reader::platform
