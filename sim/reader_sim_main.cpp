// reader-sim: runs a program on a machine with virtual readers.
//
//   reader-sim [--readers N] [--control PATH] [--report FILE] [--unplug-after N]
//              [--type CARD]... [--card KIND:UID]... [--pace PACE] -- PROGRAM [ARGS...]
//
// The readers sit on a umockdev test bed as hidraw devices; the program and
// everything it loads see them as real readers. When the program ends, the
// requests the first reader received and its settings are written to FILE.
// With --unplug-after, the first reader is pulled out midway; with --type
// and --card, it types cards on its keyboard interface. With --control, readers are
// plugged in and pulled out while the program runs, by commands written to
// a FIFO (control_language.h).
// Exits with the program's status; 2 for a usage error, 1 when the bench or
// the report fails.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_rack.h"
#include "control_fifo.h"
#include "control_language.h"
#include "key_strokes.h"
#include "umockdev_bench.h"

namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";

// The program gets the guard of umockdev's table of emulated files
// (preload_file_table_guard.cpp) ahead of umockdev's preload: the build
// tree's copy for a reader-sim run from the build tree, else the one
// installed with reader-sim (<prefix>/bin/reader-sim: its folder is relative
// to the prefix, or absolute).
std::string guardPreload()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (self.string().starts_with(READER_SIM_BUILD_DIR "/")) return READER_SIM_BUILT_PRELOAD;
    std::filesystem::path installed = READER_SIM_INSTALLED_PRELOAD;
    if (installed.is_relative()) installed = self.parent_path().parent_path() / installed;
    return installed.lexically_normal().string();
}

// The environment the program runs in: this one, with the guard first in
// LD_PRELOAD, before umockdev's preload and what the caller preloads.
std::vector<std::string> programEnvironment(const std::string& guard)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("LD_PRELOAD=")) environment.emplace_back(*variable);
    environment.push_back("LD_PRELOAD=" + guard + ":" + std::getenv("LD_PRELOAD"));
    return environment;
}

constexpr char kUsageHead[] =
    "usage: reader-sim [--readers N] [--control PATH] [--report FILE] [--unplug-after N]\n"
    "                  [--type CARD]... [--card KIND:UID]... [--pace PACE]\n"
    "                  -- PROGRAM [ARGS...]\n"
    "\n"
    "Runs PROGRAM on a machine with virtual RFID readers (vendor ffff, product\n"
    "0035) attached as hidraw devices, so the configuration window and the\n"
    "libraries can be tried without a reader. Only PROGRAM and what it starts\n"
    "see the readers. Exits with PROGRAM's status.\n"
    "\n"
    "  --readers N         attach N virtual readers (default 1; 0 with --control);\n"
    "                      their serial numbers are VR0001, VR0002 and on\n"
    "  --control PATH      while PROGRAM runs, plug readers in and pull them out\n"
    "                      by writing commands to the FIFO PATH (made if need\n"
    "                      be), one a line; each is announced as the kernel\n"
    "                      announces a USB device, and answered on standard error:\n";

constexpr char kUsageTail[] =
    "  --report FILE       when PROGRAM ends, write to FILE every request the\n"
    "                      first reader received and the settings it holds\n"
    "  --unplug-after N    pull the first reader out when a request arrives\n"
    "                      after N requests: that request and every later\n"
    "                      transfer fail as on a pulled cable, and the reader\n"
    "                      leaves the machine\n"
    "  --type CARD         type CARD (digits and letters) on the first reader's\n"
    "                      keyboard interface, then Enter, as the reader does\n"
    "                      when a card is tapped, once a program takes the\n"
    "                      interface exclusively (as corvanectl scan does);\n"
    "                      given again, one card per such taking, in order\n"
    "  --card KIND:UID     a card by its UID, tapped in turn with --type's cards:\n"
    "                      id:0012345678 (an ID card, 5 bytes), ic4:04A1B2C3 or\n"
    "                      ic7:04A1B2C3D4E5F6 (IC cards); typed in the first\n"
    "                      format the reader holds for that kind when tapped,\n"
    "                      as the simulator renders it (reader-sim(1))\n"
    "  --pace PACE         how the cards are typed: steady (a key every 4 ms,\n"
    "                      the default), slow (every 60 ms) or uneven (4 ms,\n"
    "                      200 ms after every third key)\n"
    "  -h, --help          show this text and exit\n"
    "  --                  ends the options; PROGRAM and its arguments follow\n"
    "\n"
    "Examples:\n"
    "  reader-sim -- corvane\n"
    "  Rehearse a provisioning station: in one terminal\n"
    "    reader-sim --control /tmp/readers -- corvanectl apply profile.json --watch\n"
    "  and in a second one\n"
    "    echo plug > /tmp/readers\n"
    "    echo 'plug serial=BENCH-7' > /tmp/readers\n"
    "    echo 'pull 2' > /tmp/readers\n";

void printUsage(std::FILE* to)
{
    std::fputs(kUsageHead, to);
    // The control commands, under the option that takes them.
    const std::string commands = sim::controlCommands();
    for (size_t start = 0; start < commands.size();) {
        const size_t end = commands.find('\n', start);
        std::fprintf(to, "                    %s\n", commands.substr(start, end - start).c_str());
        start = end + 1;
    }
    std::fputs(kUsageTail, to);
}

// The error and where the options are explained; the whole help would
// push the error off the screen.
int usageError(const std::string& problem, const std::string& argument)
{
    std::fprintf(stderr, "reader-sim: %s%s\nRun 'reader-sim --help' for its options.\n", problem.c_str(),
                 argument.c_str());
    return 2;
}

// An option's value as a message shows it: an empty one named so, control
// characters as \xNN.
std::string valueShown(const char* value)
{
    return *value ? sim::shown(value) : "an empty text";
}

// What is wrong with an argument the options do not take: an option
// without its value, an unknown one, or a program given without -- before it.
int unknownArgument(int argc, char** argv, int at)
{
    const std::string argument = argv[at];
    for (const char* option : {"--readers", "--control", "--report", "--unplug-after", "--type", "--card", "--pace"})
        if (argument == option) {
            if (at + 1 < argc && argument == "--control")
                return usageError("--control needs the path of a FIFO, not an empty text", "");
            return usageError(argument, " needs a value");
        }
    if (argument.starts_with("-")) return usageError("unknown option: ", sim::shown(argument));
    std::string corrected = "reader-sim";
    for (int a = 1; a < argc; ++a) corrected += std::string(a == at ? " -- " : " ") + argv[a];
    return usageError(sim::shown(argument), " is no option; put -- before the program to run: " + sim::shown(corrected));
}

// A decimal number from least to most, with nothing around it.
bool parseNumber(const char* text, long least, long most, long& number)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < least || value > most) return false;
    number = value;
    return true;
}

std::string hexList(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char pair[4];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", b);
        text += pair;
    }
    return text;
}

// An empty report when no reader was ever plugged in.
bool writeReport(const std::string& file, const sim::VirtualReader* first)
{
    std::ofstream out(file, std::ios::trunc);
    if (!first) return bool(out);
    const sim::VirtualReader& reader = *first;
    const sim::ReaderSettings s = reader.settings();
    for (const auto& request : reader.requests()) out << "request: " << hexList(request) << "\n";
    // Scripts read these keys; ic2-formats is the 7UID list, named as it always was.
    out << "id-formats: " << hexList(s.idFormats) << "\n"
        << "ic-formats: " << hexList(s.icFormats) << "\n"
        << "ic2-formats: " << hexList(s.ic7Formats) << "\n"
        << "enter: " << int(s.enter) << "\n"
        << "mode: " << int(s.mode) << "\n"
        << "end-format: " << int(s.endFormat) << "\n"
        << "block: " << hexList(s.block) << "\n";
    out.close();
    return bool(out);
}

// The program reader-sim runs; the signals that end reader-sim go to it.
volatile pid_t runningProgram = 0;

extern "C" void passOnSignal(int signal)
{
    if (runningProgram > 0) kill(runningProgram, signal);
}

// The ways of a signal before reader-sim changed them; the program gets
// them back.
struct SignalWays {
    struct sigaction interrupt, quit, terminate, hangup;
};

// While the program runs, reader-sim outlives it: the bench must answer
// the program until it ends, and the report and the bench's cleanup come
// after it. Ctrl-C and Ctrl-\ reach the program from the terminal itself;
// a termination or hang-up sent to reader-sim alone is passed on.
SignalWays outliveTheProgram()
{
    SignalWays before;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction passOn {};
    passOn.sa_handler = passOnSignal;
    passOn.sa_flags = SA_RESTART;
    sigemptyset(&passOn.sa_mask);
    sigaction(SIGINT, &ignore, &before.interrupt);
    sigaction(SIGQUIT, &ignore, &before.quit);
    sigaction(SIGTERM, &passOn, &before.terminate);
    sigaction(SIGHUP, &passOn, &before.hangup);
    return before;
}

void restoreSignals(const SignalWays& ways)
{
    sigaction(SIGINT, &ways.interrupt, nullptr);
    sigaction(SIGQUIT, &ways.quit, nullptr);
    sigaction(SIGTERM, &ways.terminate, nullptr);
    sigaction(SIGHUP, &ways.hangup, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int a = 1; a < argc && std::strcmp(argv[a], "--") != 0; ++a) {
        if (!std::strcmp(argv[a], "--help") || !std::strcmp(argv[a], "-h")) {
            printUsage(stdout);
            return 0;
        }
    }

    // The test bed needs umockdev's preload in this process and its children.
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        const std::string value = std::string(kPreload) + (preload && *preload ? std::string(":") + preload : "");
        setenv("LD_PRELOAD", value.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("reader-sim: cannot restart with umockdev");
        return 127;
    }

    long readers = 1;
    std::string report;
    std::string control;
    std::optional<size_t> unplugAfter;
    std::vector<sim::TappedCard> cards;
    sim::Pace pace = sim::Pace::Steady;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--readers") && i + 1 < argc) {
            if (!parseNumber(argv[++i], 0, 64, readers))
                return usageError("--readers takes a number from 1 to 64 (0 with --control), not ",
                                  valueShown(argv[i]));
        } else if (!std::strcmp(argv[i], "--control") && i + 1 < argc && *argv[i + 1]) {
            control = argv[++i];
        } else if (!std::strcmp(argv[i], "--report") && i + 1 < argc) {
            report = argv[++i];
        } else if (!std::strcmp(argv[i], "--unplug-after") && i + 1 < argc) {
            long requests = 0;
            if (!parseNumber(argv[++i], 0, LONG_MAX, requests))
                return usageError("--unplug-after takes a number of requests, not ", valueShown(argv[i]));
            unplugAfter = size_t(requests);
        } else if (!std::strcmp(argv[i], "--type") && i + 1 < argc) {
            if (!*argv[++i] || !sim::keyStrokesFor(argv[i]))
                return usageError("--type takes a card of digits and letters, not ", valueShown(argv[i]));
            cards.push_back({argv[i], std::nullopt});
        } else if (!std::strcmp(argv[i], "--card") && i + 1 < argc) {
            const auto uid = sim::parseCardUid(argv[++i]);
            if (!uid)
                return usageError("--card takes id:, ic4: or ic7: and the UID's 10, 8 or 14 hex digits, not ",
                                  valueShown(argv[i]));
            cards.push_back({"", uid});
        } else if (!std::strcmp(argv[i], "--pace") && i + 1 < argc) {
            const auto named = sim::paceNamed(argv[++i]);
            if (!named) return usageError("--pace takes steady, slow or uneven, not ", valueShown(argv[i]));
            pace = *named;
        } else {
            return unknownArgument(argc, argv, i);
        }
    }
    if (i + 1 >= argc) return usageError("no program to run", "");
    // Without a way to plug one in, a machine without readers tries nothing.
    if (readers == 0 && control.empty()) return usageError("--readers 0 needs --control", "");
    // Cards are typed on the first reader, which must be there from the start.
    if (readers == 0 && !cards.empty())
        return usageError("--type and --card need a reader attached from the start", "");

    // A report that cannot be written is found out before the program runs.
    if (!report.empty() && !std::ofstream(report, std::ios::trunc)) {
        std::fprintf(stderr, "reader-sim: cannot write the report %s: %s\n", report.c_str(),
                     std::strerror(errno));
        return 1;
    }

    const std::string guard = guardPreload();
    if (::access(guard.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "reader-sim: cannot read its preload %s: %s\n", guard.c_str(), std::strerror(errno));
        return 1;
    }

    sim::ReaderBench bench;
    if (!bench.usable()) {
        std::fprintf(stderr, "reader-sim: cannot set up the umockdev test bed (is umockdev installed?)\n");
        return 1;
    }
    sim::BenchRack rack(bench, unplugAfter);
    for (long n = 0; n < readers; ++n)
        if (std::holds_alternative<sim::Refusal>(rack.plug(std::nullopt))) {
            std::fprintf(stderr, "reader-sim: cannot attach a virtual reader (is umockdev installed?)\n");
            return 1;
        }
    if (readers > 0)
        std::fprintf(stderr, "reader-sim: %ld virtual reader(s) attached as /dev/hidraw0%s\n", readers,
                     readers > 1 ? " and up" : "");
    if (readers > 0) bench.setPace(0, pace);
    for (const sim::TappedCard& card : cards) bench.tapWhenGrabbed(0, card);

    std::unique_ptr<sim::ControlFifo> controlFifo;
    if (!control.empty()) {
        auto opened = sim::ControlFifo::open(control);
        if (const auto* refusal = std::get_if<sim::Refusal>(&opened)) {
            std::fprintf(stderr, "reader-sim: %s\n", refusal->reason.c_str());
            return 1;
        }
        controlFifo = std::move(std::get<std::unique_ptr<sim::ControlFifo>>(opened));
        controlFifo->start(rack, stderr);
        std::fprintf(stderr, "reader-sim: plug readers in and pull them out with commands to %s"
                             " (echo help > %s)\n", control.c_str(), control.c_str());
    }

    // A SIGCHLD ignored by whoever started reader-sim would leave no status
    // to wait for.
    signal(SIGCHLD, SIG_DFL);
    const SignalWays signalWays = outliveTheProgram();
    // Taken now, with the test bed's variables (UMOCKDEV_DIR) set.
    std::vector<std::string> environment = programEnvironment(guard);
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment) environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("reader-sim: fork");
        return 1;
    }
    if (child == 0) {
        restoreSignals(signalWays);
        execvpe(argv[i + 1], argv + i + 1, environmentPointers.data());
        std::perror("reader-sim: cannot run the program");
        _exit(127);
    }
    runningProgram = child;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno == EINTR) continue;
        std::perror("reader-sim: waiting for the program");
        return 1;
    }
    runningProgram = 0;
    if (controlFifo) controlFifo->stop();
    if (!report.empty() && !writeReport(report, rack.first())) {
        std::fprintf(stderr, "reader-sim: cannot write the report %s\n", report.c_str());
        return 1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
