// A caller's output buffer of exactly the promised size, on the heap, so a
// write past it is caught by AddressSanitizer; it starts as canary bytes so
// a write into it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class CallerBuffer {
public:
    static constexpr uint8_t kCanary = 0xEE;

    explicit CallerBuffer(size_t size) : size_(size), bytes_(new uint8_t[size])
    {
        if (size_) std::memset(bytes_.get(), kCanary, size_);
    }
    uint8_t* get() const { return bytes_.get(); }
    size_t size() const { return size_; }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    // No byte from first on was written.
    bool untouchedFrom(size_t first) const
    {
        for (size_t i = first; i < size_; ++i)
            if (bytes_[i] != kCanary) return false;
        return true;
    }
    bool untouched() const { return untouchedFrom(0); }
    std::vector<uint8_t> copy() const { return {bytes_.get(), bytes_.get() + size_}; }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};
