// The C interface of the LF library: each export forwards to the one
// process-wide library object. No exception crosses this boundary.
#include "tarrow.h"

#include "export_guard.h"
#include "hidraw_platform.h"
#include "tarrow_library.h"

namespace {

// Made on the first call, never at load time: loading the library opens no
// device and runs no search.
reader::TarrowLibrary& library()
{
    static reader::platform::HidrawPlatform hid;
    static reader::TarrowLibrary instance(hid);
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

int32_t DevSetFeature(const uint8_t* data, uint32_t length)
{
    return guarded([=] { return library().setFeature(data, length); });
}

int32_t DevGetFeature(void)
{
    return guarded([] { return library().getFeature(); });
}

int32_t DevGetVersion(uint8_t* data, uint8_t* length)
{
    return guarded([=] { return library().getVersion(data, length); });
}

int32_t DevSetIDFormat(uint8_t code)
{
    return guarded([=] { return library().setIDFormat(code); });
}

int32_t DevGetIDFormat(uint8_t* code)
{
    return guarded([=] { return library().getIDFormat(code); });
}

int32_t DevSetICFormat(uint8_t code)
{
    return guarded([=] { return library().setICFormat(code); });
}

int32_t DevGetICFormat(uint8_t* code)
{
    return guarded([=] { return library().getICFormat(code); });
}

int32_t DevSetICFormat2(uint8_t code)
{
    return guarded([=] { return library().setICFormat2(code); });
}

int32_t DevGetICFormat2(uint8_t* code)
{
    return guarded([=] { return library().getICFormat2(code); });
}

int32_t DevSetEndFormat(uint8_t code)
{
    return guarded([=] { return library().setEndFormat(code); });
}

int32_t DevSetMode(uint8_t mode)
{
    return guarded([=] { return library().setMode(mode); });
}

int32_t DevGetMode(uint8_t* mode)
{
    return guarded([=] { return library().getMode(mode); });
}

int32_t DevWriteData(const uint8_t* data)
{
    return guarded([=] { return library().writeData(data); });
}

int32_t DevReadData(uint8_t* data)
{
    return guarded([=] { return library().readData(data); });
}

}  // extern "C"
