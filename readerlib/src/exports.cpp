// The C interface of the library: each export forwards to the one
// process-wide library object. No exception crosses this boundary.
#include "pellix.h"

#include "export_guard.h"
#include "hidraw_platform.h"
#include "pellix_library.h"

namespace {

// Made on the first call, never at load time: loading the library opens no
// device and runs no search.
reader::PellixLibrary& library()
{
    static reader::platform::HidrawPlatform hid;
    static reader::StdoutTraceSink trace;
    static reader::PellixLibrary instance(hid, &trace);
    return instance;
}

}  // namespace

using reader::guarded;

extern "C" {

int32_t DevOpen(void)
{
    return guarded([] { return library().open(); });
}

void DevClose(void)
{
    guarded([] {
        library().close();
        return 0;
    });
}

int32_t DevSetFeature(const uint8_t* data, uint32_t len)
{
    return guarded([=] { return library().setFeature(data, len); });
}

int32_t DevGetFeature(uint8_t* data)
{
    return guarded([=] { return library().getFeature(data); });
}

int32_t DevGetVersion(uint8_t* data, uint8_t* length)
{
    return guarded([=] { return library().getVersion(data, length); });
}

int32_t DevSetICFormat(const uint8_t* codes, uint8_t count)
{
    return guarded([=] { return library().setICFormat(codes, count); });
}

int32_t DevGetICFormat(uint8_t* data, uint8_t* length)
{
    return guarded([=] { return library().getICFormat(data, length); });
}

int32_t DevSetICFormat2(const uint8_t* codes, uint8_t count)
{
    return guarded([=] { return library().setICFormat2(codes, count); });
}

int32_t DevGetICFormat2(uint8_t* data, uint8_t* length)
{
    return guarded([=] { return library().getICFormat2(data, length); });
}

int32_t DevSetEnter(uint8_t value)
{
    return guarded([=] { return library().setEnter(value); });
}

int32_t DevGetEnter(uint8_t* value)
{
    return guarded([=] { return library().getEnter(value); });
}

int32_t DevSetIDFormat(const uint8_t* codes, uint8_t count)
{
    return guarded([=] { return library().setIDFormat(codes, count); });
}

int32_t DevGetIDFormat(uint8_t* data, uint8_t* length)
{
    return guarded([=] { return library().getIDFormat(data, length); });
}

int32_t DevSetMode(uint8_t mode)
{
    return guarded([=] { return library().setMode(mode); });
}

int32_t DevGetMode(uint8_t* mode)
{
    return guarded([=] { return library().getMode(mode); });
}

}  // extern "C"
