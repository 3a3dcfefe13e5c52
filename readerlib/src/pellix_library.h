// The whole state of the reader library and the operations on it.
//
// The exported C functions forward to one process-wide instance; tests build
// their own over the fake platform.
#pragma once

#include <cstdint>

#include "discovery.h"
#include "hid_platform.h"
#include "response_parser.h"
#include "trace.h"

namespace reader {

class PellixLibrary {
public:
    static constexpr uint32_t kReportBufferSize = 33;  // report id + 32 data bytes
    static constexpr uint32_t kRequestSize = 32;
    static constexpr uint32_t kAnswerWaitMs = 200;
    static constexpr uint32_t kFailedTransferPauseMs = 20;

    PellixLibrary(platform::HidPlatform& hid, TraceSink* trace);

    // Connection.
    int32_t open();
    void close();

    // Raw transfers over the open connection.
    int32_t setFeature(const uint8_t* data, uint32_t length);
    int32_t getFeature(uint8_t* data);

    // Commands; outputs are written only on success (DevGetMode also stores a
    // mode of 0, which it reports as a failure). A null pointer for bytes a
    // call must read or write gives -1 with nothing sent.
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

    const Connection& connection() const { return connection_; }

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

    platform::HidPlatform& hid_;
    Trace trace_;
    Connection connection_;
    uint8_t reportBuffer_[kReportBufferSize] = {};
    uint8_t receiveBuffer_[kReportBufferSize] = {};
    ResponseParser parser_;
};

}  // namespace reader
