#include "tarrow_library.h"

#include <cstring>

#include "frame.h"
#include "lf_command_set.h"

namespace reader {

using namespace lf;

TarrowLibrary::TarrowLibrary(platform::HidPlatform& hid) : hid_(hid) {}

int32_t TarrowLibrary::open()
{
    sentSinceOpen_ = false;
    return openReader(hid_, Trace(), connection_);  // this library writes no trace
}

void TarrowLibrary::close()
{
    closeReader(hid_, connection_);
}

int32_t TarrowLibrary::setFeature(const uint8_t* data, uint32_t length)
{
    if (length > kReportBufferSize || (length > 0 && !data)) return kExchangeFailed;
    std::memset(reportBuffer_, 0, sizeof reportBuffer_);
    if (length > 0) std::memcpy(reportBuffer_, data, length);
    sentSinceOpen_ = true;
    if (hid_.setFeature(connection_.deviceHandle, reportBuffer_,
                        connection_.transferLength(kReportBufferSize)))
        return kSuccess;
    hid_.sleep(kFailurePauseMs);
    return kExchangeFailed;
}

int32_t TarrowLibrary::getFeature()
{
    // The id asked for is the first byte of the last report sent. With none
    // sent since the reader was opened, the buffer may hold a decoded
    // answer; ask for report 1, the id every request uses.
    if (!sentSinceOpen_) reportBuffer_[0] = frame::kReportId;
    if (hid_.getFeature(connection_.deviceHandle, reportBuffer_,
                        connection_.transferLength(kReportBufferSize)))
        return kSuccess;
    hid_.sleep(kFailedFetchPauseMs);
    return kExchangeFailed;
}

int32_t TarrowLibrary::run(const Exchange& exchange)
{
    if (open() != kSuccess) return kNotOpened;

    std::memset(reportBuffer_, 0, sizeof reportBuffer_);
    frame::buildRequest(reportBuffer_, exchange.code, exchange.payload);
    const uint32_t length = connection_.transferLength(kReportBufferSize);

    bool accepted = false;
    if (hid_.setFeature(connection_.deviceHandle, reportBuffer_, length)) {
        hid_.sleep(kAnswerWaitMs);
        if (hid_.getFeature(connection_.deviceHandle, reportBuffer_, length)) {
            if (exchange.extraWaitMs) hid_.sleep(exchange.extraWaitMs);
            accepted = exchange.accept(lf::decodeAnswer(reportBuffer_, length));
        }
    }
    if (!accepted) hid_.sleep(kFailurePauseMs);
    close();
    return accepted ? kSuccess : kExchangeFailed;
}

int32_t TarrowLibrary::setValue(uint8_t code, uint8_t value)
{
    const uint8_t response = frame::responseCodeFor(code);
    return run({code, {&value, 1}, 0,
                [=](const Answer& answer) { return isStatusAnswer(answer, response); }});
}

int32_t TarrowLibrary::getValue(uint8_t code, uint8_t* value)
{
    if (!value) return kExchangeFailed;
    const uint8_t response = frame::responseCodeFor(code);
    return run({code, {}, 0, [=](const Answer& answer) {
                    const auto b = oneByteAnswer(answer, response);
                    if (b) *value = *b;
                    return b.has_value();
                }});
}

int32_t TarrowLibrary::getVersion(uint8_t* data, uint8_t* length)
{
    if (!data || !length) return kExchangeFailed;
    const uint8_t response = frame::responseCodeFor(kGetVersion);
    return run({kGetVersion, {}, 0, [=](const Answer& answer) {
                    const auto payload = countedAnswer(answer, response);
                    if (!payload) return false;
                    if (!payload->empty()) std::memcpy(data, payload->data(), payload->size());
                    *length = uint8_t(payload->size());
                    return true;
                }});
}

int32_t TarrowLibrary::setIDFormat(uint8_t code) { return setValue(kSetIDFormat, code); }
int32_t TarrowLibrary::getIDFormat(uint8_t* code) { return getValue(kGetIDFormat, code); }
int32_t TarrowLibrary::setICFormat(uint8_t code) { return setValue(kSetICFormat, code); }
int32_t TarrowLibrary::getICFormat(uint8_t* code) { return getValue(kGetICFormat, code); }
int32_t TarrowLibrary::setICFormat2(uint8_t code) { return setValue(kSetICFormat2, code); }
int32_t TarrowLibrary::getICFormat2(uint8_t* code) { return getValue(kGetICFormat2, code); }
int32_t TarrowLibrary::setEndFormat(uint8_t code) { return setValue(kSetEndFormat, code); }
int32_t TarrowLibrary::setMode(uint8_t mode) { return setValue(kSetMode, mode); }
int32_t TarrowLibrary::getMode(uint8_t* mode) { return getValue(kGetMode, mode); }

int32_t TarrowLibrary::writeData(const uint8_t* data)
{
    if (!data) return kExchangeFailed;
    uint8_t block[kDataBlockSize];
    std::memcpy(block, data, kDataBlockSize);
    const uint8_t response = frame::responseCodeFor(kWriteData);
    return run({kWriteData, block, 0,
                [=](const Answer& answer) { return isStatusAnswer(answer, response); }});
}

int32_t TarrowLibrary::readData(uint8_t* data)
{
    if (!data) return kExchangeFailed;
    const uint8_t response = frame::responseCodeFor(kReadData);
    return run({kReadData, {}, kReadDataExtraWaitMs, [=](const Answer& answer) {
                    const auto block = blockAnswer(answer, response);
                    if (block) std::memcpy(data, block->data(), kDataBlockSize);
                    return block.has_value();
                }});
}

}  // namespace reader
