#include "watch.h"

#include <poll.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "text_output.h"

namespace corvanectl {

std::string readerName(const ReaderInfo& reader)
{
    return reader.serial ? reader.node + " (serial " + printable(*reader.serial) + ")" : reader.node;
}

nlohmann::json outcomeJson(const ReaderInfo& reader, const ReaderOutcome& outcome)
{
    nlohmann::json json = {{"path", reader.node},
                           {"serial", reader.serial ? nlohmann::json(*reader.serial) : nlohmann::json()},
                           {"ok", !outcome.fault},
                           {"exit_status", code(outcome.fault.status)}};
    if (outcome.fault)
        json["error"] = outcome.fault.message;
    else
        json["result"] = outcome.result;
    return json;
}

namespace {

// The reader behind a hidraw node that has just been added, as the core
// lists it; nullopt when the node is no reader.
std::optional<ReaderInfo> arrivedReader(reader::platform::HidPlatform& hid, const std::string& node)
{
    if (node.empty()) return std::nullopt;
    auto listed = attachedReaders(hid, nullptr);
    if (!listed) return std::nullopt;
    for (ReaderInfo& reader : listed.value())
        if (reader.node == node) return std::move(reader);
    return std::nullopt;
}

// Runs the request on a reader that has just arrived. Its node was made
// for the add event: one that is missing by the time it is opened went
// away with its reader, and is no reader that needs the udev rule.
ReaderOutcome configureArrived(reader::platform::HidPlatform& hid, const ReaderInfo& arrived,
                               const Request& request, FrameLog* log)
{
    if (!arrived.accessible && arrived.whyNot && arrived.whyNot->failure == reader::Failure::Gone) {
        ReaderOutcome outcome;
        outcome.fault = {ExitStatus::TransferFailed,
                         arrived.node + ": the reader went away before it could be configured"};
        return outcome;
    }
    return runOn(hid, arrived, request, log);
}

}  // namespace

WatchSummary watchAndApply(reader::platform::HidPlatform& hid, const Request& request, bool json, std::ostream& out, std::ostream& err,
                           FrameLog* log, int stopFd, void (*ready)(void*), void* readyContext)
{
    WatchSummary summary;
    auto watch = hid.watch();
    if (!watch) {
        err << "corvanectl: cannot watch for readers (no udev monitor)\n";
        summary.firstFailure = ExitStatus::TransferFailed;
        return summary;
    }
    if (!json) err << "Waiting for readers; Ctrl-C ends.\n" << std::flush;
    if (ready) ready(readyContext);

    std::set<std::string> present;  // configured and not yet unplugged
    pollfd fds[2] = {{(*watch)->pollDescriptor(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, stopFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stopFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) break;
        if (fds[0].revents & (POLLHUP | POLLNVAL)) {
            err << "corvanectl: the udev monitor closed; the station stops\n";
            if (summary.firstFailure == ExitStatus::Success) summary.firstFailure = ExitStatus::TransferFailed;
            break;
        }
        if (!(fds[0].revents & (POLLIN | POLLERR))) continue;
        // POLLERR is an overrun of the monitor's socket: receiving takes the
        // error off it (and returns nothing), else poll would report it again
        // at once, for ever.
        const auto received = (*watch)->receive();
        if (!received || !*received) continue;
        const reader::platform::HotplugEvent& event = **received;
        if (event.kind == reader::platform::HotplugEvent::Kind::Removed) {
            present.erase(event.path);
        } else if (!present.count(event.path)) {
            if (const auto reader = arrivedReader(hid, event.node)) {
                present.insert(event.path);
                const ReaderOutcome outcome = configureArrived(hid, *reader, request, log);
                ++(outcome.fault ? summary.failed : summary.configured);
                if (outcome.fault && summary.firstFailure == ExitStatus::Success)
                    summary.firstFailure = outcome.fault.status;
                if (json)
                    out << jsonText(outcomeJson(*reader, outcome)) << '\n';
                else
                    out << readerName(*reader) << ": "
                        << (outcome.fault ? "failed: " + oneLine(outcome.fault.message)
                                          : outcome.text.substr(0, outcome.text.find('\n')))
                        << '\n';
                out << std::flush;
            }
        }
    }
    if (json)
        out << jsonText({{"summary", {{"configured", summary.configured}, {"failed", summary.failed}}}})
            << '\n';
    else
        out << "Readers configured: " << summary.configured << ", failed: " << summary.failed << '\n';
    return summary;
}

}  // namespace corvanectl
