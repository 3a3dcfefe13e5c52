// The library functions the program calls, bound by name at start: most
// from the reader library, two from the LF reader library.
#pragma once

#include <cstdint>

namespace corvane {

class ReaderLibraries {
public:
    virtual ~ReaderLibraries() = default;

    // Reader library.
    virtual int32_t devOpen() = 0;
    virtual void devClose() = 0;
    virtual int32_t devSetICFormat(const uint8_t* codes, uint8_t count) = 0;
    virtual int32_t devSetICFormat2(const uint8_t* codes, uint8_t count) = 0;
    virtual int32_t devSetIDFormat(const uint8_t* codes, uint8_t count) = 0;
    virtual int32_t devGetIDFormat(uint8_t* codes, uint8_t* count) = 0;
    virtual int32_t devSetMode(uint8_t mode) = 0;
    virtual int32_t devSetEnter(uint8_t value) = 0;
    virtual int32_t devGetVersion(uint8_t* text, uint8_t* length) = 0;

    // LF reader library.
    virtual int32_t lfGetIDFormat(uint8_t* code) = 0;
    virtual int32_t lfSetIDFormat(uint8_t code) = 0;
};

// The window reads the low 16 bits of a status as a signed number.
inline bool succeeded(int32_t status)
{
    return int16_t(uint16_t(uint32_t(status) & 0xFFFF)) == 0;
}

}  // namespace corvane
