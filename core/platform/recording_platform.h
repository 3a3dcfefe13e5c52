// A platform that records the conversation of another one: every reader
// listed (its identity), every open and close, every feature report sent
// and fetched with its bytes or its error, each with its time from the
// start, one line at a time into a recording file (recording_format.h).
// It changes nothing it passes on.
//
// READER_RECORD=FILE in the environment makes the system platform of every
// program record (systemPlatform), READER_RECORD_MASK_SERIAL=1 with serials
// replaced; corvanectl --record FILE asks for the same.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hid_platform.h"

namespace reader::platform {

struct RecordingRequest {
    std::string file;
    // Serial numbers replaced by SERIAL-1, SERIAL-2, ... in the order
    // first seen, the same serial always by the same placeholder, wherever
    // it shows (the serial, a path, a node).
    bool maskSerials = false;
    // The file is started anew even when this process records into it
    // already: a recording of one command (corvanectl --record), not of
    // the whole process.
    bool startAnew = false;
};

// What READER_RECORD and READER_RECORD_MASK_SERIAL ask for; nullopt when
// READER_RECORD is unset or empty.
std::optional<RecordingRequest> recordingRequested();

// The report descriptor of the interface at a device path, where the host
// shows it.
using DescriptorLookup = std::function<std::vector<uint8_t>(const std::string& path)>;

// Records what passes through inner, which it holds or only refers to.
// The system backend's way to the report descriptor (none on Windows);
// defined with the system's platform.
DescriptorLookup hostDescriptorLookup();

// The backend itself, or the backend recorded when READER_RECORD asks for
// it. A recording that cannot be started is said on standard error and the
// backend runs unrecorded: the program does what it would have done.
std::unique_ptr<HidPlatform> recordedIfRequested(std::unique_ptr<HidPlatform> backend, const std::string& component,
                                                 DescriptorLookup descriptorOf = {});

class RecordingPlatform final : public HidPlatform {
public:
    // Starts the recording: truncates the file, unless this process already
    // records into it (the libraries a program loads add their lines to
    // the program's, and a library's platform made again adds to the file)
    // and the request does not start it anew; then writes the component's
    // header line. component
    // names who records ("corvanectl", "libpellix").
    static Result<std::unique_ptr<RecordingPlatform>> start(HidPlatform& inner, const RecordingRequest& request,
                                                            const std::string& component,
                                                            DescriptorLookup descriptorOf = {});
    static Result<std::unique_ptr<RecordingPlatform>> start(std::unique_ptr<HidPlatform> inner,
                                                            const RecordingRequest& request,
                                                            const std::string& component,
                                                            DescriptorLookup descriptorOf = {});
    ~RecordingPlatform() override;

    Result<std::unique_ptr<InterfaceList>> listInterfaces(const InterfaceFilter& filter) override;
    Result<std::unique_ptr<Device>> open(const std::string& path) override;
    Clock& clock() override { return inner_.clock(); }
    int closedDeviceError() const override { return inner_.closedDeviceError(); }
    Result<std::unique_ptr<HotplugWatch>> watch() override { return inner_.watch(); }
    Result<std::optional<KeyboardInterface>> keyboardInterface(const std::string& path) override
    {
        return inner_.keyboardInterface(path);
    }
    // Key events are not part of a recording: a replay answers feature reports.
    Result<std::unique_ptr<KeyboardInput>> openKeyboard(const KeyboardInterface& keyboard) override
    {
        return inner_.openKeyboard(keyboard);
    }

    // The parts that do the recording; the sink is shared with the lists
    // and devices handed out.
    class Sink;

private:
    friend std::unique_ptr<HidPlatform> recordedIfRequested(std::unique_ptr<HidPlatform>, const std::string&,
                                                            DescriptorLookup);
    static Result<std::unique_ptr<RecordingPlatform>> start(std::unique_ptr<HidPlatform> owned,
                                                            const RecordingRequest& request,
                                                            const std::string& component,
                                                            DescriptorLookup descriptorOf, HidPlatform* inner);
    RecordingPlatform(HidPlatform& inner, std::unique_ptr<HidPlatform> owned, std::shared_ptr<Sink> sink);

    std::unique_ptr<HidPlatform> owned_;
    HidPlatform& inner_;
    std::shared_ptr<Sink> sink_;
};

}  // namespace reader::platform
