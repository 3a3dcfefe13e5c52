#include "commands/station.h"

#include <poll.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "access_advice.h"
#include "reader_list.h"
#include "reader_report.h"
#include "text_output.h"
#include "time_stamp.h"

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

// The station's own state: the readers present (configured, or attached
// before it started) and not yet unplugged, those it could not open, and
// the count.
class Station {
public:
    Station(Context& context, const ReaderJob& job) : context_(context), job_(job) {}

    // The readers attached as the station starts: each named and left
    // alone, or configured.
    void start(bool includeAttached)
    {
        auto listed = attachedReaders(context_.hid, nullptr);
        if (!listed) return;
        for (const ReaderInfo& reader : listed.value()) {
            present_.insert(reader.path);
            if (includeAttached) {
                configure(reader);
            } else if (context_.options.json) {
                nlohmann::json json = {{"path", reader.node},
                                       {"serial", reader.serial ? nlohmann::json(*reader.serial) : nlohmann::json()},
                                       {"left_alone", true}};
                writeJson(context_.io.out, json);
            } else {
                writeLine(context_.io.out,
                          readerName(reader) + ": already attached, left alone (--include-attached configures it)");
            }
        }
    }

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
        configure(*reader);
    }

    void lost(const std::string& message)
    {
        writeLine(context_.io.err, "corvanectl: " + message);
        if (summary_.firstFailure == ExitStatus::Success) summary_.firstFailure = ExitStatus::TransferFailed;
    }

    // Writes a line of text to the stream after the time stamp.
    void writeLine(std::ostream& to, const std::string& text)
    {
        to << timeStamp(now()) << ' ' << text << '\n' << std::flush;
    }

    StationSummary finish()
    {
        std::ostream& out = context_.io.out;
        const std::string advice = inaccessible_.empty() ? std::string() : accessAdviceOnce(inaccessible_);
        if (context_.options.json) {
            nlohmann::json json = {{"summary", {{"configured", summary_.configured}, {"failed", summary_.failed}}}};
            if (!advice.empty()) json["advice"] = advice;
            writeJson(out, json);
        } else {
            for (size_t start = 0; start < advice.size();) {
                const size_t end = std::min(advice.find('\n', start), advice.size());
                writeLine(out, advice.substr(start, end - start));
                start = end + 1;
            }
            writeLine(out, "Readers configured: " + std::to_string(summary_.configured) +
                               ", failed: " + std::to_string(summary_.failed));
        }
        return summary_;
    }

private:
    WallClock::time_point now() const { return context_.io.now ? context_.io.now() : WallClock::now(); }

    void writeJson(std::ostream& to, nlohmann::json json)
    {
        json["time"] = timeStamp(now());
        to << jsonText(json) << '\n' << std::flush;
    }

    void configure(const ReaderInfo& reader)
    {
        ReaderOutcome outcome = configureArrived(context_, reader, job_);
        count(outcome);
        // A reader the station cannot open gets a short line; how to grant
        // access comes once, at the end, for all of them.
        if (outcome.fault.status == ExitStatus::NoAccess) {
            inaccessible_.push_back(reader);
            outcome.fault.message = notAccessible(reader);
        }
        print(reader, outcome);
    }

    void count(const ReaderOutcome& outcome)
    {
        ++(outcome.fault ? summary_.failed : summary_.configured);
        if (outcome.fault && summary_.firstFailure == ExitStatus::Success)
            summary_.firstFailure = outcome.fault.status;
    }

    void print(const ReaderInfo& reader, const ReaderOutcome& outcome)
    {
        if (context_.options.json)
            writeJson(context_.io.out, outcomeJson(reader, outcome));
        else
            writeLine(context_.io.out, readerName(reader) + ": " +
                                           (outcome.fault ? "failed: " + oneLine(outcome.fault.message)
                                                          : outcome.text.substr(0, outcome.text.find('\n'))));
    }

    Context& context_;
    const ReaderJob& job_;
    std::set<std::string> present_;
    std::vector<ReaderInfo> inaccessible_;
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

StationSummary runStation(Context& context, const ReaderJob& job, bool includeAttached,
                          const std::function<bool()>& stopped)
{
    Station station(context, job);
    // Watching before the attached readers are listed: a reader plugged in
    // between the two is listed, and its event then passed over.
    auto watch = context.hid.watch();
    if (!watch) {
        station.writeLine(context.io.err, "corvanectl: cannot watch for readers (no udev monitor)");
        return {.firstFailure = ExitStatus::TransferFailed};
    }
    station.start(includeAttached);
    if (!context.options.json) station.writeLine(context.io.err, "Waiting for readers; Ctrl-C ends.");
    if (context.io.watching) context.io.watching(context.io.watchingContext);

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
