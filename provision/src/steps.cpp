/*
 * Opens one listed reader and runs a job on it, turning trouble with access or opening into a
 * Failure that names the device node. The reader lives for the length of runOn, so a job must not
 * keep its Steps beyond the call.
 */
#include "provision/steps.h"

#include <optional>

#include "provision/access_advice.h"
#include "provision/verbose_observer.h"

namespace provision {

Failure openListedReader(reader::platform::HidPlatform& hid, const ReaderInfo& info, reader::Observer* observer,
                         std::optional<reader::Reader>& opened)
{
    if (!info.accessible) return {Problem::NoAccess, info.node + ": " + notAccessible(info)};
    auto reader = reader::openListed(hid, info, observer);
    if (!reader) return failureOf(reader.error(), info.node, "opening it");
    opened.emplace(std::move(reader.value()));
    return {};
}

ReaderOutcome runOn(reader::platform::HidPlatform& hid, const ReaderInfo& info, const ReaderJob& job,
                    FrameLog* log, const StepNotice& notice)
{
    ReaderOutcome outcome;
    if (info.accessible && notice) notice("opening");
    // Declared before opened, and so destroyed after it: the reader is handed a pointer to this
    // observer.
    std::optional<VerboseObserver> observer;
    if (log) observer.emplace(*log, info.node);
    std::optional<reader::Reader> opened;
    if ((outcome.failure = openListedReader(hid, info, observer ? &*observer : nullptr, opened))) return outcome;
    // With an empty job, opening the reader is the whole test, and success is an outcome without a
    // failure.
    if (!job) return outcome;
    Steps steps(*opened, notice);
    return job(steps);
}

}  // namespace provision
