#include "provision/steps.h"

#include <optional>

#include "provision/access_advice.h"
#include "provision/verbose_observer.h"

namespace provision {

ReaderOutcome runOn(reader::platform::HidPlatform& hid, const ReaderInfo& info, const ReaderJob& job,
                    FrameLog* log, const StepNotice& notice)
{
    ReaderOutcome outcome;
    if (!info.accessible) {
        outcome.failure = {Problem::NoAccess, info.node + ": " + notAccessible(info)};
        return outcome;
    }
    if (notice) notice("opening");
    std::optional<VerboseObserver> observer;
    if (log) observer.emplace(*log, info.node);
    auto opened = reader::openListed(hid, info, observer ? &*observer : nullptr);
    if (!opened) {
        outcome.failure = failureOf(opened.error(), info.node, "opening it");
        return outcome;
    }
    if (!job) return outcome;
    Steps steps(opened.value(), notice);
    return job(steps);
}

}  // namespace provision
