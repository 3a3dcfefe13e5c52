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
    return openFirstReader(hid_, nullptr, connection_);  // this library writes no trace
}

void TarrowLibrary::close()
{
    connection_.close();
}

int32_t TarrowLibrary::setFeature(const uint8_t* data, uint32_t length)
{
    if (length > kReportBufferSize || (length > 0 && !data)) return kExchangeFailed;
    std::memset(commands_.reportBuffer(), 0, kReportBufferSize);
    if (length > 0) std::memcpy(commands_.reportBuffer(), data, length);
    sentSinceOpen_ = true;
    if (!sendFeature(hid_, connection_,
                     {commands_.reportBuffer(), connection_.transferLength(kReportBufferSize)}))
        return kSuccess;
    hid_.clock().sleep(kFailurePauseMs);
    return kExchangeFailed;
}

int32_t TarrowLibrary::getFeature()
{
    // The id asked for is the first byte of the last report sent. With none
    // sent since the reader was opened, the buffer may hold a decoded
    // answer; ask for report 1, the id every request uses.
    if (!sentSinceOpen_) commands_.reportBuffer()[0] = frame::kReportId;
    if (!fetchFeature(hid_, connection_,
                      {commands_.reportBuffer(), connection_.transferLength(kReportBufferSize)}))
        return kSuccess;
    hid_.clock().sleep(kFailedFetchPauseMs);
    return kExchangeFailed;
}

template <typename Command>
int32_t TarrowLibrary::once(Command&& command)
{
    if (open() != kSuccess) return kNotOpened;
    const int32_t status = command(commands_);
    close();
    return status;
}

int32_t TarrowLibrary::getVersion(uint8_t* data, uint8_t* length)
{
    if (!data || !length) return kExchangeFailed;
    return once([&](OlderCommandSet& set) { return set.getVersion(data, length); });
}

#define TARROW_SETTING(name)                                                           \
    int32_t TarrowLibrary::name(uint8_t code)                                          \
    {                                                                                  \
        return once([&](OlderCommandSet& set) { return set.name(code); });             \
    }
#define TARROW_GETTING(name)                                                           \
    int32_t TarrowLibrary::name(uint8_t* code)                                         \
    {                                                                                  \
        if (!code) return kExchangeFailed;                                             \
        return once([&](OlderCommandSet& set) { return set.name(code); });             \
    }
TARROW_SETTING(setIDFormat)
TARROW_GETTING(getIDFormat)
TARROW_SETTING(setICFormat)
TARROW_GETTING(getICFormat)
TARROW_SETTING(setICFormat2)
TARROW_GETTING(getICFormat2)
TARROW_SETTING(setEndFormat)
TARROW_SETTING(setMode)
TARROW_GETTING(getMode)
#undef TARROW_SETTING
#undef TARROW_GETTING

int32_t TarrowLibrary::writeData(const uint8_t* data)
{
    if (!data) return kExchangeFailed;
    return once([&](OlderCommandSet& set) { return set.writeData(data); });
}

int32_t TarrowLibrary::readData(uint8_t* data)
{
    if (!data) return kExchangeFailed;
    return once([&](OlderCommandSet& set) { return set.readData(data); });
}

}  // namespace reader
