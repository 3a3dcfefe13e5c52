// A hidraw node opened for feature reports; the descriptor is closed with it.
#pragma once

#include "hid_platform.h"

namespace reader::platform {

class HidrawDevice final : public Device {
public:
    explicit HidrawDevice(int fd) : fd_(fd) {}
    ~HidrawDevice() override;

    Status setFeature(std::span<const uint8_t> report) override;
    Status getFeature(std::span<uint8_t> report) override;

private:
    int fd_;
};

}  // namespace reader::platform
