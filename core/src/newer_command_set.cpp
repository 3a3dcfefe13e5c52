// The eleven reader commands, in their four shapes, and the exchange
// under them.
#include "newer_command_set.h"

#include <cstring>

#include "command_set.h"
#include "frame.h"

namespace reader {

using namespace commands;

Failure transferFailure(const Error& error)
{
    return error.failure == Failure::Gone ? Failure::Gone : Failure::TransferFailed;
}

int32_t NewerCommandSet::fail(Failure failure, uint32_t systemError)
{
    lastFailure_ = Error{failure, int(systemError), {}};
    return kExchangeFailed;
}

int32_t NewerCommandSet::setFeature(const uint8_t* data, uint32_t length)
{
    if (length > kReportBufferSize || (length > 0 && !data)) return fail(Failure::BadArgument);
    std::memset(reportBuffer_, 0, sizeof reportBuffer_);
    if (length > 0) std::memcpy(reportBuffer_, data, length);
    const uint32_t transferLength = connection_->transferLength(kReportBufferSize);
    const Status failed = sendFeature(*hid_, *connection_, {reportBuffer_, transferLength});
    if (!failed) {
        report({.kind = TransferKind::Sent, .report = {reportBuffer_, transferLength}});
        return kSuccess;
    }
    report({.kind = TransferKind::SendFailed, .error = failed->systemError});
    hid_->clock().sleep(kFailedTransferPauseMs);
    return fail(transferFailure(*failed), uint32_t(failed->systemError));
}

int32_t NewerCommandSet::getFeature(uint8_t* data)
{
    // Without room for the report nothing is read: a read may consume the
    // reader's answer.
    if (!data) return fail(Failure::BadArgument);
    // The report id asked for is whatever stands first in the buffer: the
    // id of the last report sent or read.
    const uint32_t length = connection_->transferLength(kReportBufferSize);
    const Status failed = fetchFeature(*hid_, *connection_, {reportBuffer_, length});
    if (!failed) {
        report({.kind = TransferKind::Fetched, .report = {reportBuffer_, length}});
        std::memcpy(data, reportBuffer_, length);
        return kSuccess;
    }
    report({.kind = TransferKind::FetchFailed, .error = failed->systemError});
    hid_->clock().sleep(kFailedTransferPauseMs);
    return fail(transferFailure(*failed), uint32_t(failed->systemError));
}

int32_t NewerCommandSet::exchange(const uint8_t* request, uint8_t commandCode)
{
    if (setFeature(request, kRequestSize) != kSuccess) return kExchangeFailed;
    report({.kind = TransferKind::Wait, .milliseconds = kAnswerWaitMs});
    hid_->clock().sleep(kAnswerWaitMs);
    std::memset(receiveBuffer_, 0, kRequestSize);
    if (getFeature(receiveBuffer_) != kSuccess) return kExchangeFailed;
    parser_.parse(std::span<const uint8_t>(receiveBuffer_, ResponseParser::kScannedBytes));
    if (!parser_.frameComplete) return fail(Failure::NoAnswer);
    parser_.frameComplete = false;
    if (parser_.responseCode != frame::responseCodeFor(commandCode))
        return fail(Failure::WrongAnswer);
    return kSuccess;
}

bool NewerCommandSet::acknowledged() const
{
    return parser_.responseLength == 1 && parser_.responseData[0] == kAcknowledged;
}

int32_t NewerCommandSet::setList(uint8_t code, const uint8_t* codes, uint8_t count,
                               uint8_t maxCount, uint8_t maxCode)
{
    if (count == 0 || count > maxCount) {
        fail(Failure::ArgumentOutOfRange);
        return kArgumentOutOfRange;
    }
    if (!codes) return fail(Failure::BadArgument);  // no list to read: refused, nothing sent
    // The whole list is checked before anything goes out.
    for (uint8_t i = 0; i < count; ++i)
        if (codes[i] > maxCode) {
            fail(Failure::CodeOutOfRange);
            return kCodeOutOfRange;
        }

    uint8_t request[kRequestSize] = {};
    frame::buildRequest(request, code, {codes, count});
    const int32_t status = exchange(request, code);
    if (status != kSuccess) return status;
    return acknowledged() ? kSuccess : fail(Failure::Refused);
}

int32_t NewerCommandSet::setValue(uint8_t code, uint8_t value)
{
    uint8_t request[kRequestSize] = {};
    frame::buildRequest(request, code, {&value, 1});
    const int32_t status = exchange(request, code);
    if (status != kSuccess) return status;
    return acknowledged() ? kSuccess : fail(Failure::Refused);
}

int32_t NewerCommandSet::getList(uint8_t code, uint8_t* data, uint8_t* length)
{
    // Both outputs are needed before the reader is asked: how much data
    // comes back is known only from the answer.
    if (!data || !length) return fail(Failure::BadArgument);
    uint8_t request[kRequestSize] = {};
    frame::buildRequest(request, code, {});
    const int32_t status = exchange(request, code);
    if (status != kSuccess) return status;
    // Callers pass room for 26 bytes. A frame starting at byte 0, where the
    // report id belongs, fits 27 into the scanned bytes: refused unwritten.
    const uint8_t count = parser_.responseLength;
    if (count > kMaxListPayload) return fail(Failure::WrongAnswer);
    if (length) *length = count;
    if (data && count > 0) std::memcpy(data, parser_.responseData, count);
    return kSuccess;
}

int32_t NewerCommandSet::getValue(uint8_t code, uint8_t* value)
{
    if (!value) return fail(Failure::BadArgument);
    uint8_t request[kRequestSize] = {};
    frame::buildRequest(request, code, {});
    const int32_t status = exchange(request, code);
    if (status != kSuccess) return status;
    if (parser_.responseLength != 1) return fail(Failure::WrongAnswer);
    *value = parser_.responseData[0];
    return kSuccess;
}

int32_t NewerCommandSet::getVersion(uint8_t* data, uint8_t* length)
{
    return getList(kGetVersion, data, length);
}

int32_t NewerCommandSet::setICFormat(const uint8_t* codes, uint8_t count)
{
    return setList(kSetICFormat, codes, count, kICFormatLimits.maxCount, kICFormatLimits.maxCode);
}

int32_t NewerCommandSet::getICFormat(uint8_t* data, uint8_t* length)
{
    return getList(kGetICFormat, data, length);
}

int32_t NewerCommandSet::setICFormat2(const uint8_t* codes, uint8_t count)
{
    return setList(kSetICFormat2, codes, count, kICFormat2Limits.maxCount,
                   kICFormat2Limits.maxCode);
}

int32_t NewerCommandSet::getICFormat2(uint8_t* data, uint8_t* length)
{
    return getList(kGetICFormat2, data, length);
}

int32_t NewerCommandSet::setEnter(uint8_t value)
{
    return setValue(kSetEnter, value);
}

int32_t NewerCommandSet::getEnter(uint8_t* value)
{
    return getValue(kGetEnter, value);
}

int32_t NewerCommandSet::setIDFormat(const uint8_t* codes, uint8_t count)
{
    return setList(kSetIDFormat, codes, count, kIDFormatLimits.maxCount, kIDFormatLimits.maxCode);
}

int32_t NewerCommandSet::getIDFormat(uint8_t* data, uint8_t* length)
{
    return getList(kGetIDFormat, data, length);
}

int32_t NewerCommandSet::setMode(uint8_t mode)
{
    if (mode < kMinMode || mode > kMaxMode) {
        fail(Failure::ArgumentOutOfRange);
        return kArgumentOutOfRange;
    }
    return setValue(kSetMode, mode);
}

int32_t NewerCommandSet::getMode(uint8_t* mode)
{
    if (!mode) return fail(Failure::BadArgument);
    uint8_t answered = 0;
    const int32_t status = getValue(kGetMode, &answered);
    if (status != kSuccess) return status;
    // The mode is stored before it is judged: a reader reporting mode 0
    // hands the caller that 0 along with the failure.
    *mode = answered;
    return answered == 0 ? fail(Failure::WrongAnswer) : kSuccess;
}

}  // namespace reader
