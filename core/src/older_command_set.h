// The older command set on one opened reader: the ten settings and the
// 20-byte data block. Each command is one request in the 256-byte report
// buffer, a 250 ms wait, the answer fetched (50 ms more for the data
// block) and checked at fixed places; 20 ms pause after any failure.
//
// Statuses are those of the LF library (0, -1); lastFailure() says why.
// Opening the reader around each command is the LF library's own policy
// and stays in it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "answer_decoding.h"
#include "discovery.h"
#include "hid_platform.h"
#include "observer.h"
#include "reader/error.h"

namespace reader {

class OlderCommandSet {
public:
    static constexpr uint32_t kReportBufferSize = 256;
    static constexpr uint32_t kAnswerWaitMs = 250;
    static constexpr uint32_t kReadDataExtraWaitMs = 50;
    static constexpr uint32_t kFailurePauseMs = 20;

    OlderCommandSet(platform::HidPlatform& hid, const Connection& connection)
        : hid_(&hid), connection_(&connection)
    {
    }
    void setObserver(Observer* observer) { observer_ = observer; }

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

    const Error& lastFailure() const { return lastFailure_; }

    // The report buffer, shared with the LF library's raw transfers.
    uint8_t* reportBuffer() { return reportBuffer_; }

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
    void report(const TransferEvent& event) const
    {
        if (observer_) observer_->transfer(event);
    }

    platform::HidPlatform* hid_;
    const Connection* connection_;
    Observer* observer_ = nullptr;
    uint8_t reportBuffer_[kReportBufferSize] = {};
    Error lastFailure_{Failure::NoReader};
};

}  // namespace reader
