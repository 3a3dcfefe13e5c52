/*
 * Builds the fake platform's interface from a DeviceSpec. The report lengths come from parsing the
 * descriptor, not from featureLength directly, so a device with its own descriptor gets the
 * lengths that one declares.
 */
#include "device_spec.h"

#include "report_descriptor.h"
#include "report_descriptors.h"

namespace sim {

std::vector<uint8_t> DeviceSpec::descriptor() const
{
    return reportDescriptor.empty() ? readerReportDescriptor(featureLength) : reportDescriptor;
}

reader::platform::FakeInterface fakeInterfaceFor(const DeviceSpec& device, std::string path)
{
    reader::platform::FakeInterface iface;
    iface.path = std::move(path);
    iface.vendorId = device.vendorId;
    iface.productId = device.productId;
    iface.versionNumber = device.releaseNumber;
    // The report lengths as the Linux backend computes them from the descriptor.
    const auto lengths = reader::platform::parseReportLengths(device.descriptor());
    if (lengths) {
        iface.inputLength = lengths->input;
        iface.outputLength = lengths->output;
        iface.featureLength = lengths->feature;
    } else {
        // A descriptor that cannot be parsed still yields an interface, marked as failing its
        // capabilities query.
        iface.capabilitiesFail = true;
    }
    iface.serial = device.serial;
    iface.hasSerial = !device.serial.empty();
    iface.reader = device.endpoint ? device.endpoint : device.reader;
    iface.unplugAfterRequests = device.unplugAfterRequests;
    // Set on the reader even when an endpoint answers in its place.
    if (device.reader) device.reader->setFault(device.fault);
    return iface;
}

}  // namespace sim
