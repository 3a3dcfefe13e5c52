// What --all shows on a terminal while it runs: a line per reader, rewritten
// in place as the reader goes through its steps, and a last line counting
// the readers done. Lines are cut to the terminal's width so the cursor
// arithmetic holds; close() leaves every reader's outcome in full.
//
// Safe to call from the readers' threads at once.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>
#include "exit_status.h"

namespace corvanectl {

// What set and apply say once Ctrl-C or SIGTERM came.
inline constexpr const char* kStoppingAfterTheSetting = "stopping after the setting in flight";

class ProgressDisplay {
public:
    // names: what each reader's line starts with; columns: the terminal's width.
    ProgressDisplay(std::ostream& out, std::vector<std::string> names, unsigned columns);

    void step(size_t reader, const std::string& text);  // "setting the mode"
    void finish(size_t reader, bool failed, const std::string& text);
    // Says on the last line that Ctrl-C came and the readers finish the
    // setting in flight.
    void stopping();
    // Runs write with the block taken off the screen, and draws it again
    // below: for lines on another stream that shares the terminal.
    void aside(const std::function<void()>& write);
    void close();

private:
    std::string lineOf(size_t reader) const;
    std::string summary() const;
    void redraw(size_t line, const std::string& text);  // mutex held

    std::ostream& out_;
    const std::vector<std::string> names_;
    const size_t width_;
    std::vector<std::string> states_;
    size_t done_ = 0;
    size_t failed_ = 0;
    bool stopping_ = false;
    bool closed_ = false;
    std::mutex mutex_;
};

// What the station shows on a terminal: the lines it keeps (each reader's
// outcome) scroll up as usual, and below them a live line for each reader
// in hand, "queued" and then its steps, rewritten in place and taken away
// when the reader is done. Lines are cut to the terminal's width, and the
// block to its height less one line.
//
// Safe to call from the readers' threads at once.
class InHandDisplay {
public:
    InHandDisplay(std::ostream& out, unsigned columns, unsigned rows);

    // Shows a reader taken in hand, queued; the key its calls name it by.
    size_t add(const std::string& name);
    void step(size_t reader, const std::string& text);  // "setting the mode"
    // Takes the reader's live line away and keeps `line` above the block.
    void finish(size_t reader, const std::string& line);
    // Keeps a line above the block.
    void keep(const std::string& line);
    // Runs write with the block taken off the screen, and draws it again
    // after: for lines on another stream that may share the terminal.
    void aside(const std::function<void()>& write);

private:
    void erase();  // mutex held
    void draw();   // mutex held

    std::ostream& out_;
    const size_t width_;
    const size_t height_;
    std::map<size_t, std::string> lines_;   // "name: ", by key, in order of arrival
    std::map<size_t, std::string> states_;  // "queued", "setting the mode..."
    size_t nextKey_ = 0;
    size_t drawn_ = 0;  // lines of the block on the screen
    std::mutex mutex_;
};

}  // namespace corvanectl
