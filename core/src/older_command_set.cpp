#include "older_command_set.h"

#include <cstring>

#include "frame.h"
#include "lf_command_set.h"
#include "newer_command_set.h"

namespace reader {

using namespace lf;

int32_t OlderCommandSet::run(const Exchange& exchange)
{
    std::memset(reportBuffer_, 0, sizeof reportBuffer_);
    frame::buildRequest(reportBuffer_, exchange.code, exchange.payload);
    const uint32_t length = connection_->transferLength(kReportBufferSize);

    bool accepted = false;
    platform::Clock& clock = hid_->clock();
    if (const Status sendFailed = sendFeature(*hid_, *connection_, {reportBuffer_, length})) {
        report({.kind = TransferKind::SendFailed, .error = sendFailed->systemError});
        lastFailure_ = Error{transferFailure(*sendFailed), sendFailed->systemError, {}};
    } else {
        report({.kind = TransferKind::Sent, .report = {reportBuffer_, length}});
        report({.kind = TransferKind::Wait, .milliseconds = kAnswerWaitMs});
        clock.sleep(kAnswerWaitMs);
        if (const Status fetchFailed = fetchFeature(*hid_, *connection_, {reportBuffer_, length})) {
            report({.kind = TransferKind::FetchFailed, .error = fetchFailed->systemError});
            lastFailure_ = Error{transferFailure(*fetchFailed), fetchFailed->systemError, {}};
        } else {
            report({.kind = TransferKind::Fetched, .report = {reportBuffer_, length}});
            if (exchange.extraWaitMs) {
                report({.kind = TransferKind::Wait, .milliseconds = exchange.extraWaitMs});
                clock.sleep(exchange.extraWaitMs);
            }
            accepted = exchange.accept(lf::decodeAnswer(reportBuffer_, length));
            if (!accepted) lastFailure_ = Error{Failure::WrongAnswer, 0, {}};
        }
    }
    if (!accepted) clock.sleep(kFailurePauseMs);
    return accepted ? kSuccess : kExchangeFailed;
}

int32_t OlderCommandSet::setValue(uint8_t code, uint8_t value)
{
    const uint8_t response = frame::responseCodeFor(code);
    return run({code, {&value, 1}, 0,
                [=](const Answer& answer) { return isStatusAnswer(answer, response); }});
}

int32_t OlderCommandSet::getValue(uint8_t code, uint8_t* value)
{
    if (!value) return kExchangeFailed;
    const uint8_t response = frame::responseCodeFor(code);
    return run({code, {}, 0, [=](const Answer& answer) {
                    const auto b = oneByteAnswer(answer, response);
                    if (b) *value = *b;
                    return b.has_value();
                }});
}

int32_t OlderCommandSet::getVersion(uint8_t* data, uint8_t* length)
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

int32_t OlderCommandSet::setIDFormat(uint8_t code) { return setValue(kSetIDFormat, code); }
int32_t OlderCommandSet::getIDFormat(uint8_t* code) { return getValue(kGetIDFormat, code); }
int32_t OlderCommandSet::setICFormat(uint8_t code) { return setValue(kSetICFormat, code); }
int32_t OlderCommandSet::getICFormat(uint8_t* code) { return getValue(kGetICFormat, code); }
int32_t OlderCommandSet::setICFormat2(uint8_t code) { return setValue(kSetICFormat2, code); }
int32_t OlderCommandSet::getICFormat2(uint8_t* code) { return getValue(kGetICFormat2, code); }
int32_t OlderCommandSet::setEndFormat(uint8_t code) { return setValue(kSetEndFormat, code); }
int32_t OlderCommandSet::setMode(uint8_t mode) { return setValue(kSetMode, mode); }
int32_t OlderCommandSet::getMode(uint8_t* mode) { return getValue(kGetMode, mode); }

int32_t OlderCommandSet::writeData(const uint8_t* data)
{
    if (!data) return kExchangeFailed;
    uint8_t block[kDataBlockSize];
    std::memcpy(block, data, kDataBlockSize);
    const uint8_t response = frame::responseCodeFor(kWriteData);
    return run({kWriteData, block, 0,
                [=](const Answer& answer) { return isStatusAnswer(answer, response); }});
}

int32_t OlderCommandSet::readData(uint8_t* data)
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
