// The C interface of the library: each export forwards to the one
// process-wide library object, one call at a time. No exception crosses
// this boundary.
#include "pellix.h"

#include <mutex>

#include "export_guard.h"
#include "reader/reader.h"
#include "pellix_library.h"

namespace {

using Library = reader::PellixLibrary;

// The library's one state in the process and the lock every export holds.
struct ProcessState {
    std::mutex lock;
    // The system's platform, recording when READER_RECORD asks for it.
    const reader::PlatformHandle hid = reader::systemPlatform("libpellix");
    reader::StdoutTraceSink trace;
    Library library{*hid, &trace};
};

// Made on the first call, never at load time: loading the library opens no
// device and runs no search. Never destroyed: exit handlers and global
// destructors of the host may call in after static objects are gone; the
// reader's descriptor is closed by DevClose, or by the kernel at exit.
ProcessState& state()
{
    static ProcessState* const instance = new ProcessState;
    return *instance;
}

template <typename Call>
int32_t call(Call&& command) noexcept
{
    return reader::serialised(state, command);
}

}  // namespace

extern "C" {

int32_t DevOpen(void)
{
    return call([](Library& library) { return library.open(); });
}

void DevClose(void)
{
    call([](Library& library) {
        library.close();
        return 0;
    });
}

int32_t DevSetFeature(const uint8_t* data, uint32_t len)
{
    return call([=](Library& library) { return library.setFeature(data, len); });
}

int32_t DevGetFeature(uint8_t* data)
{
    return call([=](Library& library) { return library.getFeature(data); });
}

int32_t DevGetVersion(uint8_t* data, uint8_t* length)
{
    return call([=](Library& library) { return library.getVersion(data, length); });
}

int32_t DevSetICFormat(const uint8_t* codes, uint8_t count)
{
    return call([=](Library& library) { return library.setICFormat(codes, count); });
}

int32_t DevGetICFormat(uint8_t* data, uint8_t* length)
{
    return call([=](Library& library) { return library.getICFormat(data, length); });
}

int32_t DevSetICFormat2(const uint8_t* codes, uint8_t count)
{
    return call([=](Library& library) { return library.setICFormat2(codes, count); });
}

int32_t DevGetICFormat2(uint8_t* data, uint8_t* length)
{
    return call([=](Library& library) { return library.getICFormat2(data, length); });
}

int32_t DevSetEnter(uint8_t value)
{
    return call([=](Library& library) { return library.setEnter(value); });
}

int32_t DevGetEnter(uint8_t* value)
{
    return call([=](Library& library) { return library.getEnter(value); });
}

int32_t DevSetIDFormat(const uint8_t* codes, uint8_t count)
{
    return call([=](Library& library) { return library.setIDFormat(codes, count); });
}

int32_t DevGetIDFormat(uint8_t* data, uint8_t* length)
{
    return call([=](Library& library) { return library.getIDFormat(data, length); });
}

int32_t DevSetMode(uint8_t mode)
{
    return call([=](Library& library) { return library.setMode(mode); });
}

int32_t DevGetMode(uint8_t* mode)
{
    return call([=](Library& library) { return library.getMode(mode); });
}

}  // extern "C"
