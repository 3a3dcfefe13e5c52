#include "trace_renderer.h"

namespace reader {
namespace {

using platform::InterfaceRecord;

// The trace speaks of each interface in the terms of the Windows device-
// setup calls the library was first built on; its lines are rendered from
// the platform's records with the values those calls give.
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

// The HID interface class, as HidD_GetHidGuid reports it.
constexpr Guid kHidInterfaceClass{
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
// SP_DEVICE_INTERFACE_DATA as a 32-bit build sizes it.
constexpr int kDeviceInterfaceDataSize = 28;
// SPINT_ACTIVE: the flags of a listed, present interface.
constexpr int kInterfaceActive = 0x1;
// ERROR_NO_MORE_ITEMS: how SetupDiEnumDeviceInterfaces says the list is over.
constexpr unsigned kErrorNoMoreItems = 259;
// A detail record: a 32-bit cbSize followed by the NUL-terminated path.
constexpr uint32_t kDetailPathOffset = 4;

void traceGuid(const Trace& trace, const char* label, const Guid& g)
{
    trace.print("%s{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\r\n", label,
                unsigned(g.data1), unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
}

// The interface data record as SetupDiEnumDeviceInterfaces leaves it: never
// filled when the call failed.
void traceMember(const Trace& trace, bool listed)
{
    trace.print("DevInterfaceData.cbSize: %d\r\n", kDeviceInterfaceDataSize);
    trace.print("DevInterfaceData.flags: %d\r\n", listed ? kInterfaceActive : 0);
    traceGuid(trace, "DevInterfaceData InterfaceClassGuid: ", listed ? kHidInterfaceClass : Guid{});
}

uint32_t detailRecordSize(const InterfaceRecord& interface)
{
    if (interface.pathRecordSize) return *interface.pathRecordSize;
    return kDetailPathOffset + uint32_t(interface.path.size()) + 1;
}

void traceInterface(const Trace& trace, const InterfaceRecord& interface)
{
    traceMember(trace, !interface.listing);
    if (interface.listing)
        trace.print("SetupDiEnumDeviceInterfaces failed Error returns: 0x%x\r\n",
                    unsigned(interface.listing->systemError));
    trace.print("\r\nnow memberindex is %d\r\n", int(interface.index));
    if (interface.listing) return;

    if (interface.pathRead && interface.pathRead->failure == Failure::OutOfMemory) {
        trace.print("%s", gbk::kOutOfMemory);
        return;
    }
    trace.print(GBK_MEMORY_REQUESTED_FORMAT, int(detailRecordSize(interface)));
    if (interface.pathRead) {
        trace.print("SetupDiGetDeviceInterfaceDetail is False\r\n");
        return;
    }
    // An interface that cannot be opened to be looked at leaves no line.
    if (interface.probe) return;
    trace.print("HidD_GetAttributes VID:0x%x\r\n", unsigned(interface.vendorId));
    trace.print("HidD_GetAttributes PID:0x%x\r\n", unsigned(interface.productId));
    trace.print("HidD_GetAttributes VersionNumber:0x%x\r\n", unsigned(interface.release));
    if (interface.attributes || interface.capabilities) return;
    trace.print("Capabilities.OutputReportByteLength :%d\r\n", int(interface.outputReportLength));
    trace.print("Capabilities.InputReportByteLength :%d\r\n", int(interface.inputReportLength));
    trace.print("Capabilities.FeatureReportByteLength :%d\r\n", int(interface.featureReportLength));
}

}  // namespace

void PellixTraceRenderer::search(const SearchEvent& event)
{
    switch (event.step) {
    case SearchStep::Started:
        traceGuid(trace_, "HID GUID: ", kHidInterfaceClass);
        break;
    case SearchStep::NoInterfaceList:
        trace_.print("hDevInfoSet is error\r\n");
        break;
    case SearchStep::Interface:
        traceInterface(trace_, *event.interface);
        break;
    case SearchStep::ListEnd:
        traceMember(trace_, false);
        trace_.print("SetupDiEnumDeviceInterfaces failed Error returns: 0x%x\r\n", kErrorNoMoreItems);
        trace_.print("\r\n\r\nfind device over\r\n");
        break;
    case SearchStep::Opened:
        trace_.print("%s", gbk::kReopenSucceeded);
        trace_.print("%s", gbk::kDeviceFound);
        break;
    case SearchStep::OpenFailed:
        trace_.print("%s", gbk::kReopenFailed);
        trace_.print("%s", gbk::kDeviceFound);
        break;
    case SearchStep::Closed:
        trace_.print("CloseHandle\r\n");
        break;
    }
}

void PellixTraceRenderer::transfer(const TransferEvent& event)
{
    if (event.kind == TransferKind::SendFailed)
        trace_.print("DevSetFeature Error Code :%d\r\n", int(event.error));
    else if (event.kind == TransferKind::FetchFailed)
        trace_.print("DevGetFeature Error Code :%d\r\n", int(event.error));
}

}  // namespace reader
