// A scripted HID platform for unit tests.
//
// A test lists the interfaces the machine has, marks the failures it wants
// (per interface or for the whole search), puts a virtual reader behind any
// interface, and reads back what happened: every sleep on a virtual clock,
// every transfer with its time, and every resource still held. Calls may
// come from several threads; the fields below are read once they are done.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "feature_endpoint.h"
#include "hid_platform.h"

namespace reader::platform {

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

    uint32_t enumerationError = 0;  // non-zero: enumerating this member fails with it
    bool detailFails = false;
    bool probeFails = false;
    bool attributesFail = false;
    bool noPreparsedData = false;
    bool reopenFails = false;
    // Non-zero: every feature read fails with it while feature writes still
    // reach the reader (the request goes out, the answer cannot be read).
    uint32_t readError = 0;
};

struct FakeTransfer {
    enum Kind { Set, Get } kind;
    uint64_t atMs;                  // virtual time of the call
    std::vector<uint8_t> report;    // as sent, or as asked for (id first)
    uint32_t length;
    bool succeeded;
};

class FakeHidPlatform final : public HidPlatform {
public:
    std::vector<FakeInterface> interfaces;
    bool noDeviceInfoSet = false;
    int failAllocation = -1;  // the n-th allocation (from 0) finds no memory

    // What happened.
    uint64_t nowMs = 0;
    std::vector<uint32_t> sleeps;
    std::vector<FakeTransfer> transfers;
    std::vector<std::string> probed;  // paths opened with a probe handle
    std::vector<std::string> reopened;  // paths opened for reading and writing
    int closedHandles = 0;

    // Resources still held; all zero after a search has ended.
    size_t openSets() const { return sets_; }
    size_t openProbeHandles() const;
    size_t openDeviceHandles() const;
    size_t heldAllocations() const { return allocations_.size(); }
    size_t heldPreparsedData() const { return preparsed_.size(); }
    int invalidReleases() const { return invalidReleases_; }

    Guid hidGuid() override { return kHidInterfaceClass; }
    DeviceInfoSet getClassDevs(const Guid& guid, uint32_t flags) override;
    bool enumDeviceInterfaces(DeviceInfoSet set, const Guid& guid, uint32_t index,
                              DeviceInterfaceData& data) override;
    bool getDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data, void* record,
                                  uint32_t recordSize, uint32_t* requiredSize) override;
    void destroyDeviceInfoList(DeviceInfoSet set) override;
    void* allocate(size_t size) override;
    void release(void* memory) override;
    Handle createFile(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                      uint32_t flags) override;
    void closeHandle(Handle handle) override;
    bool getAttributes(Handle handle, HiddAttributes& attributes) override;
    bool getPreparsedData(Handle handle, PreparsedData& data) override;
    bool getCaps(PreparsedData data, HidpCaps& caps) override;
    void freePreparsedData(PreparsedData data) override;
    bool setFeature(Handle handle, const uint8_t* report, uint32_t length) override;
    bool getFeature(Handle handle, uint8_t* report, uint32_t length) override;
    void sleep(uint32_t milliseconds) override;
    uint32_t lastError() override;
    bool getInterfaceDetails(const char* path, InterfaceDetails& details) override;
    ErrorMeaning meaningOf(uint32_t error) override;

    static constexpr uint32_t kErrorInvalidHandle = 6;
    static constexpr uint32_t kErrorAccessDenied = 5;

private:
    struct OpenFile {
        size_t interface;
        bool readWrite;
    };
    bool fail(uint32_t error);
    const FakeInterface* interfaceAt(Handle handle, bool needReadWrite);

    size_t sets_ = 0;
    int allocationCount_ = 0;
    std::map<void*, size_t> allocations_;
    std::map<Handle, OpenFile> files_;
    std::map<PreparsedData, size_t> preparsed_;
    intptr_t nextId_ = 100;
    int invalidReleases_ = 0;
    // Calls from several threads (readers used in parallel) one at a time.
    std::recursive_mutex lock_;
};

}  // namespace reader::platform
