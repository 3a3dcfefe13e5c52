// The newer command set on one opened reader: the eleven commands, each a
// request in the 33-byte report buffer, a 200 ms wait and the answer
// scanned for its frame.
//
// Statuses are those of the reader library (0, -1, -2, -3); lastFailure()
// says why the last call failed. Outputs are written only on success
// (getMode also stores a mode of 0, which it reports as a failure). A null
// pointer for bytes a call must read or write gives -1 with nothing sent.
#pragma once

#include <cstdint>
#include <span>

#include "discovery.h"
#include "hid_platform.h"
#include "observer.h"
#include "reader/error.h"
#include "response_parser.h"

namespace reader {

class NewerCommandSet {
public:
    static constexpr uint32_t kReportBufferSize = 33;  // report id + 32 data bytes
    static constexpr uint32_t kRequestSize = 32;
    static constexpr uint32_t kAnswerWaitMs = 200;
    static constexpr uint32_t kFailedTransferPauseMs = 20;

    NewerCommandSet(platform::HidPlatform& hid, const Connection& connection)
        : hid_(&hid), connection_(&connection)
    {
    }
    void setObserver(Observer* observer) { observer_ = observer; }

    // Raw transfers over the open connection.
    int32_t setFeature(const uint8_t* data, uint32_t length);
    int32_t getFeature(uint8_t* data);
    // Reads report reportId, whatever was sent last.
    int32_t getFeature(uint8_t reportId, uint8_t* data)
    {
        reportBuffer_[0] = reportId;
        return getFeature(data);
    }

    int32_t getVersion(uint8_t* data, uint8_t* length);
    int32_t setICFormat(const uint8_t* codes, uint8_t count);
    int32_t getICFormat(uint8_t* data, uint8_t* length);
    int32_t setICFormat2(const uint8_t* codes, uint8_t count);
    int32_t getICFormat2(uint8_t* data, uint8_t* length);
    int32_t setEnter(uint8_t value);
    int32_t getEnter(uint8_t* value);
    int32_t setIDFormat(const uint8_t* codes, uint8_t count);
    int32_t getIDFormat(uint8_t* data, uint8_t* length);
    int32_t setMode(uint8_t mode);
    int32_t getMode(uint8_t* mode);

    // Why the last call that failed did; meaningless after a success.
    const Error& lastFailure() const { return lastFailure_; }

private:
    int32_t setList(uint8_t code, const uint8_t* codes, uint8_t count,
                    uint8_t maxCount, uint8_t maxCode);
    int32_t setValue(uint8_t code, uint8_t value);
    int32_t getList(uint8_t code, uint8_t* data, uint8_t* length);
    int32_t getValue(uint8_t code, uint8_t* value);
    // Sends a 32-byte request, waits, reads and parses the answer; 0 when a
    // complete frame with the expected response code came back.
    int32_t exchange(const uint8_t* request, uint8_t commandCode);
    bool acknowledged() const;
    int32_t fail(Failure failure, uint32_t systemError = 0);
    void report(const TransferEvent& event) const
    {
        if (observer_) observer_->transfer(event);
    }

    platform::HidPlatform* hid_;
    const Connection* connection_;
    Observer* observer_ = nullptr;
    uint8_t reportBuffer_[kReportBufferSize] = {};
    uint8_t receiveBuffer_[kReportBufferSize] = {};
    ResponseParser parser_;
    Error lastFailure_{Failure::NoReader};
};

// The failure a platform error of a transfer stands for.
Failure transferFailure(const Error& error);

}  // namespace reader
