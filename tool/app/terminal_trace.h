// The reader library writes its trace to standard output with some words
// as GBK bytes. On a terminal whose locale is UTF-8 the program passes the
// trace through a pipe and converts it, so those words read as text; into
// a file or a pipe, or under another locale, the bytes go out as written.
#pragma once

#include <string>
#include <thread>

namespace corvane {

// GBK text to UTF-8, in pieces: a character cut at a piece's end is kept
// for the next; a byte that is no GBK goes through unchanged.
class GbkToUtf8 {
public:
    std::string convert(const std::string& piece);
    std::string rest();  // at the end: what was held back, as it was

private:
    std::string held_;
};

class TerminalTrace {
public:
    TerminalTrace();   // converts when standard output is a UTF-8 terminal
    ~TerminalTrace();  // the converted trace has all reached the terminal
    TerminalTrace(const TerminalTrace&) = delete;
    TerminalTrace& operator=(const TerminalTrace&) = delete;

private:
    int terminal_ = -1;  // the terminal, while standard output is the pipe
    std::thread converter_;
};

}  // namespace corvane
