/*
 * Turns reader search and transfer events into log entries under name_: completed transfers become
 * frames carrying the report, everything else becomes text notes.
 */
#include "provision/verbose_observer.h"

#include "reader/event_text.h"

namespace provision {

void VerboseObserver::search(const reader::SearchEvent& event)
{
    for (const std::string& line : reader::eventLines(event)) log_.note(name_, line);
}

void VerboseObserver::transfer(const reader::TransferEvent& event)
{
    switch (event.kind) {
    case reader::TransferKind::Sent: log_.frame(name_, "→", event.report); return;
    case reader::TransferKind::Fetched: log_.frame(name_, "←", event.report); return;
    case reader::TransferKind::SendFailed:
    case reader::TransferKind::FetchFailed:
    case reader::TransferKind::Wait: {
        const std::string text = reader::eventText(event);
        // A failure or wait for which eventText gives no text leaves no entry, whereas search
        // lines are noted unfiltered.
        if (!text.empty()) log_.note(name_, text);
        return;
    }
    }
}

}  // namespace provision
