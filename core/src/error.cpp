#include "reader/error.h"

#include <cstring>

namespace reader {

const char* reasonOf(Failure failure)
{
    switch (failure) {
    case Failure::NoDeviceList: return "the HID devices could not be listed";
    case Failure::NoReader: return "no reader found";
    case Failure::NotFound: return "no reader matches";
    case Failure::Ambiguous: return "several readers match";
    case Failure::AccessDenied: return "permission denied";
    case Failure::OpenFailed: return "cannot open";
    case Failure::OutOfMemory: return "out of memory";
    case Failure::TransferFailed: return "transfer failed";
    case Failure::Gone: return "the reader went away";
    case Failure::NoAnswer: return "no answer";
    case Failure::WrongAnswer: return "wrong answer";
    case Failure::Refused: return "the reader refused the setting";
    case Failure::ArgumentOutOfRange: return "value out of range";
    case Failure::CodeOutOfRange: return "format code out of range";
    case Failure::BadArgument: return "bad argument";
    }
    return "unknown failure";
}

std::string Error::describe() const
{
    std::string text = reasonOf(failure);
    if (!subject.empty())
        text += (failure == Failure::NotFound || failure == Failure::Ambiguous ? ": " : " on ") + subject;
    if (systemError != 0) {
        text += " (";
        text += std::strerror(systemError);
        text += ")";
    }
    return text;
}

}  // namespace reader
