// The eleven reader commands, in their four shapes.
#include <cstring>

#include "command_set.h"
#include "frame.h"
#include "pellix_library.h"

namespace reader {

using namespace commands;

bool PellixLibrary::acknowledged() const
{
    return parser_.responseLength == 1 && parser_.responseData[0] == kAcknowledged;
}

int32_t PellixLibrary::setList(uint8_t code, const uint8_t* codes, uint8_t count,
                               uint8_t maxCount, uint8_t maxCode)
{
    if (count == 0 || count > maxCount) return kArgumentOutOfRange;
    if (!codes) return kExchangeFailed;  // no list to read: refused, nothing sent
    // The whole list is checked before anything goes out.
    for (uint8_t i = 0; i < count; ++i)
        if (codes[i] > maxCode) return kCodeOutOfRange;

    uint8_t request[kRequestSize] = {};
    frame::buildRequest(request, code, {codes, count});
    const int32_t status = exchange(request, code);
    if (status != kSuccess) return status;
    return acknowledged() ? kSuccess : kExchangeFailed;
}

int32_t PellixLibrary::setValue(uint8_t code, uint8_t value)
{
    uint8_t request[kRequestSize] = {};
    frame::buildRequest(request, code, {&value, 1});
    const int32_t status = exchange(request, code);
    if (status != kSuccess) return status;
    return acknowledged() ? kSuccess : kExchangeFailed;
}

int32_t PellixLibrary::getList(uint8_t code, uint8_t* data, uint8_t* length)
{
    // Both outputs are needed before the reader is asked: how much data
    // comes back is known only from the answer.
    if (!data || !length) return kExchangeFailed;
    uint8_t request[kRequestSize] = {};
    frame::buildRequest(request, code, {});
    const int32_t status = exchange(request, code);
    if (status != kSuccess) return status;
    // Callers pass room for 26 bytes. A frame starting at byte 0, where the
    // report id belongs, fits 27 into the scanned bytes: refused unwritten.
    const uint8_t count = parser_.responseLength;
    if (count > kMaxListPayload) return kExchangeFailed;
    if (length) *length = count;
    if (data && count > 0) std::memcpy(data, parser_.responseData, count);
    return kSuccess;
}

int32_t PellixLibrary::getValue(uint8_t code, uint8_t* value)
{
    if (!value) return kExchangeFailed;
    uint8_t request[kRequestSize] = {};
    frame::buildRequest(request, code, {});
    const int32_t status = exchange(request, code);
    if (status != kSuccess) return status;
    if (parser_.responseLength != 1) return kExchangeFailed;
    *value = parser_.responseData[0];
    return kSuccess;
}

int32_t PellixLibrary::getVersion(uint8_t* data, uint8_t* length)
{
    return getList(kGetVersion, data, length);
}

int32_t PellixLibrary::setICFormat(const uint8_t* codes, uint8_t count)
{
    return setList(kSetICFormat, codes, count, kICFormatLimits.maxCount, kICFormatLimits.maxCode);
}

int32_t PellixLibrary::getICFormat(uint8_t* data, uint8_t* length)
{
    return getList(kGetICFormat, data, length);
}

int32_t PellixLibrary::setICFormat2(const uint8_t* codes, uint8_t count)
{
    return setList(kSetICFormat2, codes, count, kICFormat2Limits.maxCount,
                   kICFormat2Limits.maxCode);
}

int32_t PellixLibrary::getICFormat2(uint8_t* data, uint8_t* length)
{
    return getList(kGetICFormat2, data, length);
}

int32_t PellixLibrary::setEnter(uint8_t value)
{
    return setValue(kSetEnter, value);
}

int32_t PellixLibrary::getEnter(uint8_t* value)
{
    return getValue(kGetEnter, value);
}

int32_t PellixLibrary::setIDFormat(const uint8_t* codes, uint8_t count)
{
    return setList(kSetIDFormat, codes, count, kIDFormatLimits.maxCount, kIDFormatLimits.maxCode);
}

int32_t PellixLibrary::getIDFormat(uint8_t* data, uint8_t* length)
{
    return getList(kGetIDFormat, data, length);
}

int32_t PellixLibrary::setMode(uint8_t mode)
{
    if (mode < kMinMode || mode > kMaxMode) return kArgumentOutOfRange;
    return setValue(kSetMode, mode);
}

int32_t PellixLibrary::getMode(uint8_t* mode)
{
    if (!mode) return kExchangeFailed;
    uint8_t answered = 0;
    const int32_t status = getValue(kGetMode, &answered);
    if (status != kSuccess) return status;
    // The mode is stored before it is judged: a reader reporting mode 0
    // hands the caller that 0 along with the failure.
    *mode = answered;
    return answered == 0 ? kExchangeFailed : kSuccess;
}

}  // namespace reader
