/*
 * Wraps single feature transfers for the command sets: each result goes to the observer, and a
 * failure is followed by a pause before its simplified error is returned.
 */
#include "exchange.h"

namespace reader {
namespace {

// A transfer's error as the command sets report it: the reader gone, or the
// transfer failed; the system's number kept.
Error transferError(const Error& error)
{
    // The empty subject keeps Error::describe() from adding a name. AccessDenied, for instance,
    // comes back as TransferFailed with its system number unchanged.
    return Error{error.failure == Failure::Gone ? Failure::Gone : Failure::TransferFailed,
                 error.systemError, {}};
}

}  // namespace

void Link::wait(uint32_t milliseconds) const
{
    hid.clock().sleep(milliseconds);
}

Status sendReport(const Link& link, std::span<const uint8_t> report, uint32_t failurePauseMs)
{
    if (const Status failed = sendFeature(link.hid, link.connection, report)) {
        link.report({.kind = TransferKind::SendFailed, .error = failed->systemError});
        // The pause blocks the caller, and a connection without a reader takes this path too.
        link.wait(failurePauseMs);
        return transferError(*failed);
    }
    link.report({.kind = TransferKind::Sent, .report = report});
    return std::nullopt;
}

Status fetchReport(const Link& link, std::span<uint8_t> report, uint32_t failurePauseMs)
{
    if (const Status failed = fetchFeature(link.hid, link.connection, report)) {
        link.report({.kind = TransferKind::FetchFailed, .error = failed->systemError});
        link.wait(failurePauseMs);
        return transferError(*failed);
    }
    link.report({.kind = TransferKind::Fetched, .report = report});
    return std::nullopt;
}

}  // namespace reader
