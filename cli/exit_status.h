// The exit statuses of corvanectl: the one place a problem of the
// provisioning library becomes a status of the process.
#pragma once

#include "provision/problem.h"

namespace corvanectl {

// corvanectl is a front end over the provisioning library and speaks its
// words: settings, steps, failures and problems.
using namespace provision;

enum class ExitStatus : int {
    Success = 0,
    BadInput = 1,        // bad usage or bad input; nothing was sent
    NoReader = 2,        // no reader attached, or none matches the choice
    NoAccess = 3,        // a reader is there but cannot be opened
    ReaderRefused = 4,   // the reader refused or answered wrongly
    TransferFailed = 5,  // a transfer failed, the reader went away, or the ledger stopped taking rows
    NoneChosen = 6,      // several readers and none chosen
    Interrupted = 130,   // set or apply stopped by Ctrl-C or SIGTERM, as a shell counts SIGINT
};

inline int code(ExitStatus status) { return static_cast<int>(status); }

// The status corvanectl exits with for a problem, the number reports carry.
inline ExitStatus exitStatusOf(Problem problem) { return static_cast<ExitStatus>(provision::statusNumber(problem)); }
inline int code(Problem problem) { return provision::statusNumber(problem); }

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
