#include "commands/scan.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "command.h"
#include "options/number_options.h"
#include "output/on_readers.h"
#include "provision/text.h"
#include "exit_status.h"

namespace corvanectl {
namespace {

constexpr int32_t kPressed = 1;

// The event node of a keyboard interface, opened and taken exclusively;
// let go and closed when destroyed, however the scan ends.
class ExclusiveInput {
public:
    explicit ExclusiveInput(int fd) : fd_(fd) {}
    ~ExclusiveInput()
    {
        if (grabbed_) ::ioctl(fd_, EVIOCGRAB, 0);
        ::close(fd_);
    }
    ExclusiveInput(const ExclusiveInput&) = delete;
    ExclusiveInput& operator=(const ExclusiveInput&) = delete;

    // 0, or the errno of a grab that failed.
    int grab()
    {
        if (::ioctl(fd_, EVIOCGRAB, 1) != 0) return errno;
        grabbed_ = true;
        return 0;
    }
    int fd() const { return fd_; }

private:
    int fd_;
    bool grabbed_ = false;
};

bool isEnter(uint16_t code)
{
    return code == KEY_ENTER || code == KEY_KPENTER;
}

std::string keyboardAccessAdvice(const std::string& node, int error)
{
    return node + " (the reader's keyboard interface) cannot be opened for reading (" +
           std::strerror(error) +
           "). The udev rule 70-rfid-reader.rules grants the user at the seat the reader's "
           "keyboard interface; install it and plug the reader in again:\n"
           "  sudo cp packaging/70-rfid-reader.rules /etc/udev/rules.d/ && "
           "sudo udevadm control --reload && sudo udevadm trigger\n"
           "(or run corvanectl scan as root)";
}

std::string quoted(const std::string& text)
{
    return "\"" + printable(text) + "\"";
}

// One card as people read it.
std::string cardLine(const std::string& keys, const std::string& text, const Keymap& keymap)
{
    std::string line = "keys " + printable(keys) + " Enter; typed under " + keymap.name() +
                       " (" + keymap.source() + "): " + quoted(text);
    if (keys == text) return line + " - the same";
    return line + " - DIFFERS: a program on this layout receives " + quoted(text) +
           " instead of " + quoted(keys) +
           ". Give the input a layout whose number row types digits (us), or have the "
           "receiving program read it with one";
}

}  // namespace

ScanDeadline::ScanDeadline(reader::platform::Clock& clock, std::optional<double> timeoutSeconds) : clock_(clock)
{
    if (timeoutSeconds) deadlineMs_ = clock.nowMs() + uint64_t(std::llround(*timeoutSeconds * 1000));
}

int ScanDeadline::waitMs() const
{
    if (!deadlineMs_) return -1;
    const uint64_t now = clock_.nowMs();
    return now >= *deadlineMs_ ? 0 : int(std::min<uint64_t>(*deadlineMs_ - now, INT32_MAX));
}

std::variant<Keymap, Failure> scanKeymap(const ScanOptions& options)
{
    if (options.layout || options.variant) {
        const LayoutName name{options.layout.value_or("us"), options.variant.value_or(""),
                              options.layout ? "--layout" : "--variant"};
        if (auto keymap = Keymap::fromNames(name)) return std::move(*keymap);
        return Failure{Problem::BadInput,
                     "unknown keyboard layout '" + name.layout +
                         (name.variant.empty() ? "" : "' with variant '" + name.variant) +
                         "' (the layouts are in /usr/share/X11/xkb/rules/base.lst; e.g. us, de, fr)"};
    }
    if (options.askDesktop)
        if (auto keymap = Keymap::fromDesktop()) return std::move(*keymap);
    if (const auto name = systemLayout(options.systemRoot)) {
        if (auto keymap = Keymap::fromNames(*name)) return std::move(*keymap);
        return Failure{Problem::BadInput, name->source + " names the layout '" + name->layout +
                                               "', which XKB does not know; give one with --layout"};
    }
    if (auto keymap = Keymap::fromNames({"us", "", "the default"})) return std::move(*keymap);
    return Failure{Problem::BadInput,
                 "no keyboard layout can be compiled (are the XKB data, xkb-data, installed?)"};
}

int scanCards(reader::platform::HidPlatform& hid, const reader::ReaderInfo& reader,
              const Keymap& keymap, const ScanOptions& options, Streams& io, FrameLog* log)
{
    const auto fail = [&](ExitStatus status, const std::string& message) {
        io.err << "corvanectl: " << message << '\n';
        return code(status);
    };
    const auto found = hid.keyboardInterface(reader.path);
    if (!found) {
        if (found.error().failure == reader::Failure::Gone)
            return fail(ExitStatus::TransferFailed, reader.node + ": the reader went away");
        return fail(ExitStatus::NoReader,
                    reader.node + ": its keyboard interface cannot be looked for: " + found.error().describe());
    }
    if (!*found)
        return fail(ExitStatus::NoReader,
                    reader.node + ": the reader has no keyboard interface (no input device on its USB "
                                  "device); it does not type cards on this machine");
    const std::string node = (*found)->node;
    const auto us = Keymap::fromNames({"us", "", "US"});
    if (!us) return fail(ExitStatus::BadInput, "the US layout cannot be compiled (is xkb-data installed?)");

    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) return fail(ExitStatus::NoAccess, keyboardAccessAdvice(node, error));
        if (error == ENOENT || error == ENODEV || error == ENXIO)
            return fail(ExitStatus::TransferFailed, node + ": the reader went away before the scan");
        return fail(ExitStatus::NoAccess, node + " cannot be opened: " + std::strerror(error));
    }
    ExclusiveInput input(fd);
    if (const int error = input.grab()) {
        if (error == EBUSY)
            return fail(ExitStatus::NoAccess,
                        node + " (the reader's keyboard interface) is held exclusively by another "
                               "program; end it and scan again (`fuser -v " + node + "` names it)");
        if (error == ENODEV) return fail(ExitStatus::TransferFailed, node + ": the reader went away");
        return fail(ExitStatus::NoAccess, node + " cannot be taken exclusively: " + std::strerror(error));
    }
    if (log) log->note(node, "scan: took the keyboard interface of " + reader.node + " exclusively");
    if (!options.json)
        io.err << "Scanning " << node << " (keyboard interface of " << reader.node << ") under "
               << keymap.name() << " (" << keymap.source() << "); tap a card, Ctrl-C ends.\n"
               << std::flush;
    if (io.watching) io.watching(io.watchingContext);

    const ScanDeadline deadline(hid.clock(), options.timeoutSeconds);
    unsigned cards = 0;
    // The kernel dropped key events of the card being typed (the scan fell
    // behind): what is left of it is no card number.
    bool cutShort = false;
    std::vector<KeyStroke> strokes;
    std::vector<uint8_t> pending;  // a part of an event read so far
    pollfd fds[2] = {{fd, POLLIN, 0}, {io.stopFd, POLLIN, 0}};
    const nfds_t watched = io.stopFd >= 0 ? 2 : 1;
    while (!options.count || cards < *options.count) {
        const int ready = ::poll(fds, watched, deadline.waitMs());
        if (ready < 0) {
            if (errno == EINTR) continue;
            return fail(ExitStatus::TransferFailed, node + ": " + std::strerror(errno));
        }
        if (ready == 0) break;  // the timeout
        if (watched == 2 && (fds[1].revents & (POLLIN | POLLHUP))) break;
        bool gone = (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        while (!gone) {
            uint8_t chunk[sizeof(input_event) * 64];
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno == EAGAIN) break;
            if (count <= 0) {
                gone = true;
                break;
            }
            pending.insert(pending.end(), chunk, chunk + count);
        }
        size_t used = 0;
        for (; pending.size() - used >= sizeof(input_event); used += sizeof(input_event)) {
            input_event event;
            std::memcpy(&event, pending.data() + used, sizeof event);
            if (event.type == EV_SYN && event.code == SYN_DROPPED) {
                strokes.clear();
                cutShort = true;
                continue;
            }
            if (event.type != EV_KEY) continue;
            if (log)
                log->note(node, "key " + std::to_string(event.code) +
                                    (event.value == kPressed ? " pressed" : event.value ? " repeated" : " released"));
            if (!isEnter(event.code)) {
                strokes.push_back({event.code, event.value});
                continue;
            }
            if (event.value != kPressed) continue;
            if (std::exchange(cutShort, false)) {
                strokes.clear();
                io.err << "corvanectl: " << node
                       << ": a card was cut short (the kernel dropped its key events while the scan fell "
                          "behind); tap it again\n"
                       << std::flush;
                continue;
            }
            const std::string keys = us->textOf(strokes);
            const std::string text = keymap.textOf(strokes);
            strokes.clear();
            ++cards;
            if (options.json)
                io.out << jsonText({{"serial", reader.serial ? nlohmann::json(*reader.serial) : nlohmann::json()},
                                    {"keyboard", node},
                                    {"keys", keys},
                                    {"text", text},
                                    {"layout", keymap.name()},
                                    {"layout_source", keymap.source()},
                                    {"differs", keys != text}})
                       << '\n';
            else
                io.out << cardLine(keys, text, keymap) << '\n';
            io.out << std::flush;
            if (options.count && cards >= *options.count) break;
        }
        pending.erase(pending.begin(), pending.begin() + long(used));
        if (gone)
            return fail(ExitStatus::TransferFailed,
                        node + ": the reader went away during the scan (" + std::to_string(cards) +
                            " card(s) read)");
    }
    if (!options.json) io.err << cards << " card(s) read.\n";
    return code(ExitStatus::Success);
}

namespace {

// The longest --timeout, in seconds (about 31 years): its deadline in
// milliseconds stays far within the clock's numbers.
constexpr int64_t kLongestScan = 1'000'000'000;

class ScanCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        CLI::App* scan = line.add_subcommand("scan", "what the reader types when a card is tapped, "
                                                     "and what arrives under the keyboard layout");
        scan->add_option("--layout", layout_, "the keyboard layout by its XKB name (us, de, fr); "
                                              "default: the desktop's, else the system's, else us");
        scan->add_option("--variant", variant_, "the layout's variant (nodeadkeys, ...)");
        scan->add_option("--count", count_, "stop after N cards")
            ->check(wholeNumberIn("--count", 1, std::numeric_limits<unsigned>::max()));
        scan->add_option("--timeout", timeout_, "stop after S seconds")->check(secondsUpTo("--timeout", kLongestScan));
        return scan;
    }

    int run(Context& context) override
    {
        if (context.options.all) {
            context.io.err << "corvanectl: scan reads one reader; choose it with --reader, not --all\n";
            return code(ExitStatus::BadInput);
        }
        ScanOptions options;
        options.layout = layout_;
        options.variant = variant_;
        options.count = count_;
        options.timeoutSeconds = timeout_;
        options.json = context.options.json;
        // The layout is checked before any reader is looked at.
        auto keymap = scanKeymap(options);
        if (const Failure* fault = std::get_if<Failure>(&keymap)) {
            context.io.err << "corvanectl: " << fault->message << '\n';
            return code(fault->problem);
        }
        std::vector<ReaderInfo> chosen;
        if (Failure fault = chooseReaders(context, chosen, provision::Several::OnlyOne)) {
            context.io.err << "corvanectl: " << fault.message << '\n';
            return code(fault.problem);
        }
        return scanCards(context.hid, chosen.front(), std::get<Keymap>(keymap), options, context.io,
                         context.log);
    }

private:
    std::optional<std::string> layout_;
    std::optional<std::string> variant_;
    std::optional<unsigned> count_;
    std::optional<double> timeout_;
};

}  // namespace

std::unique_ptr<Command> makeScanCommand() { return std::make_unique<ScanCommand>(); }

}  // namespace corvanectl
