#include "commands/station.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "provision/access_advice.h"
#include "provision/diagnosis.h"
#include "output/progress_display.h"
#include "provision/reader_list.h"
#include "provision/report.h"
#include "provision/text.h"
#include "output/time_stamp.h"
#include "exit_status.h"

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
ReaderOutcome configureArrived(Context& context, const ReaderInfo& arrived, const ReaderJob& job,
                               const StepNotice& notice = {})
{
    if (!arrived.accessible && arrived.whyNot && arrived.whyNot->failure == reader::Failure::Gone) {
        ReaderOutcome outcome;
        outcome.failure = {Problem::TransferFailed,
                         arrived.node + ": the reader went away before it could be configured"};
        return outcome;
    }
    return runOn(context.hid, arrived, job, context.log, notice);
}

// On a terminal the readers in hand are shown live, unless JSON or -v
// write there.
std::optional<InHandDisplay> inHandDisplay(const Context& context)
{
    const auto& terminal = context.io.terminal;
    if (!terminal || context.options.json || context.log) return std::nullopt;
    return std::optional<InHandDisplay>(std::in_place, context.io.out, terminal->columns, terminal->rows);
}

// The station's own state: the readers present (configured, or attached
// before it started) and not yet unplugged, those in hand, those it could
// not open, and the count. Readers that arrive together are configured
// together, each on a thread of its own, up to kReadersInFlight at once;
// the rest wait their turn. Each reader's line comes as it is done.
class Station {
public:
    Station(Context& context, const ReaderJob& job, LedgerSession* session)
        : context_(context), job_(job), session_(session), display_(inHandDisplay(context))
    {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    }
    ~Station()
    {
        close();
        for (const int descriptor : wake_)
            if (descriptor >= 0) ::close(descriptor);
    }

    // The readers attached as the station starts: each named and left
    // alone, or configured.
    void start(bool includeAttached)
    {
        auto listed = attachedReaders(context_.hid, nullptr);
        if (!listed) return;
        for (const ReaderInfo& reader : listed.value()) {
            present_.insert(reader.path);
            if (includeAttached) {
                arrive(reader);
            } else if (context_.options.json) {
                nlohmann::json json = {{"path", reader.node},
                                       {"serial", reader.serial ? nlohmann::json(*reader.serial) : nlohmann::json()},
                                       {"left_alone", true}};
                writeJson(json);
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
        arrive(*reader);
    }

    void lost(const std::string& message)
    {
        writeLine(context_.io.err, "corvanectl: " + message);
        std::lock_guard lock(mutex_);
        if (summary_.firstFailure == ExitStatus::Success) summary_.firstFailure = ExitStatus::TransferFailed;
    }

    bool ledgerLost() const { return session_ && session_->lost; }

    // Readable when a reader is done; takeWakes() empties it.
    int wakeDescriptor() const { return wake_[0]; }
    void takeWakes()
    {
        char bytes[64];
        while (wake_[0] >= 0 && ::read(wake_[0], bytes, sizeof bytes) > 0) {
        }
    }

    // Writes a line of text to the stream after the time stamp.
    void writeLine(std::ostream& to, const std::string& text)
    {
        std::lock_guard lock(outputMutex_);
        const std::string line = stamped(text);
        if (!display_) {
            to << line << '\n' << std::flush;
        } else if (&to == &context_.io.out) {
            display_->keep(line);
        } else {
            display_->aside([&] { to << line << '\n' << std::flush; });
        }
    }

    // Readers taken in hand and not yet done.
    size_t inHand()
    {
        std::lock_guard lock(mutex_);
        return queue_.size() + workers_.size() - idle_;
    }

    // Waits for the readers in hand, those still waiting their turn
    // among them; then the advice and the summary.
    StationSummary finish()
    {
        close();
        std::ostream& out = context_.io.out;
        const std::string advice = inaccessible_.empty() ? std::string() : accessAdviceOnce(inaccessible_);
        if (context_.options.json) {
            nlohmann::json json = {{"summary", {{"configured", summary_.configured}, {"failed", summary_.failed}}}};
            if (!advice.empty()) json["advice"] = advice;
            writeJson(json);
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
    // A reader taken in hand, with its live line's key.
    struct Arrival {
        ReaderInfo reader;
        size_t line = 0;
    };

    WallClock::time_point now() const { return context_.io.now ? context_.io.now() : WallClock::now(); }
    std::string stamped(const std::string& text) const { return timeStamp(now()) + ' ' + text; }

    void writeJson(nlohmann::json json)
    {
        json["time"] = timeStamp(now());
        std::lock_guard lock(outputMutex_);
        if (display_)
            display_->keep(jsonText(json));
        else
            context_.io.out << jsonText(json) << '\n' << std::flush;
    }

    // A reader that cannot be opened is answered at once, in order of
    // arrival; the others join the queue, and a thread takes each up.
    void arrive(const ReaderInfo& reader)
    {
        if (!reader.accessible) {
            done({reader, display_ ? display_->add(readerName(reader)) : 0}, configureArrived(context_, reader, job_));
            return;
        }
        std::unique_lock lock(mutex_);
        queue_.push_back({reader, display_ ? display_->add(readerName(reader)) : 0});
        // A thread for each reader waiting that no idle thread will take.
        if (queue_.size() > idle_ && workers_.size() < kReadersInFlight) {
            try {
                workers_.emplace_back([this] { work(); });
                ++idle_;
            } catch (const std::system_error&) {
                // No thread to be had (the process's limit): this one
                // configures it, when no other is there to.
                if (workers_.empty()) {
                    Arrival arrival = std::move(queue_.front());
                    queue_.pop_front();
                    lock.unlock();
                    done(arrival, configure(arrival));
                    return;
                }
            }
        }
        arrived_.notify_one();
    }

    // A thread of the station's: takes the readers waiting, one after
    // another, until the station closes.
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            arrived_.wait(lock, [&] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;  // closing
            Arrival arrival = std::move(queue_.front());
            queue_.pop_front();
            --idle_;
            lock.unlock();
            done(arrival, configure(arrival));
            lock.lock();
            ++idle_;
        }
    }

    ReaderOutcome configure(const Arrival& arrival)
    {
        StepNotice notice;
        if (display_) notice = [this, &arrival](const std::string& step) { display_->step(arrival.line, step); };
        return configureArrived(context_, arrival.reader, job_, notice);
    }

    // Counts the reader's outcome and prints its line; wakes the station's
    // loop, which then asks whether the ledger still takes rows.
    void done(const Arrival& arrival, ReaderOutcome outcome)
    {
        const ReaderInfo& reader = arrival.reader;
        bool firstInaccessible = false;
        {
            std::lock_guard lock(mutex_);
            ++(outcome.failure ? summary_.failed : summary_.configured);
            if (outcome.failure && summary_.firstFailure == ExitStatus::Success)
                summary_.firstFailure = exitStatusOf(outcome.failure.problem);
            // A reader the station cannot open gets a short line; how to grant
            // access comes once, at the end, for all of them.
            if (outcome.failure.problem == Problem::NoAccess) {
                inaccessible_.push_back(reader);
                outcome.failure.message = notAccessible(reader);
                firstInaccessible = inaccessible_.size() == 1;
            }
        }
        // The first such reader also says where to look now, not only
        // when the station ends.
        const std::string hint = firstInaccessible ? reader.node + " " + kInaccessibleHint : std::string();
        if (context_.options.json) {
            nlohmann::json json = outcomeJson(reader, outcome);
            if (!hint.empty()) json["hint"] = hint;
            writeJson(json);  // no live lines with JSON
        } else {
            finishLine(arrival, readerName(reader) + ": " +
                                    (outcome.failure ? "failed: " + oneLine(outcome.failure.message)
                                                   : outcome.text.substr(0, outcome.text.find('\n'))));
            if (!hint.empty()) writeLine(context_.io.out, hint);
        }
        if (wake_[1] >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(wake_[1], "", 1);
        }
    }

    // The reader's line, kept in place of its live one.
    void finishLine(const Arrival& arrival, const std::string& text)
    {
        std::lock_guard lock(outputMutex_);
        const std::string line = stamped(text);
        if (display_)
            display_->finish(arrival.line, line);
        else
            context_.io.out << line << '\n' << std::flush;
    }

    // Lets the threads end once every reader in hand is done.
    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        arrived_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
    }

    Context& context_;
    const ReaderJob& job_;
    LedgerSession* session_;
    std::optional<InHandDisplay> display_;
    std::set<std::string> present_;  // the station's thread only
    int wake_[2] = {-1, -1};

    std::mutex mutex_;  // guards what follows, up to outputMutex_
    std::condition_variable arrived_;
    std::deque<Arrival> queue_;
    std::vector<std::thread> workers_;
    size_t idle_ = 0;
    bool closing_ = false;
    std::vector<ReaderInfo> inaccessible_;
    StationSummary summary_;

    std::mutex outputMutex_;  // one line at a time
};

// Waits for the next event of the watch, for a reader done, or for the
// stop descriptor: the event, nullopt for one to pass over, or false when
// the station ends.
bool receiveNext(reader::platform::HotplugWatch& watch, int stopFd, Station& station,
                 std::optional<HotplugEvent>& event)
{
    event.reset();
    pollfd fds[3] = {{watch.pollDescriptor(), POLLIN, 0},
                     {station.wakeDescriptor(), POLLIN, 0},
                     {stopFd, POLLIN, 0}};
    if (poll(fds, stopFd >= 0 ? 3 : 2, -1) < 0) return errno == EINTR;
    if (stopFd >= 0 && (fds[2].revents & (POLLIN | POLLHUP))) return false;
    if (fds[1].revents & POLLIN) station.takeWakes();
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

bool hotplugEventsCanArrive(int watchDescriptor, bool udevdRuns)
{
    if (udevdRuns) return true;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(watchDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return true;
    return address.ss_family != AF_NETLINK;
}

StationSummary runStation(Context& context, const ReaderJob& job, bool includeAttached, LedgerSession* session)
{
    Station station(context, job, session);
    // Watching before the attached readers are listed: a reader plugged in
    // between the two is listed, and its event then passed over.
    auto watch = reader::watchReaders(context.hid);
    if (!watch) {
        station.writeLine(context.io.err, "corvanectl: cannot watch for readers (no udev monitor)");
        return {.firstFailure = ExitStatus::TransferFailed};
    }
    if (!hotplugEventsCanArrive((*watch)->pollDescriptor(), provision::diagnosis::UdevFiles("").running()))
        station.writeLine(context.io.err, std::string("corvanectl: ") + kNoHotplugWarning);
    if (session) {
        // The ledger's reconnections are said on the station's lines.
        ledger::Reconnect reconnect = session->reconnect;
        reconnect.notice = [&station, &context](const std::string& text) {
            station.writeLine(context.io.err, "corvanectl: ledger: " + text);
        };
        session->ledger.setReconnect(std::move(reconnect));
    }
    station.start(includeAttached);
    if (!context.options.json) station.writeLine(context.io.err, "Waiting for readers; Ctrl-C ends.");
    if (context.io.watching) context.io.watching(context.io.watchingContext);

    std::optional<HotplugEvent> event;
    while (receiveNext(**watch, context.io.stopFd, station, event)) {
        if (event) station.handle(*event);
        if (station.ledgerLost()) {
            station.lost("the ledger stopped taking rows; the station stops");
            break;
        }
    }
    // Ctrl-C is answered at once, though the readers in hand take a while.
    if (const size_t inHand = station.inHand(); inHand > 0)
        station.writeLine(context.io.err, "Stopping once the " + std::to_string(inHand) +
                                              (inHand == 1 ? " reader in hand is" : " readers in hand are") +
                                              " done.");
    StationSummary summary = station.finish();
    if (session) session->ledger.setReconnect(session->reconnect);
    return summary;
}

}  // namespace corvanectl
