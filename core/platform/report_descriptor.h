// Report lengths from a HID report descriptor.
//
// The lengths are reported the way the HID class driver of the original
// platform reports them in its capabilities: for each kind of report, the
// largest report in bytes plus one byte for the report id, whether or not the
// device numbers its reports; 0 when the device has no report of that kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace reader::platform {

struct ReportLengths {
    uint16_t input = 0;
    uint16_t output = 0;
    uint16_t feature = 0;
    uint16_t usagePage = 0;  // of the first top-level collection
    uint16_t usage = 0;
};

// Nullopt for a descriptor that cannot be walked (an item running past the
// end, a Pop without Push, a report size or count the lengths cannot hold).
std::optional<ReportLengths> parseReportLengths(std::span<const uint8_t> descriptor);

}  // namespace reader::platform
