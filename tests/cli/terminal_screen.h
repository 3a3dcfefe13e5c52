// What a terminal shows after a program's output: the few control
// sequences the live display writes (cursor up and down, carriage return,
// erase line, erase below) applied to a grid of lines. Anything else with
// an escape character fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvanectl::testing {

class TerminalScreen {
public:
    explicit TerminalScreen(size_t columns) : columns_(columns) {}

    void write(const std::string& output)
    {
        for (size_t i = 0; i < output.size(); ++i) {
            const char c = output[i];
            if (c == '\x1B') {
                i = control(output, i);
            } else if (c == '\r') {
                column_ = 0;
            } else if (c == '\n') {
                ++row_;
                column_ = 0;
            } else {
                ASSERT_LT(column_, columns_) << "a line wraps: the display's cursor arithmetic breaks";
                line(row_).resize(std::max(line(row_).size(), column_ + 1), ' ');
                line(row_)[column_++] = c;  // one byte a column: the texts are ASCII
            }
        }
    }

    // The lines shown, without trailing blanks; the cursor's line last.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> shown = lines_;
        shown.resize(std::max(shown.size(), row_ + 1));
        for (std::string& text : shown) text.erase(text.find_last_not_of(' ') + 1);
        return shown;
    }
    size_t cursorRow() const { return row_; }
    size_t cursorColumn() const { return column_; }

private:
    std::string& line(size_t row)
    {
        if (lines_.size() <= row) lines_.resize(row + 1);
        return lines_[row];
    }

    // Applies the sequence starting at output[at]; returns its last index.
    size_t control(const std::string& output, size_t at)
    {
        EXPECT_EQ(output.substr(at + 1, 1), "[") << "an escape that is not a control sequence";
        size_t end = at + 2;
        while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end]))))
            ++end;
        if (end >= output.size()) {
            ADD_FAILURE() << "a control sequence cut short";
            return end;
        }
        const size_t count = end > at + 2 ? std::stoul(output.substr(at + 2, end - at - 2)) : 1;
        switch (output[end]) {
        case 'A':
            EXPECT_LE(count, row_) << "cursor up past the first line";
            row_ -= std::min(count, row_);
            break;
        case 'B': row_ += count; break;
        case 'K':
            EXPECT_EQ(count, 2u) << "only whole lines are erased";
            line(row_).clear();
            break;
        case 'J':
            lines_.resize(std::min(lines_.size(), row_ + 1));
            line(row_).resize(std::min(line(row_).size(), column_));
            break;
        default: ADD_FAILURE() << "an unexpected control sequence: " << output[end];
        }
        return end;
    }

    size_t columns_;
    std::vector<std::string> lines_;
    size_t row_ = 0;
    size_t column_ = 0;
};

}  // namespace corvanectl::testing
