// A machine of virtual readers behind the fake platform, and corvanectl's
// command lines run on it as a shell would run them: what the targets of
// the command line's input check end to end.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "fake_platform.h"
#include "fuzz_input.h"
#include "virtual_reader.h"

namespace fuzzing {

struct FakeMachine {
    // Each interface's reader; the interfaces point at them.
    std::vector<std::unique_ptr<sim::VirtualReader>> readers;
    reader::platform::FakeHidPlatform hid;

    // A reader plugged in with the listing's node, sysfs path and serial
    // (none when hasSerial is false).
    sim::VirtualReader& plug(const std::string& node, const std::string& path, const std::string& serial,
                             bool hasSerial)
    {
        readers.push_back(std::make_unique<sim::VirtualReader>());
        reader::platform::FakeInterface iface;
        iface.path = path;
        iface.node = node;
        iface.serial = serial;
        iface.hasSerial = hasSerial;
        iface.reader = readers.back().get();
        hid.interfaces.push_back(iface);
        return *readers.back();
    }
};

struct Ran {
    int status = 0;
    std::string out;
    std::string err;
};

// corvanectl with these arguments (the program's name left out) and this
// standard input.
inline Ran corvanectl(FakeMachine& machine, const std::vector<std::string>& arguments,
                      const std::string& input = "")
{
    std::vector<const char*> argv = {"corvanectl"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    corvanectl::Streams streams{in, out, err};
    Ran ran;
    ran.status = corvanectl::run(int(argv.size()), argv.data(), streams, machine.hid);
    ran.out = out.str();
    ran.err = err.str();
    return ran;
}

}  // namespace fuzzing
