#include "trace_renderer.h"

namespace reader {
namespace {

using namespace platform;

void traceGuid(const Trace& trace, const char* label, const Guid& g)
{
    trace.print("%s{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\r\n", label,
                unsigned(g.data1), unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
}

}  // namespace

void PellixTraceRenderer::search(const SearchEvent& event)
{
    switch (event.step) {
    case SearchStep::HidClass:
        traceGuid(trace_, "HID GUID: ", event.guid);
        break;
    case SearchStep::NoDeviceList:
        trace_.print("hDevInfoSet is error\r\n");
        break;
    case SearchStep::Member:
        trace_.print("DevInterfaceData.cbSize: %d\r\n", int(event.member.cbSize));
        trace_.print("DevInterfaceData.flags: %d\r\n", int(event.member.flags));
        traceGuid(trace_, "DevInterfaceData InterfaceClassGuid: ",
                  event.member.interfaceClassGuid);
        if (!event.enumerated) {
            trace_.print("SetupDiEnumDeviceInterfaces failed Error returns: 0x%x\r\n",
                         unsigned(event.error));
            if (event.error == kErrorNoMoreItems) {
                trace_.print("\r\n\r\nfind device over\r\n");
                break;
            }
        }
        trace_.print("\r\nnow memberindex is %d\r\n", int(event.index));
        break;
    case SearchStep::OutOfMemory:
        trace_.print("%s", gbk::kOutOfMemory);
        break;
    case SearchStep::DetailSize:
        trace_.print(GBK_MEMORY_REQUESTED_FORMAT, int(event.size));
        break;
    case SearchStep::NoDetail:
        trace_.print("SetupDiGetDeviceInterfaceDetail is False\r\n");
        break;
    case SearchStep::Attributes:
        trace_.print("HidD_GetAttributes VID:0x%x\r\n", unsigned(event.attributes.vendorId));
        trace_.print("HidD_GetAttributes PID:0x%x\r\n", unsigned(event.attributes.productId));
        trace_.print("HidD_GetAttributes VersionNumber:0x%x\r\n",
                     unsigned(event.attributes.versionNumber));
        break;
    case SearchStep::Capabilities:
        trace_.print("Capabilities.OutputReportByteLength :%d\r\n",
                     int(event.capabilities.outputReportByteLength));
        trace_.print("Capabilities.InputReportByteLength :%d\r\n",
                     int(event.capabilities.inputReportByteLength));
        trace_.print("Capabilities.FeatureReportByteLength :%d\r\n",
                     int(event.capabilities.featureReportByteLength));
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
