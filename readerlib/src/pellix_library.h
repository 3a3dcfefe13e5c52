// The whole state of the reader library and the operations on it: one
// connection, the newer command set over it, and the trace rendered from
// what the core reports.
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
    static constexpr uint32_t kRequestSize = NewerCommandSet::kRequestSize;
    static constexpr uint32_t kAnswerWaitMs = NewerCommandSet::kAnswerWaitMs;
    static constexpr uint32_t kFailedTransferPauseMs = NewerCommandSet::kFailedTransferPauseMs;

    PellixLibrary(platform::HidPlatform& hid, TraceSink* trace);

    // Connection.
    int32_t open();
    void close();

    // Raw transfers over the open connection.
    int32_t setFeature(const uint8_t* data, uint32_t length) { return commands_.setFeature(data, length); }
    int32_t getFeature(uint8_t* data) { return commands_.getFeature(data); }

    // Commands; see NewerCommandSet.
    int32_t getVersion(uint8_t* data, uint8_t* length) { return commands_.getVersion(data, length); }
    int32_t setICFormat(const uint8_t* codes, uint8_t count) { return commands_.setICFormat(codes, count); }
    int32_t getICFormat(uint8_t* data, uint8_t* length) { return commands_.getICFormat(data, length); }
    int32_t setICFormat2(const uint8_t* codes, uint8_t count) { return commands_.setICFormat2(codes, count); }
    int32_t getICFormat2(uint8_t* data, uint8_t* length) { return commands_.getICFormat2(data, length); }
    int32_t setEnter(uint8_t value) { return commands_.setEnter(value); }
    int32_t getEnter(uint8_t* value) { return commands_.getEnter(value); }
    int32_t setIDFormat(const uint8_t* codes, uint8_t count) { return commands_.setIDFormat(codes, count); }
    int32_t getIDFormat(uint8_t* data, uint8_t* length) { return commands_.getIDFormat(data, length); }
    int32_t setMode(uint8_t mode) { return commands_.setMode(mode); }
    int32_t getMode(uint8_t* mode) { return commands_.getMode(mode); }

    const Connection& connection() const { return connection_; }

private:
    platform::HidPlatform& hid_;
    PellixTraceRenderer trace_;
    Connection connection_;
    NewerCommandSet commands_{hid_, connection_};
};

}  // namespace reader
