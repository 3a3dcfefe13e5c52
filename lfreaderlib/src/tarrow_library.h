// The whole state of the LF reader library and the operations on it.
//
// Every command opens the reader, makes one exchange in the 256-byte report
// buffer and closes the reader again. A command given a null pointer for
// bytes it must read or write returns -1 before the search. The exported C functions forward to
// one process-wide instance; tests build their own over the fake platform.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "answer_decoding.h"
#include "discovery.h"
#include "hid_platform.h"

namespace reader {

class TarrowLibrary {
public:
    static constexpr uint32_t kReportBufferSize = 256;
    static constexpr uint32_t kAnswerWaitMs = 250;
    static constexpr uint32_t kReadDataExtraWaitMs = 50;
    static constexpr uint32_t kFailurePauseMs = 20;
    static constexpr uint32_t kFailedFetchPauseMs = 200;

    explicit TarrowLibrary(platform::HidPlatform& hid);

    int32_t open();
    void close();
    int32_t setFeature(const uint8_t* data, uint32_t length);
    int32_t getFeature();

    int32_t getVersion(uint8_t* data, uint8_t* length);
    int32_t setIDFormat(uint8_t code);
    int32_t getIDFormat(uint8_t* code);
    int32_t setICFormat(uint8_t code);
    int32_t getICFormat(uint8_t* code);
    int32_t setICFormat2(uint8_t code);
    int32_t getICFormat2(uint8_t* code);
    int32_t setEndFormat(uint8_t code);
    int32_t setMode(uint8_t mode);
    int32_t getMode(uint8_t* mode);
    int32_t writeData(const uint8_t* data);
    int32_t readData(uint8_t* data);

    const Connection& connection() const { return connection_; }

private:
    // Checks the answer and, when it is accepted, writes the caller's
    // outputs; false rejects it.
    using AnswerCheck = std::function<bool(const lf::Answer&)>;
    struct Exchange {
        uint8_t code;
        std::span<const uint8_t> payload;
        uint32_t extraWaitMs;
        AnswerCheck accept;
    };
    int32_t run(const Exchange& exchange);
    int32_t setValue(uint8_t code, uint8_t value);
    int32_t getValue(uint8_t code, uint8_t* value);

    platform::HidPlatform& hid_;
    Connection connection_;
    uint8_t reportBuffer_[kReportBufferSize] = {};
    bool sentSinceOpen_ = false;
};

}  // namespace reader
