// What every corvanectl command is: it adds itself, with its options, to
// the command line, and runs once that line is parsed. application.cpp
// builds the line from commands/registry and dispatches; it knows no
// command by name.
#pragma once

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "application.h"
#include "exit_status.h"
#include "provision/frame_log.h"
#include "reader/host.h"

namespace corvanectl {

// The options before the command, which every command may use.
struct GlobalOptions {
    std::string reader;
    bool readerGiven = false;
    bool all = false;
    bool json = false;
    bool verbose = false;
};

// What a command runs with.
struct Context {
    reader::platform::HidPlatform& hid;
    const GlobalOptions& options;
    Streams& io;
    FrameLog* log;  // -v; null without
};

class Command {
public:
    virtual ~Command() = default;

    // Adds the command and its options to the command line; returns it.
    virtual CLI::App* define(CLI::App& line) = 0;

    // Checks its input, then runs; the exit status. Input that cannot be
    // used is thrown as InputError (exit 1) before any reader is looked at.
    virtual int run(Context& context) = 0;
};

}  // namespace corvanectl
