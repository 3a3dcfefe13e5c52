#include "reader/event_text.h"

#include <cstdarg>
#include <cstdio>

namespace reader {
namespace {

__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...)
{
    char line[160];
    va_list values;
    va_start(values, pattern);
    std::vsnprintf(line, sizeof line, pattern, values);
    va_end(values);
    return line;
}

std::string hexOf(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += format("%02x", unsigned(b));
    }
    return text;
}

}  // namespace

std::string eventText(const SearchEvent& event)
{
    const std::string path(event.path);
    switch (event.step) {
    case SearchStep::HidClass: return "searching the HID interfaces";
    case SearchStep::NoDeviceList: return format("the HID interfaces cannot be listed (error %u)", unsigned(event.error));
    case SearchStep::Member:
        if (event.enumerated) return format("interface %u", unsigned(event.index));
        if (event.error == platform::kErrorNoMoreItems) return "no more interfaces";
        return format("interface %u cannot be enumerated (error %u)", unsigned(event.index), unsigned(event.error));
    case SearchStep::OutOfMemory: return "out of memory";
    case SearchStep::DetailSize: return {};
    case SearchStep::NoDetail: return format("no device path (error %u)", unsigned(event.error));
    case SearchStep::Attributes:
        return path + format(": %04x:%04x release %04x", unsigned(event.attributes.vendorId),
                             unsigned(event.attributes.productId),
                             unsigned(event.attributes.versionNumber));
    case SearchStep::Capabilities:
        return path + format(": feature report %u bytes, input %u, output %u",
                             unsigned(event.capabilities.featureReportByteLength),
                             unsigned(event.capabilities.inputReportByteLength),
                             unsigned(event.capabilities.outputReportByteLength));
    case SearchStep::Opened: return "opened " + path;
    case SearchStep::OpenFailed: return "cannot open " + path + format(" (error %u)", unsigned(event.error));
    case SearchStep::Closed: return "closed";
    }
    return {};
}

std::string eventText(const TransferEvent& event)
{
    switch (event.kind) {
    case TransferKind::Sent: return format("sent %zu bytes: ", event.report.size()) + hexOf(event.report);
    case TransferKind::Fetched: return format("fetched %zu bytes: ", event.report.size()) + hexOf(event.report);
    case TransferKind::SendFailed: return format("send failed (error %u)", unsigned(event.error));
    case TransferKind::FetchFailed: return format("fetch failed (error %u)", unsigned(event.error));
    case TransferKind::Wait: return format("waiting %u ms", unsigned(event.milliseconds));
    }
    return {};
}

}  // namespace reader
