/*
 * Turns an error of the reader core into the exit status and message a command ends with, several
 * kinds of failure sharing one status.
 */
#include "exit_status.h"

#include <cstring>

#include "access_advice.h"

namespace corvanectl {

Fault faultOf(const reader::Error& error, const std::string& node, const std::string& what)
{
    using reader::Failure;
    switch (error.failure) {
    case Failure::NoDeviceList:
    case Failure::NoReader:
        return {ExitStatus::NoReader, "no reader attached"};
    case Failure::NotFound:
        // Same status as with no reader at all, but the core's own description is kept as the
        // message.
        return {ExitStatus::NoReader, error.describe()};
    case Failure::AccessDenied:
    case Failure::OpenFailed: {
        // notAccessible works from a ReaderInfo, so one is filled with just the node and the
        // error.
        reader::ReaderInfo reader;
        reader.node = node;
        reader.whyNot = error;
        return {ExitStatus::NoAccess, node + ": " + notAccessible(reader)};
    }
    case Failure::Gone:
        return {ExitStatus::TransferFailed, node + ": the reader went away while " + what};
    case Failure::TransferFailed:
    case Failure::OutOfMemory:
        // A systemError of 0 adds no parentheses; EIO (5) would end the message with "
        // (Input/output error)".
        return {ExitStatus::TransferFailed,
                node + ": " + reader::reasonOf(error.failure) + " while " + what +
                    (error.systemError ? std::string(" (") + std::strerror(error.systemError) + ")"
                                       : std::string())};
    case Failure::NoAnswer:
    case Failure::WrongAnswer:
    case Failure::Refused:
        return {ExitStatus::ReaderRefused, node + ": the reader refused or answered wrongly when " +
                                               what + " (" + reader::reasonOf(error.failure) + ")"};
    case Failure::ArgumentOutOfRange:
    case Failure::CodeOutOfRange:
    case Failure::BadArgument:
        return {ExitStatus::BadInput, node + ": " + error.describe() + " when " + what};
    }
    // Reached only by a failure no case names; having no default lets the compiler warn about a
    // new one.
    return {ExitStatus::TransferFailed, node + ": " + error.describe()};
}

}  // namespace corvanectl
