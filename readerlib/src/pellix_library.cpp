#include "pellix_library.h"

#include <cstring>

namespace reader {
namespace {

int32_t statusOf(const Status& status)
{
    if (!status) return PellixLibrary::kSuccess;
    switch (status->failure) {
    case Failure::ArgumentOutOfRange: return PellixLibrary::kArgumentOutOfRange;
    case Failure::CodeOutOfRange: return PellixLibrary::kCodeOutOfRange;
    default: return PellixLibrary::kFailed;
    }
}

// A list getter's answer into the caller's data and length.
int32_t handOver(const Result<std::vector<uint8_t>>& list, uint8_t* data, uint8_t* length)
{
    if (!list) return PellixLibrary::kFailed;
    *length = uint8_t(list->size());
    if (!list->empty()) std::memcpy(data, list->data(), list->size());
    return PellixLibrary::kSuccess;
}

int32_t handOver(const Result<uint8_t>& value, uint8_t* out)
{
    if (!value) return PellixLibrary::kFailed;
    *out = *value;
    return PellixLibrary::kSuccess;
}

}  // namespace

PellixLibrary::PellixLibrary(platform::HidPlatform& hid, TraceSink* trace)
    : hid_(hid), trace_(trace)
{
    commands_.setObserver(&trace_);
}

int32_t PellixLibrary::open()
{
    return openFirstReader(hid_, &trace_, connection_);
}

void PellixLibrary::close()
{
    connection_.close();
    trace_.search({.step = SearchStep::Closed});
}

int32_t PellixLibrary::setFeature(const uint8_t* data, uint32_t length)
{
    return statusOf(commands_.setFeature(data, length));
}

int32_t PellixLibrary::getFeature(uint8_t* data)
{
    // Without room for the report nothing is read: a read may consume the
    // reader's answer.
    if (!data) return kFailed;
    const auto report = commands_.getFeature();
    if (!report) return kFailed;
    std::memcpy(data, report->data(), report->size());
    return kSuccess;
}

// Both outputs are needed before the reader is asked: how much data comes
// back is known only from the answer.
int32_t PellixLibrary::getVersion(uint8_t* data, uint8_t* length)
{
    if (!data || !length) return kFailed;
    return handOver(commands_.version(), data, length);
}

int32_t PellixLibrary::getICFormat(uint8_t* data, uint8_t* length)
{
    if (!data || !length) return kFailed;
    return handOver(commands_.icFormats(), data, length);
}

int32_t PellixLibrary::getICFormat2(uint8_t* data, uint8_t* length)
{
    if (!data || !length) return kFailed;
    return handOver(commands_.ic7Formats(), data, length);
}

int32_t PellixLibrary::getIDFormat(uint8_t* data, uint8_t* length)
{
    if (!data || !length) return kFailed;
    return handOver(commands_.idFormats(), data, length);
}

int32_t PellixLibrary::setICFormat(const uint8_t* codes, uint8_t count)
{
    return statusOf(commands_.setIcFormats(codes, count));
}

int32_t PellixLibrary::setICFormat2(const uint8_t* codes, uint8_t count)
{
    return statusOf(commands_.setIc7Formats(codes, count));
}

int32_t PellixLibrary::setIDFormat(const uint8_t* codes, uint8_t count)
{
    return statusOf(commands_.setIdFormats(codes, count));
}

int32_t PellixLibrary::setEnter(uint8_t value)
{
    return statusOf(commands_.setEnter(value));
}

int32_t PellixLibrary::getEnter(uint8_t* value)
{
    if (!value) return kFailed;
    return handOver(commands_.enter(), value);
}

int32_t PellixLibrary::setMode(uint8_t mode)
{
    return statusOf(commands_.setMode(mode));
}

int32_t PellixLibrary::getMode(uint8_t* mode)
{
    if (!mode) return kFailed;
    const int32_t status = handOver(commands_.mode(), mode);
    // The mode is stored before it is judged: a reader reporting mode 0
    // hands the caller that 0 along with the failure.
    return status == kSuccess && *mode == 0 ? kFailed : status;
}

}  // namespace reader
