#include "output/progress_display.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

constexpr unsigned kNarrowest = 20;

// The text cut to fit `width` columns. A character beyond ASCII is counted
// as two columns, as wide East Asian ones take: cutting a little early is
// harmless, a line that wraps breaks the cursor arithmetic.
std::string cut(const std::string& text, size_t width)
{
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // continues a character already counted
        columns += byte < 0x80 ? 1 : 2;
        if (columns > width) return text.substr(0, i);
    }
    return text;
}

std::string cursorUp(size_t lines) { return "\x1B[" + std::to_string(lines) + "A"; }
std::string cursorDown(size_t lines) { return "\x1B[" + std::to_string(lines) + "B"; }
constexpr const char* kClearLine = "\r\x1B[2K";
constexpr const char* kClearBelow = "\x1B[J";

}  // namespace

ProgressDisplay::ProgressDisplay(std::ostream& out, std::vector<std::string> names, unsigned columns)
    : out_(out),
      names_(std::move(names)),
      // One column short of the width: a line that fills it would wrap on some terminals.
      width_((columns < kNarrowest ? kNarrowest : columns) - 1),
      states_(names_.size(), "waiting")
{
    for (size_t i = 0; i < names_.size(); ++i) out_ << cut(lineOf(i), width_) << '\n';
    out_ << cut(summary(), width_) << '\n' << std::flush;
}

void ProgressDisplay::step(size_t reader, const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (closed_) return;
    states_.at(reader) = text + "...";
    redraw(reader, lineOf(reader));
    out_ << std::flush;
}

void ProgressDisplay::finish(size_t reader, bool failed, const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (closed_) return;
    states_.at(reader) = failed ? "failed: " + text : text;
    ++done_;
    failed_ += failed ? 1 : 0;
    redraw(reader, lineOf(reader));
    redraw(names_.size(), summary());
    out_ << std::flush;
}

void ProgressDisplay::stopping()
{
    std::lock_guard lock(mutex_);
    if (closed_) return;
    stopping_ = true;
    redraw(names_.size(), summary());
    out_ << std::flush;
}

void ProgressDisplay::aside(const std::function<void()>& write)
{
    std::lock_guard lock(mutex_);
    if (closed_) return write();
    out_ << cursorUp(names_.size() + 1) << '\r' << kClearBelow << std::flush;
    write();
    for (size_t i = 0; i < names_.size(); ++i) out_ << cut(lineOf(i), width_) << '\n';
    out_ << cut(summary(), width_) << '\n' << std::flush;
}

void ProgressDisplay::close()
{
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    out_ << cursorUp(names_.size() + 1) << '\r' << kClearBelow;
    for (size_t i = 0; i < names_.size(); ++i) out_ << lineOf(i) << '\n';
    out_ << summary() << '\n' << std::flush;
}

std::string ProgressDisplay::lineOf(size_t reader) const
{
    return names_[reader] + ": " + states_[reader];
}

std::string ProgressDisplay::summary() const
{
    std::string text = std::to_string(done_) + " of " + std::to_string(names_.size()) + " readers done";
    if (failed_) text += ", " + std::to_string(failed_) + " failed";
    if (stopping_) text += std::string("; ") + kStoppingAfterTheSetting;
    return text;
}

// The cursor rests at the start of the line below the block; it goes up to
// the line, rewrites it and comes back.
void ProgressDisplay::redraw(size_t line, const std::string& text)
{
    const size_t up = names_.size() + 1 - line;
    out_ << cursorUp(up) << kClearLine << cut(text, width_) << '\r' << cursorDown(up);
}

InHandDisplay::InHandDisplay(std::ostream& out, unsigned columns, unsigned rows)
    : out_(out), width_((columns < kNarrowest ? kNarrowest : columns) - 1), height_(rows > 2 ? rows - 1 : 1)
{
}

size_t InHandDisplay::add(const std::string& name)
{
    std::lock_guard lock(mutex_);
    const size_t key = nextKey_++;
    lines_[key] = name + ": ";
    states_[key] = "queued";
    erase();
    draw();
    return key;
}

void InHandDisplay::step(size_t reader, const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (!states_.count(reader)) return;
    states_[reader] = text + "...";
    erase();
    draw();
}

void InHandDisplay::finish(size_t reader, const std::string& line)
{
    std::lock_guard lock(mutex_);
    lines_.erase(reader);
    states_.erase(reader);
    erase();
    out_ << line << '\n';
    draw();
}

void InHandDisplay::keep(const std::string& line)
{
    std::lock_guard lock(mutex_);
    erase();
    out_ << line << '\n';
    draw();
}

void InHandDisplay::aside(const std::function<void()>& write)
{
    std::lock_guard lock(mutex_);
    erase();
    out_ << std::flush;
    write();
    draw();
}

// The cursor rests at the start of the line below the block.
void InHandDisplay::erase()
{
    if (drawn_) out_ << cursorUp(drawn_) << '\r' << kClearBelow;
    drawn_ = 0;
}

void InHandDisplay::draw()
{
    // A block taller than the screen would break the cursor arithmetic:
    // the readers beyond it are counted on its last line.
    const size_t shown = lines_.size() > height_ ? height_ - 1 : lines_.size();
    for (auto line = lines_.begin(); drawn_ < shown; ++line, ++drawn_)
        out_ << cut(line->second + states_[line->first], width_) << '\n';
    if (shown < lines_.size()) {
        out_ << cut("... and " + std::to_string(lines_.size() - shown) + " more in hand", width_) << '\n';
        ++drawn_;
    }
    out_ << std::flush;
}

}  // namespace corvanectl
