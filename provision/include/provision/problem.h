// What can go wrong with one reader or one input, in the provisioning
// library's words: every call of the library that can fail hands back a
// Failure, and each front end says it its own way (corvanectl as an exit
// status, the C API as a negative number).
#pragma once

#include <string>

#include "reader/error.h"

namespace provision {

enum class Problem {
    None,
    BadInput,        // bad input (a ledger that cannot be used included); nothing was sent
    NoReader,        // no reader attached, or none matches the choice
    NoAccess,        // a reader is there but cannot be opened
    Refused,         // the reader refused or answered wrongly
    TransferFailed,  // a transfer failed or the reader went away
    Ambiguous,       // several readers and none chosen
    Interrupted,     // stopped by the caller's stop check (Ctrl-C, SIGTERM)
    LedgerLost,      // the ledger stopped taking rows midway
};

// The word reports and ledger rows store for a problem: "bad_input",
// "no_reader", ... "" for None.
const char* problemWord(Problem problem);

// The status number reports and ledger rows carry beside the word, as
// corvanectl exits with it: 1 to 6 for BadInput to Ambiguous, 5 for a lost
// ledger, 130 for an interruption (as a shell counts SIGINT), 0 for None.
int statusNumber(Problem problem);

// What went wrong with one reader or one input. A default Failure is none.
struct Failure {
    Problem problem = Problem::None;
    std::string message;  // in the program's words, naming the reader's node where there is one

    explicit operator bool() const { return problem != Problem::None; }
};

// The Failure for an error of the core while doing `what` ("setting the
// mode") on the reader at `node`. A reader that cannot be opened gets its
// reason only; the advice on access is given once, apart.
Failure failureOf(const reader::Error& error, const std::string& node, const std::string& what);

}  // namespace provision
