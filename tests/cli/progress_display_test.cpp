// The live display of --all as a terminal shows it, update by update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "output/progress_display.h"
#include "terminal_screen.h"

namespace corvanectl::testing {
namespace {

using ::testing::ElementsAre;

// Three readers on a terminal 40 columns wide, the program's earlier
// output above them.
class ProgressDisplayTest : public ::testing::Test {
protected:
    static constexpr unsigned kColumns = 40;

    // Replays all output so far into a fresh terminal, so cursor moves and erasures take effect
    // and the result is what is visible now, however often it is called.
    std::vector<std::string> screen()
    {
        TerminalScreen terminal(kColumns);
        terminal.write(out_.str());
        return terminal.lines();
    }

    // ate makes writes append; without it the display would overwrite "earlier line". It must stay
    // declared before display_, which is constructed with it.
    std::ostringstream out_{"earlier line\n", std::ios::ate};
    ProgressDisplay display_{out_, {"/dev/hidraw0 (serial SN1)", "/dev/hidraw1", "/dev/hidraw2"}, kColumns};
};

TEST_F(ProgressDisplayTest, EachReaderLineFollowsItsStepsInPlace)
{
    // Construction alone draws the waiting lines. The last, empty entry is the line below the
    // summary, where the cursor rests.
    EXPECT_THAT(screen(), ElementsAre("earlier line", "/dev/hidraw0 (serial SN1): waiting",
                                      "/dev/hidraw1: waiting", "/dev/hidraw2: waiting",
                                      "0 of 3 readers done", ""));
    display_.step(2, "opening");
    display_.step(0, "opening");
    display_.step(2, "setting the mode");
    // true marks a failure, and a failed reader counts as done too, hence "1 of 3 readers done, 1
    // failed".
    display_.finish(1, true, "/dev/hidraw1: the reader went away");
    EXPECT_THAT(screen(), ElementsAre("earlier line", "/dev/hidraw0 (serial SN1): opening...",
                                      "/dev/hidraw1: failed: /dev/hidraw1: the",
                                      "/dev/hidraw2: setting the mode...",
                                      "1 of 3 readers done, 1 failed", ""));
}

TEST_F(ProgressDisplayTest, LinesAreCutToTheWidthWhileRunningAndWholeAtTheEnd)
{
    const std::string message = "/dev/hidraw0: the reader answered with another response code";
    display_.step(0, "reading the 7UID formats");
    // Index 0 is the earlier line, so reader n is at n + 1.
    EXPECT_EQ(screen()[1], "/dev/hidraw0 (serial SN1): reading the");
    display_.step(2, "reading 12345678901 \u8BFB\u5361\u5668");  // wide: two columns each
    // Text gets at most 39 of the 40 columns: the ASCII part takes 34, two wide characters reach
    // 38, and the third would end at 40, so it is dropped whole.
    EXPECT_EQ(screen()[3], "/dev/hidraw2: reading 12345678901 \u8BFB\u5361");
    display_.finish(0, true, message);
    display_.finish(1, false, "configured and verified");
    display_.finish(2, false, "configured and verified");
    display_.close();

    // The whole message wraps now; nothing is redrawn after it.
    std::string shown = out_.str();
    // The last erase-to-end sequence, three bytes long, starts the final redraw; what follows it
    // is the closing text.
    shown = shown.substr(shown.rfind("\x1B[J") + 3);
    EXPECT_EQ(shown, "/dev/hidraw0 (serial SN1): failed: " + message + "\n"
                     "/dev/hidraw1: configured and verified\n"
                     "/dev/hidraw2: configured and verified\n"
                     "3 of 3 readers done, 1 failed\n");
    display_.step(1, "late");  // after close: nothing more is written
    EXPECT_EQ(out_.str().substr(out_.str().rfind("\x1B[J") + 3), shown);
}

// A line on another stream that shares the terminal (a ledger connecting
// again) is written with the block off the screen; the block follows it
// whole, and goes on in place.
TEST_F(ProgressDisplayTest, ALineAsideLeavesTheBlockWholeBelowIt)
{
    display_.step(0, "opening");
    display_.aside([&] { out_ << "corvanectl: ledger: connected again\n"; });
    display_.finish(2, false, "configured and verified");
    EXPECT_THAT(screen(), ElementsAre("earlier line", "corvanectl: ledger: connected again",
                                      "/dev/hidraw0 (serial SN1): opening...", "/dev/hidraw1: waiting",
                                      "/dev/hidraw2: configured and verified", "1 of 3 readers done", ""));
    display_.close();
    display_.aside([&] { out_ << "after\n"; });  // written as it is
    EXPECT_THAT(screen(), ElementsAre("earlier line", "corvanectl: ledger: connected again",
                                      "/dev/hidraw0 (serial SN1): opening...", "/dev/hidraw1: waiting",
                                      "/dev/hidraw2: configured and verified", "1 of 3 readers done", "after", ""));
}

// The station's display: a live line per reader in hand below the lines
// kept, in order of arrival; a reader done leaves its line above the block;
// a line on another stream is written with the block off the screen.
TEST(InHandDisplayTest, ReadersInHandLiveBelowTheLinesKept)
{
    std::ostringstream out{"Waiting\n", std::ios::ate};
    InHandDisplay display(out, 40, 24);
    const auto screen = [&] {
        TerminalScreen terminal(40);
        terminal.write(out.str());
        return terminal.lines();
    };
    const size_t first = display.add("/dev/hidraw0");
    const size_t second = display.add("/dev/hidraw1");
    EXPECT_THAT(screen(), ElementsAre("Waiting", "/dev/hidraw0: queued", "/dev/hidraw1: queued", ""));
    display.step(second, "setting the mode");
    display.step(first, "opening");
    EXPECT_THAT(screen(), ElementsAre("Waiting", "/dev/hidraw0: opening...", "/dev/hidraw1: setting the mode...", ""));
    display.finish(second, "08:30 /dev/hidraw1: configured");
    EXPECT_THAT(screen(), ElementsAre("Waiting", "08:30 /dev/hidraw1: configured", "/dev/hidraw0: opening...", ""));
    display.aside([&] { out << "note on stderr\n"; });
    display.keep("08:31 a line kept");
    display.finish(first, "08:32 /dev/hidraw0: failed");
    EXPECT_THAT(screen(), ElementsAre("Waiting", "08:30 /dev/hidraw1: configured", "note on stderr",
                                      "08:31 a line kept", "08:32 /dev/hidraw0: failed", ""));
}

// More readers in hand than the terminal has lines: the last line of the
// block counts the rest, so the block never scrolls off.
TEST(InHandDisplayTest, ABlockTallerThanTheScreenCountsTheRest)
{
    std::ostringstream out;
    InHandDisplay display(out, 40, 4);
    for (int i = 0; i < 6; ++i) display.add("/dev/hidraw" + std::to_string(i));
    TerminalScreen terminal(40);
    terminal.write(out.str());
    EXPECT_THAT(terminal.lines(), ElementsAre("/dev/hidraw0: queued", "/dev/hidraw1: queued",
                                              "... and 4 more in hand", ""));
}

}  // namespace
}  // namespace corvanectl::testing
