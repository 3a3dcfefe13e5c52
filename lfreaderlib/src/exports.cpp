// The C interface of the LF library: each export forwards to the one
// process-wide library object, one call at a time. No exception crosses
// this boundary.
#include "tarrow.h"

#include <mutex>

#include "export_guard.h"
#include "reader/reader.h"
#include "tarrow_library.h"

namespace {

using Library = reader::TarrowLibrary;

// The library's one state in the process and the lock every export holds.
struct ProcessState {
    std::mutex lock;
    // The system's platform, recording when READER_RECORD asks for it.
    const reader::PlatformHandle hid = reader::systemPlatform("libtarrow");
    Library library{*hid};
};

// Made on the first call, never at load time: loading the library opens no
// device and runs no search. Never destroyed: exit handlers and global
// destructors of the host may call in after static objects are gone; a
// descriptor left open by DevOpen is closed by DevClose, or by the kernel
// at exit.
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

int32_t DevSetFeature(const uint8_t* data, uint32_t length)
{
    return call([=](Library& library) { return library.setFeature(data, length); });
}

int32_t DevGetFeature(void)
{
    return call([](Library& library) { return library.getFeature(); });
}

int32_t DevGetVersion(uint8_t* data, uint8_t* length)
{
    return call([=](Library& library) { return library.getVersion(data, length); });
}

int32_t DevSetIDFormat(uint8_t code)
{
    return call([=](Library& library) { return library.setIDFormat(code); });
}

int32_t DevGetIDFormat(uint8_t* code)
{
    return call([=](Library& library) { return library.getIDFormat(code); });
}

int32_t DevSetICFormat(uint8_t code)
{
    return call([=](Library& library) { return library.setICFormat(code); });
}

int32_t DevGetICFormat(uint8_t* code)
{
    return call([=](Library& library) { return library.getICFormat(code); });
}

int32_t DevSetICFormat2(uint8_t code)
{
    return call([=](Library& library) { return library.setICFormat2(code); });
}

int32_t DevGetICFormat2(uint8_t* code)
{
    return call([=](Library& library) { return library.getICFormat2(code); });
}

int32_t DevSetEndFormat(uint8_t code)
{
    return call([=](Library& library) { return library.setEndFormat(code); });
}

int32_t DevSetMode(uint8_t mode)
{
    return call([=](Library& library) { return library.setMode(mode); });
}

int32_t DevGetMode(uint8_t* mode)
{
    return call([=](Library& library) { return library.getMode(mode); });
}

int32_t DevWriteData(const uint8_t* data)
{
    return call([=](Library& library) { return library.writeData(data); });
}

int32_t DevReadData(uint8_t* data)
{
    return call([=](Library& library) { return library.readData(data); });
}

}  // extern "C"
