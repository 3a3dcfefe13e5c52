/*
 * Carries results over the C boundary: failures become a status and a message on the context, text
 * becomes a malloc'd copy, and log output becomes one callback call per line. The exported calls
 * return through fail() or handOut(), inside guarded().
 */
#include "boundary.h"

#include <cstdlib>

namespace corvane {

int LogLines::overflow(int c)
{
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (c != '\n') {
        line_ += char(c);
        return c;
    }
    // Without a callback the line is dropped, but still cleared.
    if (fn) fn(line_.c_str(), user);
    line_.clear();
    return c;
}

int statusOf(provision::Problem problem)
{
    using provision::Problem;
    switch (problem) {
    case Problem::None: return CORVANE_OK;
    case Problem::BadInput: return CORVANE_E_BAD_INPUT;
    case Problem::NoReader: return CORVANE_E_NO_READER;
    case Problem::NoAccess: return CORVANE_E_NO_ACCESS;
    case Problem::Refused: return CORVANE_E_REFUSED;
    case Problem::TransferFailed: return CORVANE_E_TRANSFER_FAILED;
    case Problem::Ambiguous: return CORVANE_E_AMBIGUOUS;
    case Problem::Interrupted: return CORVANE_E_INTERRUPTED;
    case Problem::LedgerLost: return CORVANE_E_LEDGER_LOST;
    }
    // A value that no case names counts as a failed transfer.
    return CORVANE_E_TRANSFER_FAILED;
}

int fail(corvane_context* context, const provision::Failure& failure)
{
    if (context) {
        try {
            // Copying the message can itself run out of memory; that status then replaces the
            // failure's own.
            context->error = failure.message;
        } catch (const std::bad_alloc&) {
            context->error = kOutOfMemory;
            return CORVANE_E_NO_MEMORY;
        }
    }
    return statusOf(failure.problem);
}

int handOut(corvane_context* context, const std::string& text, char** out)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) {
        if (context) context->error = kOutOfMemory;
        return CORVANE_E_NO_MEMORY;
    }
    // The extra byte is the terminating null.
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *out = copy;
    return CORVANE_OK;
}

}  // namespace corvane
