// HID report descriptors of the devices the benches put on a machine.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// A vendor-defined descriptor whose feature reports 1 (requests, binary
// answers) and 2 (hex-text answers) take featureLength bytes with the id;
// with a length of 0 the device has an input report and no feature report.
std::vector<uint8_t> readerReportDescriptor(uint16_t featureLength);
// A plain boot keyboard: input and output reports, no feature report.
std::vector<uint8_t> keyboardReportDescriptor();

}  // namespace sim
