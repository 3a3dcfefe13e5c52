// reader-sim: runs a program on a machine with virtual readers.
//
//   reader-sim [--readers N] [--report FILE] -- PROGRAM [ARGS...]
//
// The readers sit on a umockdev test bed as hidraw devices; the program and
// everything it loads see them as real readers. When the program ends, the
// requests the first reader received and its settings are written to FILE.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "umockdev_bench.h"

namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";

void usage()
{
    std::fprintf(stderr, "usage: reader-sim [--readers N] [--report FILE] -- PROGRAM [ARGS...]\n");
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

void writeReport(const std::string& file, const sim::VirtualReader& reader)
{
    const sim::ReaderSettings s = reader.settings();
    std::ofstream out(file);
    for (const auto& request : reader.requests()) out << "request: " << hexList(request) << "\n";
    out << "id-formats: " << hexList(s.idFormats) << "\n"
        << "ic-formats: " << hexList(s.icFormats) << "\n"
        << "ic2-formats: " << hexList(s.ic2Formats) << "\n"
        << "enter: " << int(s.enter) << "\n"
        << "mode: " << int(s.mode) << "\n"
        << "end-format: " << int(s.endFormat) << "\n"
        << "block: " << hexList(s.block) << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    // The test bed needs umockdev's preload in this process and its children.
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        const std::string value = std::string(kPreload) + (preload ? std::string(":") + preload : "");
        setenv("LD_PRELOAD", value.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("reader-sim: cannot restart with umockdev");
        return 127;
    }

    int readers = 1;
    std::string report;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--readers") && i + 1 < argc) readers = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--report") && i + 1 < argc) report = argv[++i];
        else {
            usage();
            return 2;
        }
    }
    if (i + 1 >= argc || readers < 1) {
        usage();
        return 2;
    }

    sim::ReaderBench bench;
    std::vector<sim::VirtualReader> virtualReaders(static_cast<size_t>(readers));
    for (auto& reader : virtualReaders)
        if (bench.add({.reader = &reader}) < 0) return 1;
    std::fprintf(stderr, "reader-sim: %d virtual reader(s) attached as /dev/hidraw0%s\n", readers,
                 readers > 1 ? " and up" : "");

    const pid_t child = fork();
    if (child < 0) {
        std::perror("reader-sim: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[i + 1], argv + i + 1);
        std::perror("reader-sim: cannot run the program");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (!report.empty()) writeReport(report, virtualReaders[0]);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
