// reader-sim: runs a program on a machine with virtual readers.
//
//   reader-sim [--readers N] [--report FILE] [--unplug-after N] [--type CARD]... -- PROGRAM [ARGS...]
//
// The readers sit on a umockdev test bed as hidraw devices; the program and
// everything it loads see them as real readers. When the program ends, the
// requests the first reader received and its settings are written to FILE.
// With --unplug-after, the first reader is pulled out midway; with --type,
// it types cards on its keyboard interface.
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
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "key_strokes.h"
#include "umockdev_bench.h"

namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";

constexpr char kUsage[] =
    "usage: reader-sim [--readers N] [--report FILE] [--unplug-after N] [--type CARD]...\n"
    "                  -- PROGRAM [ARGS...]\n"
    "\n"
    "Runs PROGRAM on a machine with virtual RFID readers (vendor ffff, product\n"
    "0035) attached as hidraw devices, so the configuration window and the\n"
    "libraries can be tried without a reader. Only PROGRAM and what it starts\n"
    "see the readers. Exits with PROGRAM's status.\n"
    "\n"
    "  --readers N         attach N virtual readers (default 1)\n"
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
    "  -h, --help          show this text and exit\n"
    "  --                  ends the options; PROGRAM and its arguments follow\n"
    "\n"
    "Example: reader-sim -- corvane\n";

int usageError(const char* problem, const char* argument)
{
    std::fprintf(stderr, "reader-sim: %s%s\n", problem, argument);
    std::fputs(kUsage, stderr);
    return 2;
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

bool writeReport(const std::string& file, const sim::VirtualReader& reader)
{
    const sim::ReaderSettings s = reader.settings();
    std::ofstream out(file, std::ios::trunc);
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
            std::fputs(kUsage, stdout);
            return 0;
        }
    }

    // The test bed needs umockdev's preload in this process and its children.
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        const std::string value = std::string(kPreload) + (preload ? std::string(":") + preload : "");
        setenv("LD_PRELOAD", value.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("reader-sim: cannot restart with umockdev");
        return 127;
    }

    long readers = 1;
    std::string report;
    std::optional<size_t> unplugAfter;
    std::vector<std::string> cards;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--readers") && i + 1 < argc) {
            if (!parseNumber(argv[++i], 1, 64, readers))
                return usageError("--readers takes a number from 1 to 64, not ", argv[i]);
        } else if (!std::strcmp(argv[i], "--report") && i + 1 < argc) {
            report = argv[++i];
        } else if (!std::strcmp(argv[i], "--unplug-after") && i + 1 < argc) {
            long requests = 0;
            if (!parseNumber(argv[++i], 0, LONG_MAX, requests))
                return usageError("--unplug-after takes a number of requests, not ", argv[i]);
            unplugAfter = size_t(requests);
        } else if (!std::strcmp(argv[i], "--type") && i + 1 < argc) {
            if (!*argv[++i] || !sim::keyStrokesFor(argv[i]))
                return usageError("--type takes a card of digits and letters, not ", argv[i]);
            cards.push_back(argv[i]);
        } else {
            return usageError("unknown option or missing value: ", argv[i]);
        }
    }
    if (i + 1 >= argc) return usageError("no program to run", "");

    // A report that cannot be written is found out before the program runs.
    if (!report.empty() && !std::ofstream(report, std::ios::trunc)) {
        std::fprintf(stderr, "reader-sim: cannot write the report %s: %s\n", report.c_str(),
                     std::strerror(errno));
        return 1;
    }

    sim::ReaderBench bench;
    std::vector<sim::VirtualReader> virtualReaders(static_cast<size_t>(readers));
    for (auto& reader : virtualReaders)
        if (bench.add({.reader = &reader,
                       .unplugAfterRequests = &reader == &virtualReaders[0] ? unplugAfter
                                                                             : std::nullopt}) < 0) {
            std::fprintf(stderr, "reader-sim: cannot attach a virtual reader (is umockdev installed?)\n");
            return 1;
        }
    std::fprintf(stderr, "reader-sim: %ld virtual reader(s) attached as /dev/hidraw0%s\n", readers,
                 readers > 1 ? " and up" : "");
    for (const std::string& card : cards) bench.typeWhenGrabbed(0, card);

    // A SIGCHLD ignored by whoever started reader-sim would leave no status
    // to wait for.
    signal(SIGCHLD, SIG_DFL);
    const SignalWays signalWays = outliveTheProgram();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("reader-sim: fork");
        return 1;
    }
    if (child == 0) {
        restoreSignals(signalWays);
        execvp(argv[i + 1], argv + i + 1);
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
    if (!report.empty() && !writeReport(report, virtualReaders[0])) {
        std::fprintf(stderr, "reader-sim: cannot write the report %s\n", report.c_str());
        return 1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
