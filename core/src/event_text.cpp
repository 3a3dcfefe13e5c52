/*
 * Renders search and transfer events as plain text. A search event can yield several lines, since
 * one interface record may carry its index, ids and report lengths, while a transfer event gives a
 * single string. Both functions switch on the event's kind and rely on the sender having filled
 * the fields that kind uses.
 */
#include "reader/event_text.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace reader {
namespace {

__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...)
{
    // Holds 159 characters and the terminator; vsnprintf cuts longer text. Callers append device
    // paths outside the pattern, so the length of a path does not matter here.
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
        // The bytes 0x01 and 0xA5 become "01 a5", and an empty span gives an empty string.
        if (!text.empty()) text += ' ';
        text += format("%02x", unsigned(b));
    }
    return text;
}

}  // namespace

std::vector<std::string> eventLines(const SearchEvent& event)
{
    const std::string path(event.path);
    switch (event.step) {
    case SearchStep::Started: return {"searching the HID interfaces"};
    case SearchStep::NoInterfaceList:
        return {format("the HID interfaces cannot be listed (error %d)", event.error.systemError)};
    case SearchStep::Interface: {
        // A sender of this step must set the interface pointer, as searchReaders does.
        const platform::InterfaceRecord& interface = *event.interface;
        const unsigned index = unsigned(interface.index);
        // Each early return from here on ends the text at the first recorded error, so the lines
        // that would follow are left out.
        if (interface.listing)
            return {format("interface %u cannot be enumerated (error %d)", index,
                           interface.listing->systemError)};
        std::vector<std::string> lines{format("interface %u", index)};
        if (interface.pathRead) {
            lines.push_back(interface.pathRead->failure == Failure::OutOfMemory
                                ? "out of memory"
                                : format("no device path (error %d)", interface.pathRead->systemError));
            return lines;
        }
        // When probe is set, the index line stands alone and the path is not shown.
        if (interface.probe) return lines;
        lines.push_back(interface.path + format(": %04x:%04x release %04x", unsigned(interface.vendorId),
                                                unsigned(interface.productId),
                                                unsigned(interface.release)));
        // With either of these set, the ids line is the last one and the report lengths are left
        // out.
        if (interface.attributes || interface.capabilities) return lines;
        lines.push_back(interface.path + format(": feature report %u bytes, input %u, output %u",
                                                unsigned(interface.featureReportLength),
                                                unsigned(interface.inputReportLength),
                                                unsigned(interface.outputReportLength)));
        return lines;
    }
    case SearchStep::ListEnd: return {"no more interfaces"};
    case SearchStep::Opened: return {"opened " + path};
    case SearchStep::OpenFailed:
        return {"cannot open " + path + format(" (error %d)", event.error.systemError)};
    case SearchStep::Closed: return {"closed"};
    }
    return {};
}

std::string eventText(const TransferEvent& event)
{
    switch (event.kind) {
    // The count is that of the whole report span, padding included.
    case TransferKind::Sent: return "sent " + std::to_string(event.report.size()) + " bytes: " + hexOf(event.report);
    case TransferKind::Fetched: return "fetched " + std::to_string(event.report.size()) + " bytes: " + hexOf(event.report);
    case TransferKind::SendFailed: return format("send failed (error %d)", event.error);
    case TransferKind::FetchFailed: return format("fetch failed (error %d)", event.error);
    case TransferKind::Wait: return format("waiting %u ms", unsigned(event.milliseconds));
    }
    return {};
}

}  // namespace reader
