#include "frame.h"

#include <algorithm>

namespace reader::frame {

uint8_t checkByte(uint8_t code, std::span<const uint8_t> payload)
{
    uint8_t check = uint8_t(code ^ uint8_t(payload.size()));
    for (uint8_t b : payload) check ^= b;
    return check;
}

size_t buildRequest(std::span<uint8_t> out, uint8_t code, std::span<const uint8_t> payload)
{
    const size_t size = kFramingBytes + payload.size();
    if (payload.size() > 0xFF || size > out.size()) return 0;
    out[kReportIdOffset] = kReportId;
    out[kStartOffset] = kStartByte;
    out[kCodeOffset] = code;
    out[kLengthOffset] = uint8_t(payload.size());
    std::copy(payload.begin(), payload.end(), out.begin() + kPayloadOffset);
    out[kPayloadOffset + payload.size()] = checkByte(code, payload);
    out[kPayloadOffset + payload.size() + 1] = kEndByte;
    return size;
}

}  // namespace reader::frame
