// What a terminal shows after a program's output: the few control
// sequences the live display writes (cursor up and down, carriage return,
// erase line, erase below) applied to a grid of lines. An escape it does
// not know, a line that would wrap and text written over text that was not
// erased fail the test.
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
                // A character beyond ASCII takes two columns, as the wide
                // ones of the tests do; its further bytes none.
                const auto byte = static_cast<unsigned char>(c);
                const size_t width = (byte & 0xC0) == 0x80 ? 0 : byte < 0x80 ? 1 : 2;
                ASSERT_LE(column_ + width, columns_) << "a line wraps: the display's cursor arithmetic breaks";
                ASSERT_EQ(column_, columnsUsed(row_)) << "text written over text not erased";
                line(row_) += c;
                column_ += width;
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

private:
    size_t columnsUsed(size_t row)
    {
        size_t used = 0;
        for (const char c : line(row)) {
            const auto byte = static_cast<unsigned char>(c);
            used += (byte & 0xC0) == 0x80 ? 0 : byte < 0x80 ? 1 : 2;
        }
        return used;
    }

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
            EXPECT_EQ(column_, 0u) << "erase below from the middle of a line";
            lines_.resize(std::min(lines_.size(), row_ + 1));
            line(row_).clear();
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
