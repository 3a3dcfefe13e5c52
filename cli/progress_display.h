// What --all shows on a terminal while it runs: a line per reader, rewritten
// in place as the reader goes through its steps, and a last line counting
// the readers done. Lines are cut to the terminal's width so the cursor
// arithmetic holds; close() leaves every reader's outcome in full.
//
// Safe to call from the readers' threads at once.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace corvanectl {

class ProgressDisplay {
public:
    // names: what each reader's line starts with; columns: the terminal's width.
    ProgressDisplay(std::ostream& out, std::vector<std::string> names, unsigned columns);

    void step(size_t reader, const std::string& text);  // "setting the mode"
    void finish(size_t reader, bool failed, const std::string& text);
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
    bool closed_ = false;
    std::mutex mutex_;
};

}  // namespace corvanectl
