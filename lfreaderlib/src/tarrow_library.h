// The whole state of the LF reader library and the operations on it.
//
// Every command opens the reader, makes one exchange in the 256-byte report
// buffer and closes the reader again. A command given a null pointer for
// bytes it must read or write returns -1 before the search. The exported C
// functions forward to one process-wide instance; tests build their own
// over the fake platform.
#pragma once

#include <cstdint>

#include "discovery.h"
#include "hid_platform.h"
#include "older_command_set.h"

namespace reader {

class TarrowLibrary {
public:
    static constexpr uint32_t kReportBufferSize = OlderCommandSet::kReportBufferSize;
    static constexpr uint32_t kAnswerWaitMs = OlderCommandSet::kTiming.answerWaitMs;
    static constexpr uint32_t kReadDataExtraWaitMs = OlderCommandSet::kReadDataExtraWaitMs;
    static constexpr uint32_t kFailurePauseMs = OlderCommandSet::kTiming.failurePauseMs;
    static constexpr uint32_t kFailedFetchPauseMs = 200;

    // The statuses of the commands.
    static constexpr int32_t kSuccess = 0;
    static constexpr int32_t kFailed = -1;
    static constexpr int32_t kNotOpened = -2;  // no reader could be opened for the command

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
    // Opens the reader, runs one command of the set and closes it again.
    template <typename Command>
    int32_t once(Command&& command);

    platform::HidPlatform& hid_;
    Connection connection_;
    OlderCommandSet commands_{hid_, connection_};
    bool sentSinceOpen_ = false;
};

}  // namespace reader
