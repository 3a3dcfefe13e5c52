// The window's library calls over the core compiled for the page: the
// reader library's state and the LF reader library's, on the WebHID
// platform, as the shipped libraries run them on the others.
#pragma once

#include "pellix_library.h"
#include "reader_libraries.h"
#include "tarrow_library.h"

namespace corvane::web {

class CoreLibraries final : public ReaderLibraries {
public:
    explicit CoreLibraries(reader::platform::HidPlatform& hid) : pellix_(hid, nullptr), tarrow_(hid) {}

    int32_t devOpen() override { return pellix_.open(); }
    void devClose() override { pellix_.close(); }
    int32_t devSetICFormat(const uint8_t* codes, uint8_t count) override { return pellix_.setICFormat(codes, count); }
    int32_t devSetICFormat2(const uint8_t* codes, uint8_t count) override
    {
        return pellix_.setICFormat2(codes, count);
    }
    int32_t devSetIDFormat(const uint8_t* codes, uint8_t count) override { return pellix_.setIDFormat(codes, count); }
    int32_t devGetIDFormat(uint8_t* codes, uint8_t* count) override { return pellix_.getIDFormat(codes, count); }
    int32_t devSetMode(uint8_t mode) override { return pellix_.setMode(mode); }
    int32_t devSetEnter(uint8_t value) override { return pellix_.setEnter(value); }
    int32_t devGetVersion(uint8_t* text, uint8_t* length) override { return pellix_.getVersion(text, length); }
    int32_t lfGetIDFormat(uint8_t* code) override { return tarrow_.getIDFormat(code); }
    int32_t lfSetIDFormat(uint8_t code) override { return tarrow_.setIDFormat(code); }

private:
    reader::PellixLibrary pellix_;
    reader::TarrowLibrary tarrow_;
};

}  // namespace corvane::web
