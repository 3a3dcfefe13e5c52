/*
 * Finds the first matching HID interface and leaves it open in the caller's Connection. A Search
 * walks the interface list by index: it fetches a path, looks at the interface through a
 * short-lived probe handle, and on a match opens the same path again for transfers. Probing writes
 * straight into the Connection, so its attributes and capabilities can change even when no reader
 * is found. The Search owns the list and the path record and frees both on return; the opened
 * handle stays with the Connection until closeReader.
 */
#include "discovery.h"

#include <algorithm>
#include <cstring>

namespace reader {
namespace {

using namespace platform;

void traceGuid(const Trace& trace, const char* label, const Guid& g)
{
    // The first two bytes of data4 form the fourth group and the other six the last, as in
    // {4D1E55B2-F16F-11CF-88CB-001111000030}.
    trace.print("%s{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\r\n", label,
                unsigned(g.data1), unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
}

// Everything one search holds, released on every path out of it.
class Search {
public:
    Search(HidPlatform& hid, const Trace& trace) : hid_(hid), trace_(trace) {}
    ~Search()
    {
        releaseDetail();
        if (set_ != kInvalidDeviceInfoSet) hid_.destroyDeviceInfoList(set_);
    }
    // A copy would release the same record and list a second time.
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    int32_t run(Connection& connection);

private:
    void releaseDetail()
    {
        if (detail_) hid_.release(detail_);
        detail_ = nullptr;
    }
    // Points into the detail record, so it needs a non-null detail_ and is good only until
    // releaseDetail().
    const char* detailPath() const { return static_cast<const char*>(detail_) + kDetailPathOffset; }
    bool probe(Connection& connection);

    HidPlatform& hid_;
    const Trace& trace_;
    DeviceInfoSet set_ = kInvalidDeviceInfoSet;
    void* detail_ = nullptr;
};

// Reads attributes and capabilities through a probe handle. False passes
// the interface over.
bool Search::probe(Connection& connection)
{
    // Asks for neither read nor write access, as only attributes and capabilities are wanted here.
    const Handle probe =
        hid_.createFile(detailPath(), kAccessNone, kShareReadWrite, kOpenExisting, kFlagsNone);
    if (probe == kInvalidHandle) return false;

    const bool attributesRead = hid_.getAttributes(probe, connection.attributes);
    trace_.print("HidD_GetAttributes VID:0x%x\r\n", unsigned(connection.attributes.vendorId));
    trace_.print("HidD_GetAttributes PID:0x%x\r\n", unsigned(connection.attributes.productId));
    trace_.print("HidD_GetAttributes VersionNumber:0x%x\r\n",
                 unsigned(connection.attributes.versionNumber));
    if (!attributesRead) {
        hid_.closeHandle(probe);
        return false;
    }

    // An interface whose capabilities cannot be read is never judged by
    // what an earlier interface left in Capabilities.
    connection.capabilities = HidpCaps{};
    PreparsedData preparsed = kNoPreparsedData;
    bool capsRead = false;
    if (hid_.getPreparsedData(probe, preparsed)) {
        capsRead = hid_.getCaps(preparsed, connection.capabilities);
        // Freed whether or not getCaps succeeded, and the probe handle is closed before the result
        // is judged, so the early return below leaks neither.
        hid_.freePreparsedData(preparsed);
    }
    hid_.closeHandle(probe);
    if (!capsRead) {
        connection.capabilities = HidpCaps{};
        return false;
    }
    trace_.print("Capabilities.OutputReportByteLength :%d\r\n",
                 int(connection.capabilities.outputReportByteLength));
    trace_.print("Capabilities.InputReportByteLength :%d\r\n",
                 int(connection.capabilities.inputReportByteLength));
    trace_.print("Capabilities.FeatureReportByteLength :%d\r\n",
                 int(connection.capabilities.featureReportByteLength));
    return true;
}

int32_t Search::run(Connection& connection)
{
    const Guid hidGuid = hid_.hidGuid();
    traceGuid(trace_, "HID GUID: ", hidGuid);

    set_ = hid_.getClassDevs(hidGuid, kPresentInterfaces);
    if (set_ == kInvalidDeviceInfoSet) {
        trace_.print("hDevInfoSet is error\r\n");
        return kNoDeviceInfoSet;
    }

    DeviceInterfaceData interfaceData;
    for (uint32_t index = 0;; ) {
        interfaceData.cbSize = kDeviceInterfaceDataSize;
        const bool enumerated = hid_.enumDeviceInterfaces(set_, hidGuid, index, interfaceData);
        trace_.print("DevInterfaceData.cbSize: %d\r\n", int(interfaceData.cbSize));
        trace_.print("DevInterfaceData.flags: %d\r\n", int(interfaceData.flags));
        traceGuid(trace_, "DevInterfaceData InterfaceClassGuid: ", interfaceData.interfaceClassGuid);
        if (!enumerated) {
            // Only kErrorNoMoreItems ends the walk; another error skips just this index.
            const uint32_t error = hid_.lastError();
            trace_.print("SetupDiEnumDeviceInterfaces failed Error returns: 0x%x\r\n", error);
            if (error == kErrorNoMoreItems) {
                trace_.print("\r\n\r\nfind device over\r\n");
                return kNoReader;
            }
        }
        trace_.print("\r\nnow memberindex is %d\r\n", int(index));
        // Advanced before the first continue, so that no skipped interface is looked at again.
        ++index;
        // A member that could not be enumerated has no interface to look at.
        if (!enumerated) continue;

        uint32_t requiredSize = 0;
        // With no record to fill, this call serves only to learn the size; its result is ignored
        // and requiredSize stays 0 if nothing is reported.
        hid_.getDeviceInterfaceDetail(set_, interfaceData, nullptr, 0, &requiredSize);

        // An interface that was probed but did not match still has its record here.
        releaseDetail();
        // The lower bound leaves room for the size field written below even when requiredSize is
        // 0.
        detail_ = hid_.allocate(std::max<uint32_t>(requiredSize, kDetailRecordFixedSize));
        if (!detail_) {
            trace_.print("%s", gbk::kOutOfMemory);
            return kNoReader;
        }
        trace_.print(GBK_MEMORY_REQUESTED_FORMAT, int(requiredSize));

        // The record starts with the size of its fixed part, not of the whole allocation.
        const uint32_t fixedSize = kDetailRecordFixedSize;
        std::memcpy(detail_, &fixedSize, sizeof fixedSize);
        if (!hid_.getDeviceInterfaceDetail(set_, interfaceData, detail_, requiredSize, nullptr)) {
            trace_.print("SetupDiGetDeviceInterfaceDetail is False\r\n");
            releaseDetail();
            continue;
        }

        if (!probe(connection)) {
            releaseDetail();
            continue;
        }

        // The ids alone are not enough: an interface with the right ids but a feature report
        // length of 0 is passed over.
        if (connection.attributes.vendorId != kReaderVendorId ||
            connection.attributes.productId != kReaderProductId ||
            connection.capabilities.featureReportByteLength < 1)
            continue;

        // The first match ends the search even if this open fails; later interfaces are not tried.
        connection.deviceHandle = hid_.createFile(detailPath(), kGenericReadWrite, kShareReadWrite,
                                                  kOpenExisting, kFlagOverlappedNormal);
        trace_.print("%s", connection.isOpen() ? gbk::kReopenSucceeded : gbk::kReopenFailed);
        trace_.print("%s", gbk::kDeviceFound);
        // A reader that cannot be opened for transfers is no usable reader:
        // reporting success here would only move the failure to the first
        // command.
        return connection.isOpen() ? kOpened : kNoReader;
    }
}

}  // namespace

uint32_t Connection::transferLength(uint32_t bufferSize) const
{
    // A report length of 65 with a 64-byte buffer gives 64; a length of 33 gives 33.
    return std::min<uint32_t>(capabilities.featureReportByteLength, bufferSize);
}

int32_t openReader(HidPlatform& hid, const Trace& trace, Connection& connection)
{
    // The search overwrites deviceHandle, so a handle still held would be lost; this also leaves
    // the connection closed when the search fails.
    closeReader(hid, connection);
    Search search(hid, trace);
    return search.run(connection);
}

void closeReader(HidPlatform& hid, Connection& connection)
{
    if (connection.isOpen()) hid.closeHandle(connection.deviceHandle);
    // Marks the connection closed, which makes a repeated call harmless.
    connection.deviceHandle = kInvalidHandle;
}

}  // namespace reader
