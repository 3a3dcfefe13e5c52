/*
 * Gives each problem a word and a status number, and turns a reader error into a problem with a
 * message for the user. The switches have no default; the return after each one catches a value
 * that no case names.
 */
#include "provision/problem.h"

#include <cstring>

#include "provision/access_advice.h"

namespace provision {

const char* problemWord(Problem problem)
{
    switch (problem) {
    case Problem::None: return "";
    case Problem::BadInput: return "bad_input";
    case Problem::NoReader: return "no_reader";
    case Problem::NoAccess: return "no_access";
    case Problem::Refused: return "refused";
    case Problem::TransferFailed: return "transfer_failed";
    case Problem::Ambiguous: return "ambiguous";
    case Problem::Interrupted: return "interrupted";
    case Problem::LedgerLost: return "ledger_lost";
    }
    return "";
}

int statusNumber(Problem problem)
{
    switch (problem) {
    case Problem::None: return 0;
    case Problem::BadInput: return 1;
    case Problem::NoReader: return 2;
    case Problem::NoAccess: return 3;
    case Problem::Refused: return 4;
    case Problem::TransferFailed: return 5;
    case Problem::Ambiguous: return 6;
    case Problem::Interrupted: return 130;
    // Shares 5 with a failed transfer, so only the word from problemWord tells the two apart.
    case Problem::LedgerLost: return 5;
    }
    return 5;
}

// what is a phrase such as "listing the readers", since the messages set it after "while" or
// "when". node opens the messages that are about one reader.
Failure failureOf(const reader::Error& error, const std::string& node, const std::string& what)
{
    switch (error.failure) {
    case reader::Failure::NoDeviceList:
    case reader::Failure::NoReader:
        return {Problem::NoReader, "no reader attached"};
    case reader::Failure::NotFound:
        return {Problem::NoReader, error.describe()};
    case reader::Failure::Ambiguous:
        return {Problem::Ambiguous, error.describe() + "; choose one by its node (`corvanectl list`)"};
    case reader::Failure::AccessDenied:
    case reader::Failure::OpenFailed: {
        // notAccessible takes a whole ReaderInfo, so one is made up here with just the node and
        // the error it is to explain.
        reader::ReaderInfo reader;
        reader.node = node;
        reader.whyNot = error;
        return {Problem::NoAccess, node + ": " + notAccessible(reader)};
    }
    case reader::Failure::Gone:
        return {Problem::TransferFailed, node + ": the reader went away while " + what};
    case reader::Failure::TransferFailed:
    case reader::Failure::OutOfMemory:
        // The system's reason is added only when there is one: a systemError of 0 leaves the
        // parentheses out.
        return {Problem::TransferFailed,
                node + ": " + reader::reasonOf(error.failure) + " while " + what +
                    (error.systemError ? std::string(" (") + std::strerror(error.systemError) + ")"
                                       : std::string())};
    case reader::Failure::NoAnswer:
    case reader::Failure::WrongAnswer:
    case reader::Failure::Refused:
        return {Problem::Refused, node + ": the reader refused or answered wrongly when " +
                                               what + " (" + reader::reasonOf(error.failure) + ")"};
    case reader::Failure::ArgumentOutOfRange:
    case reader::Failure::CodeOutOfRange:
    case reader::Failure::BadArgument:
        return {Problem::BadInput, node + ": " + error.describe() + " when " + what};
    }
    // A failure without a case above counts as a failed transfer and keeps its own description.
    return {Problem::TransferFailed, node + ": " + error.describe()};
}

}  // namespace provision
