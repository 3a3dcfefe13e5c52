#include "pellix_library.h"

#include <algorithm>
#include <cstring>

#include "command_set.h"
#include "frame.h"

namespace reader {

PellixLibrary::PellixLibrary(platform::HidPlatform& hid, TraceSink* trace)
    : hid_(hid), trace_(trace)
{
}

int32_t PellixLibrary::open()
{
    return openReader(hid_, trace_, connection_);
}

void PellixLibrary::close()
{
    closeReader(hid_, connection_);
    trace_.print("CloseHandle\r\n");
}

int32_t PellixLibrary::setFeature(const uint8_t* data, uint32_t length)
{
    if (length > kReportBufferSize || (length > 0 && !data)) return commands::kExchangeFailed;
    std::memset(reportBuffer_, 0, sizeof reportBuffer_);
    if (length > 0) std::memcpy(reportBuffer_, data, length);
    if (hid_.setFeature(connection_.deviceHandle, reportBuffer_,
                        connection_.transferLength(kReportBufferSize)))
        return commands::kSuccess;
    trace_.print("DevSetFeature Error Code :%d\r\n", int(hid_.lastError()));
    hid_.sleep(kFailedTransferPauseMs);
    return commands::kExchangeFailed;
}

int32_t PellixLibrary::getFeature(uint8_t* data)
{
    // Without room for the report nothing is read: a read may consume the
    // reader's answer.
    if (!data) return commands::kExchangeFailed;
    // The report id asked for is whatever stands first in the buffer: the
    // id of the last report sent or read.
    const uint32_t length = connection_.transferLength(kReportBufferSize);
    if (hid_.getFeature(connection_.deviceHandle, reportBuffer_, length)) {
        std::memcpy(data, reportBuffer_, length);
        return commands::kSuccess;
    }
    trace_.print("DevGetFeature Error Code :%d\r\n", int(hid_.lastError()));
    hid_.sleep(kFailedTransferPauseMs);
    return commands::kExchangeFailed;
}

int32_t PellixLibrary::exchange(const uint8_t* request, uint8_t commandCode)
{
    if (setFeature(request, kRequestSize) != commands::kSuccess) return commands::kExchangeFailed;
    hid_.sleep(kAnswerWaitMs);
    std::memset(receiveBuffer_, 0, kRequestSize);
    if (getFeature(receiveBuffer_) != commands::kSuccess) return commands::kExchangeFailed;
    parser_.parse(std::span<const uint8_t>(receiveBuffer_, ResponseParser::kScannedBytes));
    if (!parser_.frameComplete) return commands::kExchangeFailed;
    parser_.frameComplete = false;
    if (parser_.responseCode != frame::responseCodeFor(commandCode))
        return commands::kExchangeFailed;
    return commands::kSuccess;
}

}  // namespace reader
