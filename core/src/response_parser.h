// Finds an answer frame anywhere in the first 32 bytes of a reply report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace reader {

class ResponseParser {
public:
    static constexpr size_t kScannedBytes = 32;
    static constexpr size_t kDataCapacity = 32;

    // Scans report[0..31] (fewer if shorter) and leaves its findings in the
    // fields below. Stops after the first complete frame.
    void parse(std::span<const uint8_t> report);

    bool frameComplete = false;
    uint8_t responseCode = 0;
    uint8_t responseLength = 0;
    uint8_t responseData[kDataCapacity] = {};
    uint8_t responseCount = 0;

private:
    enum State : uint8_t { kHunting, kCode, kLength, kPayload, kCheck, kEnd };
    void restart();

    State state_ = kHunting;
    uint8_t check_ = 0;
};

}  // namespace reader
