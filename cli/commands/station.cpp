#include "commands/station.h"

#include <poll.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "access_advice.h"
#include "reader_report.h"
#include "text_output.h"

namespace corvanectl {

namespace {

using reader::platform::HotplugEvent;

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

// Runs the job on a reader that has just arrived. Its node was made for
// the add event: one that is missing by the time it is opened went away
// with its reader, and is no reader that needs the udev rule.
ReaderOutcome configureArrived(Context& context, const ReaderInfo& arrived, const ReaderJob& job)
{
    if (!arrived.accessible && arrived.whyNot && arrived.whyNot->failure == reader::Failure::Gone) {
        ReaderOutcome outcome;
        outcome.fault = {ExitStatus::TransferFailed,
                         arrived.node + ": the reader went away before it could be configured"};
        return outcome;
    }
    return runOn(context.hid, arrived, job, context.log);
}

// The station names the udev rule in the line of each reader it cannot open.
std::string withAdvice(const Fault& fault)
{
    return fault.status == ExitStatus::NoAccess ? fault.message + ". " + accessAdvice() : fault.message;
}

// The station's own state: the readers configured and not yet unplugged,
// and the count.
class Station {
public:
    Station(Context& context, const ReaderJob& job) : context_(context), job_(job) {}

    void handle(const HotplugEvent& event)
    {
        if (event.kind == HotplugEvent::Kind::Removed) {
            present_.erase(event.path);
            return;
        }
        if (present_.count(event.path)) return;
        const auto reader = arrivedReader(context_.hid, event.node);
        if (!reader) return;
        present_.insert(event.path);
        const ReaderOutcome outcome = configureArrived(context_, *reader, job_);
        count(outcome);
        print(*reader, outcome);
    }

    void lost(const std::string& message)
    {
        context_.io.err << "corvanectl: " << message << '\n';
        if (summary_.firstFailure == ExitStatus::Success) summary_.firstFailure = ExitStatus::TransferFailed;
    }

    StationSummary finish()
    {
        std::ostream& out = context_.io.out;
        if (context_.options.json)
            out << jsonText({{"summary", {{"configured", summary_.configured}, {"failed", summary_.failed}}}})
                << '\n';
        else
            out << "Readers configured: " << summary_.configured << ", failed: " << summary_.failed << '\n';
        return summary_;
    }

private:
    void count(const ReaderOutcome& outcome)
    {
        ++(outcome.fault ? summary_.failed : summary_.configured);
        if (outcome.fault && summary_.firstFailure == ExitStatus::Success)
            summary_.firstFailure = outcome.fault.status;
    }

    void print(const ReaderInfo& reader, const ReaderOutcome& outcome)
    {
        std::ostream& out = context_.io.out;
        if (context_.options.json)
            out << jsonText(outcomeJson(reader, outcome)) << '\n';
        else
            out << readerName(reader) << ": "
                << (outcome.fault ? "failed: " + oneLine(withAdvice(outcome.fault))
                                  : outcome.text.substr(0, outcome.text.find('\n')))
                << '\n';
        out << std::flush;
    }

    Context& context_;
    const ReaderJob& job_;
    std::set<std::string> present_;
    StationSummary summary_;
};

// Waits for the next event of the watch or for the stop descriptor: the
// event, nullopt for one to pass over, or false when the station ends.
bool receiveNext(reader::platform::HotplugWatch& watch, int stopFd, Station& station,
                 std::optional<HotplugEvent>& event)
{
    event.reset();
    pollfd fds[2] = {{watch.pollDescriptor(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, stopFd >= 0 ? 2 : 1, -1) < 0) return errno == EINTR;
    if (stopFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) return false;
    if (fds[0].revents & (POLLHUP | POLLNVAL)) {
        station.lost("the udev monitor closed; the station stops");
        return false;
    }
    if (!(fds[0].revents & (POLLIN | POLLERR))) return true;
    // POLLERR is an overrun of the monitor's socket: receiving takes the
    // error off it (and returns nothing), else poll would report it again
    // at once, for ever.
    auto received = watch.receive();
    if (received && *received) event = std::move(**received);
    return true;
}

}  // namespace

StationSummary runStation(Context& context, const ReaderJob& job, const std::function<bool()>& stopped)
{
    auto watch = context.hid.watch();
    if (!watch) {
        context.io.err << "corvanectl: cannot watch for readers (no udev monitor)\n";
        return {.firstFailure = ExitStatus::TransferFailed};
    }
    if (!context.options.json) context.io.err << "Waiting for readers; Ctrl-C ends.\n" << std::flush;
    if (context.io.watching) context.io.watching(context.io.watchingContext);

    Station station(context, job);
    std::optional<HotplugEvent> event;
    while (receiveNext(**watch, context.io.stopFd, station, event)) {
        if (!event) continue;
        station.handle(*event);
        if (stopped && stopped()) {
            station.lost("the ledger stopped taking rows; the station stops");
            break;
        }
    }
    return station.finish();
}

}  // namespace corvanectl
