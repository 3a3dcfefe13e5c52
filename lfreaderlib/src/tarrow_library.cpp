/*
 * Runs each command as a complete session: once opens the reader, passes the command set to a
 * lambda and closes the reader again. The lambdas turn the set's results into the integer statuses
 * of the C interface and copy answers out only on success. open, setFeature, getFeature and close
 * work on a connection kept between calls, but it is the same connection the commands use, so a
 * command also ends a session begun with open.
 */
#include "tarrow_library.h"

#include <algorithm>
#include <cstring>

#include "frame.h"

namespace reader {
namespace {

// A Status tests true when it holds an error, the opposite of the Result in handOver, so the two
// conditions must not be made alike.
int32_t statusOf(const Status& status)
{
    return status ? TarrowLibrary::kFailed : TarrowLibrary::kSuccess;
}

int32_t handOver(const Result<uint8_t>& value, uint8_t* out)
{
    if (!value) return TarrowLibrary::kFailed;
    *out = *value;
    return TarrowLibrary::kSuccess;
}

}  // namespace

TarrowLibrary::TarrowLibrary(platform::HidPlatform& hid) : hid_(hid) {}

int32_t TarrowLibrary::open()
{
    sentSinceOpen_ = false;
    return openFirstReader(hid_, nullptr, connection_);  // this library writes no trace
}

void TarrowLibrary::close()
{
    connection_.close();
}

int32_t TarrowLibrary::setFeature(const uint8_t* data, uint32_t length)
{
    // Null is accepted with length 0, which sends a report of zeros; 257 bytes would overrun the
    // 256-byte buffer.
    if (length > kReportBufferSize || (length > 0 && !data)) return kFailed;
    const auto buffer = commands_.reportBuffer();
    // Clears what an earlier exchange left, so that a short report is padded with zeros rather
    // than old bytes.
    std::fill(buffer.begin(), buffer.end(), uint8_t(0));
    if (length > 0) std::memcpy(buffer.data(), data, length);
    // Set before the send and kept even if it fails, because the buffer's first byte now comes
    // from this call and getFeature may use it as the id.
    sentSinceOpen_ = true;
    return statusOf(sendReport(commands_.link(), buffer.first(connection_.transferLength(kReportBufferSize)),
                               kFailurePauseMs));
}

int32_t TarrowLibrary::getFeature()
{
    // The id asked for is the first byte of the last report sent. With none
    // sent since the reader was opened, the buffer may hold a decoded
    // answer; ask for report 1, the id every request uses.
    const auto buffer = commands_.reportBuffer();
    if (!sentSinceOpen_) buffer[0] = frame::kReportId;
    return statusOf(fetchReport(commands_.link(), buffer.first(connection_.transferLength(kReportBufferSize)),
                                kFailedFetchPauseMs));
}

template <typename Command>
int32_t TarrowLibrary::once(Command&& command)
{
    // Every failure of open becomes -2 here, including its -1, which from a command stands for a
    // failed exchange or a null argument.
    if (open() != kOpened) return kNotOpened;
    const int32_t status = command(commands_);
    close();
    return status;
}

int32_t TarrowLibrary::getVersion(uint8_t* data, uint8_t* length)
{
    if (!data || !length) return kFailed;
    return once([&](OlderCommandSet& set) {
        const auto version = set.version();
        if (!version) return kFailed;
        // An empty version may have a null data pointer, which memcpy must not be given; length
        // still becomes 0.
        if (!version->empty()) std::memcpy(data, version->data(), version->size());
        *length = uint8_t(version->size());
        return kSuccess;
    });
}

#define TARROW_SETTING(name, command)                                                  \
    int32_t TarrowLibrary::name(uint8_t code)                                          \
    {                                                                                  \
        return once([&](OlderCommandSet& set) { return statusOf(set.command(code)); }); \
    }
#define TARROW_GETTING(name, command)                                                  \
    int32_t TarrowLibrary::name(uint8_t* code)                                         \
    {                                                                                  \
        if (!code) return kFailed;                                                     \
        return once([&](OlderCommandSet& set) { return handOver(set.command(), code); }); \
    }
TARROW_SETTING(setIDFormat, setIdFormat)
TARROW_GETTING(getIDFormat, idFormat)
TARROW_SETTING(setICFormat, setIcFormat)
TARROW_GETTING(getICFormat, icFormat)
TARROW_SETTING(setICFormat2, setIc7Format)
TARROW_GETTING(getICFormat2, ic7Format)
TARROW_SETTING(setEndFormat, setEndFormat)
TARROW_SETTING(setMode, setMode)
TARROW_GETTING(getMode, mode)
#undef TARROW_SETTING
#undef TARROW_GETTING

int32_t TarrowLibrary::writeData(const uint8_t* data)
{
    if (!data) return kFailed;
    OlderCommandSet::DataBlock block;
    std::memcpy(block.data(), data, block.size());
    return once([&](OlderCommandSet& set) { return statusOf(set.writeData(block)); });
}

int32_t TarrowLibrary::readData(uint8_t* data)
{
    if (!data) return kFailed;
    return once([&](OlderCommandSet& set) {
        const auto block = set.readData();
        if (!block) return kFailed;
        std::memcpy(data, block->data(), block->size());
        return kSuccess;
    });
}

}  // namespace reader
