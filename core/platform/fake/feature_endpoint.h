// What stands behind a fake HID interface: something that takes and hands
// out feature reports, as a reader does. The virtual reader is one.
#pragma once

#include <cstdint>
#include <span>

namespace reader::platform {

class FeatureEndpoint {
public:
    virtual ~FeatureEndpoint() = default;
    // 0, or the error the transfer fails with.
    virtual int setFeature(std::span<const uint8_t> report) = 0;
    virtual int getFeature(std::span<uint8_t> report) = 0;
};

}  // namespace reader::platform
