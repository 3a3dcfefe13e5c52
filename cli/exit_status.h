// The exit statuses of corvanectl, a failure carrying one, and what the
// core's errors mean as exit statuses and messages.
#pragma once

#include <string>

#include "reader/error.h"

namespace corvanectl {

enum class ExitStatus : int {
    Success = 0,
    BadInput = 1,        // bad usage or bad input; nothing was sent
    NoReader = 2,        // no reader attached, or none matches the choice
    NoAccess = 3,        // a reader is there but cannot be opened
    ReaderRefused = 4,   // the reader refused or answered wrongly
    TransferFailed = 5,  // a transfer failed or the reader went away
    NoneChosen = 6,      // several readers and none chosen
    Interrupted = 130,   // set or apply stopped by Ctrl-C or SIGTERM, as a shell counts SIGINT
};

inline int code(ExitStatus status) { return static_cast<int>(status); }

// What went wrong with one reader or one input. A default Fault is no fault.
struct Fault {
    ExitStatus status = ExitStatus::Success;
    std::string message;

    explicit operator bool() const { return status != ExitStatus::Success; }
};

// The exit status and message for an error of the core while doing `what`
// ("setting the mode") on the reader at `node`. A reader that cannot be
// opened gets its reason only; the advice on access is printed once, apart.
Fault faultOf(const reader::Error& error, const std::string& node, const std::string& what);

// The text --help and the manual page give for the statuses.
inline constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0  success\n"
    "  1  bad usage or bad input (nothing was sent)\n"
    "  2  no reader\n"
    "  3  a reader is there but cannot be opened\n"
    "  4  the reader refused or answered wrongly\n"
    "  5  a transfer failed or the reader went away\n"
    "  6  several readers and none chosen\n"
    "  130  set or apply stopped by Ctrl-C or SIGTERM (each reader's written settings are named)\n";

}  // namespace corvanectl
