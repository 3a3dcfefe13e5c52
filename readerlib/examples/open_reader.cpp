// Searches for the reader with the library and prints what DevOpen says:
// its trace on standard output, then the result.
//
// The library writes some trace words as GBK bytes. On a terminal (or with
// --utf8) the trace is shown converted to UTF-8; --raw keeps the bytes as
// the library wrote them.
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pellix.h"

namespace {

constexpr char kUsage[] =
    "usage: pellix-open [--utf8 | --raw]\n"
    "\n"
    "Searches for the reader with libpellix, prints the library's trace and the\n"
    "result of DevOpen. Exits 0 when a reader was opened.\n"
    "\n"
    "  --utf8  convert the trace's GBK words to UTF-8 (the default on a terminal)\n"
    "  --raw   write the trace's bytes as the library wrote them (the default\n"
    "          when the output is a file or a pipe)\n";

// GBK text to UTF-8; a byte that is no GBK goes through unchanged.
std::string gbkToUtf8(const std::string& gbk)
{
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == iconv_t(-1)) return gbk;
    std::string utf8;
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, size_t(out - buffer));
        if (result == size_t(-1) && errno != E2BIG) {
            utf8 += *in++;  // not GBK: passed on as it is
            --inLeft;
        }
    }
    iconv_close(converter);
    return utf8;
}

// Runs DevOpen with the library's standard output caught in a file.
int32_t openCatchingTrace(std::string& trace)
{
    std::FILE* caught = std::tmpfile();
    const int terminal = dup(STDOUT_FILENO);
    if (!caught || terminal < 0) return DevOpen();
    std::fflush(stdout);
    dup2(fileno(caught), STDOUT_FILENO);
    const int32_t status = DevOpen();
    std::fflush(stdout);
    dup2(terminal, STDOUT_FILENO);
    close(terminal);
    std::rewind(caught);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, caught)) > 0;) trace.append(chunk, n);
    std::fclose(caught);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    bool convert = isatty(STDOUT_FILENO) == 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--utf8")) {
            convert = true;
        } else if (!std::strcmp(argv[i], "--raw")) {
            convert = false;
        } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "pellix-open: unknown option: %s\n", argv[i]);
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    int32_t status = 0;
    if (convert) {
        std::string trace;
        status = openCatchingTrace(trace);
        std::fputs(gbkToUtf8(trace).c_str(), stdout);
    } else {
        status = DevOpen();
    }
    std::printf("DevOpen returned %d", int(status));
    switch (status) {
    case 0: std::printf(" (reader opened)\n"); break;
    case -1: std::printf(" (no reader found, or it could not be opened for reading and writing)\n"); break;
    case -2: std::printf(" (the HID interfaces could not be listed)\n"); break;
    default: std::printf("\n"); break;
    }
    DevClose();
    return status == 0 ? 0 : 1;
}
