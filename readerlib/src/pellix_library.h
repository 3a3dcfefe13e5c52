// The whole state of the reader library and the operations on it: one
// connection, the newer command set over it, and the trace rendered from
// what the core reports. Its calls take and give what the C exports do,
// and turn the core's errors into the library's statuses.
//
// The exported C functions forward to one process-wide instance; tests build
// their own over the fake platform.
#pragma once

#include <cstdint>

#include "discovery.h"
#include "hid_platform.h"
#include "newer_command_set.h"
#include "trace.h"
#include "trace_renderer.h"

namespace reader {

class PellixLibrary {
public:
    static constexpr uint32_t kReportBufferSize = NewerCommandSet::kReportBufferSize;
    static constexpr uint32_t kAnswerWaitMs = NewerCommandSet::kTiming.answerWaitMs;
    static constexpr uint32_t kFailedTransferPauseMs = NewerCommandSet::kTiming.failurePauseMs;

    // The statuses of the commands.
    static constexpr int32_t kSuccess = 0;
    static constexpr int32_t kFailed = -1;               // also: a null pointer, nothing sent
    static constexpr int32_t kArgumentOutOfRange = -2;   // a count or a mode
    static constexpr int32_t kCodeOutOfRange = -3;       // a format code

    PellixLibrary(platform::HidPlatform& hid, TraceSink* trace);

    // Connection.
    int32_t open();
    void close();

    // Raw transfers over the open connection.
    int32_t setFeature(const uint8_t* data, uint32_t length);
    int32_t getFeature(uint8_t* data);

    // Commands. Outputs are written only on success, but getMode stores a
    // mode of 0, which it reports as a failure.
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
    platform::HidPlatform& hid_;
    PellixTraceRenderer trace_;
    Connection connection_;
    NewerCommandSet commands_{hid_, connection_};
};

}  // namespace reader
