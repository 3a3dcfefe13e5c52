// The C boundary: every exported call runs its body through guarded(),
// which turns a failure into its status and message and lets no exception
// out; statusOf() is the one mapping of the library's problems to statuses.
#pragma once

#include <cstring>
#include <new>
#include <string>

#include "handles.h"
#include "provision/settings.h"

namespace corvane {

inline constexpr const char* kOutOfMemory = "out of memory";

int statusOf(provision::Problem problem);

// Keeps the failure's message on the context (when there is one) and gives
// its status.
int fail(corvane_context* context, const provision::Failure& failure);

// Text handed to the caller, who frees it with corvane_free(): written into
// *out only when it could be copied.
int handOut(corvane_context* context, const std::string& text, char** out);

// Runs body (returning a status) with the context's message cleared first;
// an exception becomes a status: InputError bad input, bad_alloc out of
// memory, any other a failed transfer (the reader's state is not known).
template <typename Body>
int guarded(corvane_context* context, Body&& body) noexcept
{
    try {
        if (context) context->error.clear();
        return body();
    } catch (const provision::InputError& error) {
        return fail(context, {provision::Problem::BadInput, error.what()});
    } catch (const std::bad_alloc&) {
        // Fits in any string's own room: no allocation.
        if (context) context->error = kOutOfMemory;
        return CORVANE_E_NO_MEMORY;
    } catch (const std::exception& error) {
        return fail(context, {provision::Problem::TransferFailed, error.what()});
    } catch (...) {
        return fail(context, {provision::Problem::TransferFailed, "an unknown failure inside the library"});
    }
}

}  // namespace corvane
