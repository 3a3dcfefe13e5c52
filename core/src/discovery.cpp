#include "discovery.h"

#include <algorithm>
#include <cstring>

namespace reader {
namespace {

using namespace platform;

// Everything one search holds, released on every path out of it.
class Search {
public:
    Search(HidPlatform& hid, Observer* observer) : hid_(hid), observer_(observer) {}
    ~Search()
    {
        releaseDetail();
        if (set_ != kInvalidDeviceInfoSet) hid_.destroyDeviceInfoList(set_);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    SearchResult run(Connection& connection, const Chooser& choose);

private:
    void releaseDetail()
    {
        if (detail_) hid_.release(detail_);
        detail_ = nullptr;
    }
    const char* detailPath() const { return static_cast<const char*>(detail_) + kDetailPathOffset; }
    bool probe(Connection& connection);
    void report(SearchEvent event) const
    {
        if (observer_) observer_->search(event);
    }

    HidPlatform& hid_;
    Observer* observer_;
    DeviceInfoSet set_ = kInvalidDeviceInfoSet;
    void* detail_ = nullptr;
};

// Reads attributes and capabilities through a probe handle. False passes
// the interface over.
bool Search::probe(Connection& connection)
{
    const Handle probe =
        hid_.createFile(detailPath(), kAccessNone, kShareReadWrite, kOpenExisting, kFlagsNone);
    if (probe == kInvalidHandle) return false;

    const bool attributesRead = hid_.getAttributes(probe, connection.attributes);
    report({.step = SearchStep::Attributes, .path = detailPath(),
            .attributes = connection.attributes});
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
        hid_.freePreparsedData(preparsed);
    }
    hid_.closeHandle(probe);
    if (!capsRead) {
        connection.capabilities = HidpCaps{};
        return false;
    }
    report({.step = SearchStep::Capabilities, .path = detailPath(),
            .capabilities = connection.capabilities});
    return true;
}

SearchResult Search::run(Connection& connection, const Chooser& choose)
{
    SearchResult result;
    const Guid hidGuid = hid_.hidGuid();
    report({.step = SearchStep::HidClass, .guid = hidGuid});

    set_ = hid_.getClassDevs(hidGuid, kPresentInterfaces);
    if (set_ == kInvalidDeviceInfoSet) {
        report({.step = SearchStep::NoDeviceList, .error = hid_.lastError()});
        result.status = kNoDeviceInfoSet;
        return result;
    }

    DeviceInterfaceData interfaceData;
    for (uint32_t index = 0;; ) {
        interfaceData.cbSize = kDeviceInterfaceDataSize;
        const bool enumerated = hid_.enumDeviceInterfaces(set_, hidGuid, index, interfaceData);
        const uint32_t error = enumerated ? 0 : hid_.lastError();
        report({.step = SearchStep::Member, .index = index, .enumerated = enumerated,
                .error = error, .member = interfaceData});
        if (!enumerated && error == kErrorNoMoreItems) return result;
        ++index;
        // A member that could not be enumerated has no interface to look at.
        if (!enumerated) continue;

        uint32_t requiredSize = 0;
        hid_.getDeviceInterfaceDetail(set_, interfaceData, nullptr, 0, &requiredSize);

        releaseDetail();
        detail_ = hid_.allocate(std::max<uint32_t>(requiredSize, kDetailRecordFixedSize));
        if (!detail_) {
            report({.step = SearchStep::OutOfMemory});
            result.outOfMemory = true;
            return result;
        }
        report({.step = SearchStep::DetailSize, .size = requiredSize});

        const uint32_t fixedSize = kDetailRecordFixedSize;
        std::memcpy(detail_, &fixedSize, sizeof fixedSize);
        if (!hid_.getDeviceInterfaceDetail(set_, interfaceData, detail_, requiredSize, nullptr)) {
            report({.step = SearchStep::NoDetail, .error = hid_.lastError()});
            releaseDetail();
            continue;
        }

        if (!probe(connection)) {
            releaseDetail();
            continue;
        }

        if (connection.attributes.vendorId != kReaderVendorId ||
            connection.attributes.productId != kReaderProductId ||
            connection.capabilities.featureReportByteLength < 1)
            continue;

        const Choice choice =
            choose({detailPath(), connection.attributes, connection.capabilities});
        if (choice == Choice::PassOver) continue;
        if (choice == Choice::Stop) return result;

        result.path = detailPath();
        connection.deviceHandle = hid_.createFile(detailPath(), kGenericReadWrite, kShareReadWrite,
                                                  kOpenExisting, kFlagOverlappedNormal);
        if (connection.isOpen()) {
            report({.step = SearchStep::Opened, .path = detailPath()});
            result.status = kOpened;
        } else {
            result.openFailed = true;
            result.openError = hid_.lastError();
            report({.step = SearchStep::OpenFailed, .error = result.openError,
                    .path = detailPath()});
        }
        // A reader that cannot be opened for transfers is no usable reader:
        // reporting success here would only move the failure to the first
        // command.
        return result;
    }
}

}  // namespace

uint32_t Connection::transferLength(uint32_t bufferSize) const
{
    return std::min<uint32_t>(capabilities.featureReportByteLength, bufferSize);
}

SearchResult searchReaders(HidPlatform& hid, Observer* observer, Connection& connection,
                           const Chooser& choose)
{
    closeReader(hid, connection);
    Search search(hid, observer);
    return search.run(connection, choose);
}

int32_t openReader(HidPlatform& hid, Observer* observer, Connection& connection)
{
    return searchReaders(hid, observer, connection, [](const Candidate&) { return Choice::Open; })
        .status;
}

void closeReader(HidPlatform& hid, Connection& connection)
{
    if (connection.isOpen()) hid.closeHandle(connection.deviceHandle);
    connection.deviceHandle = kInvalidHandle;
}

}  // namespace reader
