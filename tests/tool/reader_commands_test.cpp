// The window's commands without the window: one table of presses over the
// ten commands with what each sends, logs, shows and waits; then the wait
// itself. No QApplication.
#include <gtest/gtest.h>

#include <optional>

#include "command_fakes.h"
#include "reader_commands.h"

namespace corvane {
namespace {

using reader::FormatList;
using reader::Mode;

// The clock starts here; every library call takes 200 ms of it, so a
// stamp taken after DevOpen would read 27.615.
const std::string kStamp = "2021-11-08 14:03:27.415->";

// Runs the reader commands against fakes and compares what they leave behind: library calls, log
// lines, message boxes, other window changes and milliseconds waited. A Bench wires one
// ReaderCommands to its own fakes and selection; a Press is a stored action on a Bench; a Case
// pairs a Press with its setup and expected traces. The table test builds a new Bench per row,
// ticks boxes, sets the library's answers, presses, then compares. Later tests cover failures in
// the log, a press nested in a wait, counter wrap-around, stamp padding and closing.
struct Bench {
    // The body runs once every member exists, so it can take the address of clock, which is
    // declared after libraries. The pointer puts library calls and stamps on one clock; a copied
    // Bench would still point at the original's clock, so each test builds its own.
    Bench() { libraries.clock = &clock; }
    // Ticks format boxes by name in order; "Clear" clears.
    void select(const std::vector<const char*>& names)
    {
        for (const char* name : names) {
            // The std::string is needed: comparing two const char* with == would compare
            // addresses, not text. Clear keeps its place in the order, so {"14H_Forward", "Clear"}
            // leaves the box ticked and the list empty.
            if (std::string(name) == "Clear") {
                selection.clear();
                continue;
            }
            const auto box = selection.boxOf(name);
            // ASSERT_TRUE returns from select only, so after an unknown name the press still runs
            // with the boxes ticked so far, and the recorded failure marks the test.
            ASSERT_TRUE(box) << name;
            selection.setTicked(*box, true);
        }
    }

    FakeLibraries libraries;
    RecordingLog log;
    RecordingPrompt prompt;
    VirtualCommandClock clock;
    SelectionModel selection;
    // Members are built in declaration order, so this one has to stay below the fakes it is given.
    ReaderCommands commands{libraries, log, prompt, clock};
    Lines elsewhere;  // what the window shows besides log and boxes: Ed_1, the toggle's caption
};

using Press = std::function<void(Bench&)>;

// The lambda captures nothing and gets its Bench when pressed, so one Press can be stored in the
// table before any Bench exists. These constants must stay above kCases, which copies them:
// namespace-scope objects of one file are initialised from top to bottom.
const Press kSetIdAndIc = [](Bench& b) { b.commands.setIdAndIcFormats(b.selection); };
const Press kSetIc7 = [](Bench& b) { b.commands.setIc7Formats(b.selection); };
Press setMode(std::optional<Mode> mode)
{
    return [mode](Bench& b) { b.commands.setMode(mode); };
}
Press setPrefix(bool add)
{
    return [add](Bench& b) { b.commands.setPrefix(add); };
}
// Id leads to DevSetIDFormat and Ic to DevSetICFormat. The whole selection is mapped through that
// one table, so a name from another group stops the command before DevOpen.
Press downloadList(FormatList list)
{
    return [list](Bench& b) { b.commands.downloadList(b.selection, list); };
}
const Press kReadIDFormats = [](Bench& b) { b.commands.readIDFormats(); };
const Press kShowLFFormat = [](Bench& b) { b.commands.showLFFormat(); };
const Press kSetLFID = [](Bench& b) { b.commands.setLFIDFormat(b.selection); };
// A refused read gives an empty optional and pushes nothing, so an empty elsewhere means Ed_1 was
// left alone.
const Press kReadVersion = [](Bench& b) {
    if (const auto version = b.commands.readVersion()) b.elsewhere.push_back("Ed_1: " + *version);
};
// The caption pointer is captured as it is, so its text must outlive the table; the string
// literals passed here do. The inner callback holds the Bench by reference and runs during the
// press, with the caption for the next one.
Press togglePrefix(const char* caption)
{
    return [caption](Bench& b) {
        b.commands.togglePrefix(caption, [&b](const std::string& next) { b.elsewhere.push_back("caption: " + next); });
    };
}

// In a row, ticks, statuses, throwIn and lfCode set up the Bench; the other lists and sleeps are
// what must come out. An omitted expectation keeps its empty default and is still compared, so
// leaving out .shown demands that no message box appeared. Designated initialisers must follow the
// order of these members, so a new member's place decides where rows may name it.
struct Case {
    const char* name;
    Press press;
    std::vector<const char*> ticks = {};
    // Keyed by function name as the calls are recorded; the LF library's functions carry the
    // prefix "LF.", which tells its DevGetIDFormat from the other library's.
    std::map<std::string, int32_t> statuses = {};
    std::string throwIn = {};
    Lines calls = {};
    Lines log = {};
    Lines shown = {};  // message boxes
    Lines elsewhere = {};
    int sleeps = 0;    // milliseconds waited
    uint8_t lfCode = 1;
};

// For Set ID/IC only the low 16 bits of a status decide: 0x1FFFF leaves 0xFFFF, a failure, while
// 0x10000 leaves 0, a success. Lines are compared exactly, blanks included: the success texts of
// that command start with a blank after the stamp and its failure texts do not. Rows with a
// failing DevOpen make no further call, except Set Mode, which carries on to DevSetMode.
const Case kCases[] = {
    // Set ID/IC(4UID): IC first, one stamp taken before DevOpen.
    {.name = "4UID: IC then ID", .press = kSetIdAndIc, .ticks = {"A", "MFD", "V", "MFL"},
     .calls = {"DevOpen()", "DevSetICFormat(01 07)", "DevSetIDFormat(01 03)"},
     .log = {kStamp + " HF DownLoad Success!", kStamp + " LF DownLoad Success!"}},
    {.name = "4UID: both fail, the low 16 bits count", .press = kSetIdAndIc, .ticks = {"A", "MFD"},
     .statuses = {{"DevSetICFormat", -1}, {"DevSetIDFormat", 0x1FFFF}},
     .calls = {"DevOpen()", "DevSetICFormat(01)", "DevSetIDFormat(01)"},
     .log = {kStamp + "HF DownLoad Fail!", kStamp + "LF DownLoad Fail!"}},
    {.name = "4UID: a status whose low 16 bits are 0 succeeds", .press = kSetIdAndIc, .ticks = {"MFV"},
     .statuses = {{"DevSetICFormat", 0x10000}},
     .calls = {"DevOpen()", "DevSetICFormat(03)"}, .log = {kStamp + " HF DownLoad Success!"}},
    {.name = "4UID: 7UID names only", .press = kSetIdAndIc, .ticks = {"14H_Forward"},
     .calls = {"DevOpen()"}},
    {.name = "4UID: a failure inside the library skips the rest silently", .press = kSetIdAndIc,
     .ticks = {"A", "MFD"}, .throwIn = "DevSetICFormat", .calls = {"DevOpen()", "DevSetICFormat(01)"}},
    {.name = "4UID: no reader", .press = kSetIdAndIc, .ticks = {"A"}, .statuses = {{"DevOpen", -1}},
     .calls = {"DevOpen()"}, .shown = {"message: Connect Fail"}},

    // Set IC(7UID).
    {.name = "7UID: no box ticked", .press = kSetIc7, .log = {"Error:Choose at least one format!"}},
    {.name = "7UID: two codes", .press = kSetIc7, .ticks = {"14H_Forward", "14H17D_Reverse"},
     .calls = {"DevOpen()", "DevSetICFormat2(01 04)"}, .log = {kStamp + "DownLoad Success!"}},
    {.name = "7UID: another group's name stops before anything is sent", .press = kSetIc7,
     .ticks = {"A", "14H_Forward"}, .shown = {"error: '' is not a valid integer value"}},
    {.name = "7UID: ticked after Clear sends an empty list", .press = kSetIc7,
     .ticks = {"14H_Forward", "Clear"}, .statuses = {{"DevSetICFormat2", -2}},
     .calls = {"DevOpen()", "DevSetICFormat2()"}, .log = {kStamp + "DownLoad Fail!"}},
    {.name = "7UID: a failure inside the library goes to the error report", .press = kSetIc7,
     .ticks = {"14H_Reverse"}, .throwIn = "DevSetICFormat2",
     .calls = {"DevOpen()", "DevSetICFormat2(02)"}, .shown = {"error: failure inside DevSetICFormat2"}},
    {.name = "7UID: no reader", .press = kSetIc7, .ticks = {"14H_Reverse"}, .statuses = {{"DevOpen", -1}},
     .calls = {"DevOpen()"}, .shown = {"message: Connect Fail"}},

    // Set Mode: the line after a second's wait, with the stamp from before it.
    {.name = "mode: HF", .press = setMode(Mode::Hf), .calls = {"DevOpen()", "DevSetMode(2)"},
     .log = {kStamp + "HF Mode Selected"}, .sleeps = 1000},
    {.name = "mode: LF refused", .press = setMode(Mode::Lf), .statuses = {{"DevSetMode", -1}},
     .calls = {"DevOpen()", "DevSetMode(1)"}, .log = {kStamp + "LF Mode Set Fail!"}, .sleeps = 1000},
    {.name = "mode: none chosen", .press = setMode(std::nullopt),
     .shown = {"warning: Please select Working Mode!"}},
    {.name = "mode: a failed open shows only as the setting's outcome", .press = setMode(Mode::Dual),
     .statuses = {{"DevOpen", -1}}, .calls = {"DevOpen()", "DevSetMode(3)"},
     .log = {kStamp + "Double Frequency Mode Selected"}, .sleeps = 1000},
    {.name = "mode: a failure inside the library ends it before the wait", .press = setMode(Mode::Hf),
     .throwIn = "DevSetMode", .calls = {"DevOpen()", "DevSetMode(2)"},
     .shown = {"error: failure inside DevSetMode"}},

    // Set Prefix.
    {.name = "prefix: add", .press = setPrefix(true), .calls = {"DevOpen()", "DevSetEnter(1)"},
     .log = {kStamp + "Add prefix Success!"}},
    {.name = "prefix: remove", .press = setPrefix(false), .calls = {"DevOpen()", "DevSetEnter(0)"},
     .log = {kStamp + "Remove prefix Success!"}},
    {.name = "prefix: refused writes nothing", .press = setPrefix(true), .statuses = {{"DevSetEnter", -1}},
     .calls = {"DevOpen()", "DevSetEnter(1)"}},
    {.name = "prefix: no reader", .press = setPrefix(false), .statuses = {{"DevOpen", -1}},
     .calls = {"DevOpen()"}, .shown = {"message: Connect Fail"}},

    // The hidden DownLoad buttons: plain lines, no stamp.
    {.name = "download ID: no box ticked", .press = downloadList(FormatList::Id),
     .log = {"Error:Choose at least one format!"}},
    {.name = "download ID: an IC name stops it", .press = downloadList(FormatList::Id),
     .ticks = {"A", "MFD"}, .shown = {"error: '' is not a valid integer value"}},
    {.name = "download ID", .press = downloadList(FormatList::Id), .ticks = {"A", "V"},
     .calls = {"DevOpen()", "DevSetIDFormat(01 03)"}, .log = {"LF DownLoad Success!"}},
    {.name = "download 4UID refused", .press = downloadList(FormatList::Ic), .ticks = {"MFD", "MFR"},
     .statuses = {{"DevSetICFormat", -1}}, .calls = {"DevOpen()", "DevSetICFormat(01 02)"},
     .log = {"HF DownLoad Fail!"}},
    {.name = "download 4UID: no reader", .press = downloadList(FormatList::Ic), .ticks = {"MFD"},
     .statuses = {{"DevOpen", -1}}, .calls = {"DevOpen()"}, .shown = {"message: Connect Fail"}},

    // Button5: reads the ID list, keeps only the outcome.
    {.name = "Button5", .press = kReadIDFormats, .calls = {"DevOpen()", "DevGetIDFormat()"},
     .log = {"DownLoad Success!"}},
    {.name = "Button5 refused", .press = kReadIDFormats, .statuses = {{"DevGetIDFormat", -1}},
     .calls = {"DevOpen()", "DevGetIDFormat()"}, .log = {"DownLoad Fail!"}},
    {.name = "Button5: no reader", .press = kReadIDFormats, .statuses = {{"DevOpen", -1}},
     .calls = {"DevOpen()"}, .shown = {"message: Connect Fail"}},

    // formate: the LF library's ID format by name, in the connection message.
    {.name = "formate: code 4", .press = kShowLFFormat, .calls = {"DevOpen()", "LF.DevGetIDFormat()"},
     .shown = {"message: Setting LF Format AX "}, .lfCode = 4},
    {.name = "formate: a code without a name", .press = kShowLFFormat,
     .calls = {"DevOpen()", "LF.DevGetIDFormat()"}, .shown = {"message: Setting LF Format 9 (no name)"},
     .lfCode = 9},
    {.name = "formate: refused shows nothing", .press = kShowLFFormat,
     .statuses = {{"LF.DevGetIDFormat", -1}}, .calls = {"DevOpen()", "LF.DevGetIDFormat()"}},
    {.name = "formate: no reader shows nothing", .press = kShowLFFormat, .statuses = {{"DevOpen", -1}},
     .calls = {"DevOpen()"}},

    // Set ID: the first ID code to the LF library.
    {.name = "set ID", .press = kSetLFID, .ticks = {"MFD", "B13", "A"},
     .calls = {"DevOpen()", "LF.DevSetIDFormat(5)"}, .log = {" LF DownLoad Success!"}},
    {.name = "set ID refused", .press = kSetLFID, .ticks = {"S"}, .statuses = {{"LF.DevSetIDFormat", -1}},
     .calls = {"DevOpen()", "LF.DevSetIDFormat(7)"}, .log = {"LF DownLoad Fail!"}},
    {.name = "set ID: no ID name sends nothing", .press = kSetLFID, .ticks = {"MFD"},
     .calls = {"DevOpen()"}},
    {.name = "set ID: a failure inside the library is dropped silently", .press = kSetLFID,
     .ticks = {"A"}, .throwIn = "LF.DevSetIDFormat", .calls = {"DevOpen()", "LF.DevSetIDFormat(1)"}},
    {.name = "set ID: no reader", .press = kSetLFID, .ticks = {"A"}, .statuses = {{"DevOpen", -1}},
     .calls = {"DevOpen()"}, .shown = {"message: Connect Fail"}},

    // GetVersion: no DevOpen of its own.
    {.name = "version", .press = kReadVersion, .calls = {"DevGetVersion()"}, .elsewhere = {"Ed_1: VR-1.0.0"}},
    {.name = "version refused changes nothing", .press = kReadVersion, .statuses = {{"DevGetVersion", -1}},
     .calls = {"DevGetVersion()"}},

    // The prefix toggle: the caption changes first and names the next press.
    {.name = "toggle from No Prefix", .press = togglePrefix("No Prefix"),
     .calls = {"DevOpen()", "DevSetEnter(0)"}, .log = {"Remove prefix Success!"},
     .elsewhere = {"caption: With Prefix"}},
    {.name = "toggle from With Prefix", .press = togglePrefix("With Prefix"),
     .calls = {"DevOpen()", "DevSetEnter(1)"}, .log = {"Add prefix Success!"},
     .elsewhere = {"caption: No Prefix"}},
    {.name = "toggle: no reader keeps the new caption", .press = togglePrefix("No Prefix"),
     .statuses = {{"DevOpen", -1}}, .calls = {"DevOpen()"}, .elsewhere = {"caption: With Prefix"}},
};

TEST(ReaderCommands, EachPressSendsLogsShowsAndWaitsAsTheWindowDoes)
{
    // A new Bench per row keeps calls, ticks and clock time from leaking into the next; reusing
    // one would also shift later stamps by 200 ms per call.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.select(c.ticks);
        b.libraries.statuses = c.statuses;
        b.libraries.throwIn = c.throwIn;
        b.libraries.lfCode = c.lfCode;
        c.press(b);
        // Each recorder is compared as a whole, which proves the order within one list but not
        // between lists, such as whether a caption changed before DevOpen.
        EXPECT_EQ(b.libraries.calls, c.calls);
        EXPECT_EQ(b.log.lines, c.log);
        EXPECT_EQ(b.prompt.shown, c.shown);
        EXPECT_EQ(b.elsewhere, c.elsewhere);
        EXPECT_EQ(b.clock.sleeps, c.sleeps);
    }
}

// The two commands that drop a failure inside a library call without a
// word in the window still leave it for diagnosis; a failure of their own
// work around the call (here the log) is no library's and reaches the
// error report.
TEST(ReaderCommands, DroppedFailuresAreKeptAndOthersAreReported)
{
    Bench dropped;
    dropped.select({"A"});
    // With only A ticked there is no IC code to send, so the command goes straight to the ID call,
    // which throws.
    dropped.libraries.throwIn = "DevSetIDFormat";
    dropped.commands.setIdAndIcFormats(dropped.selection);
    dropped.libraries.throwIn = "LF.DevSetIDFormat";
    dropped.commands.setLFIDFormat(dropped.selection);
    EXPECT_EQ(dropped.log.dropped_, (Lines{"Set ID/IC(4UID): failure inside DevSetIDFormat",
                                           "Set ID: failure inside LF.DevSetIDFormat"}));

    Bench full;
    full.select({"A", "MFD"});
    full.log.full = true;
    // Both commands make their library call before the log line fails, so a format has been sent
    // although an error is reported.
    full.commands.setIdAndIcFormats(full.selection);
    full.commands.setLFIDFormat(full.selection);
    EXPECT_EQ(full.prompt.shown, (Lines{"error: the log cannot take another line",
                                        "error: the log cannot take another line"}));
    // The first line failed: the ID list was never sent.
    EXPECT_EQ(full.libraries.calls,
              (Lines{"DevOpen()", "DevSetICFormat(01)", "DevOpen()", "LF.DevSetIDFormat(1)"}));
}

// A press during Set Mode's wait runs inside it with its own stamp; its line
// comes first.
TEST(ReaderCommands, APressDuringTheModeWaitRunsInsideIt)
{
    Bench b;
    b.clock.onMessages = [&b] { b.commands.setPrefix(true); };
    b.commands.setMode(Mode::Dual);
    EXPECT_EQ(b.libraries.calls, (Lines{"DevOpen()", "DevSetMode(3)", "DevOpen()", "DevSetEnter(1)"}));
    // The prefix stamp is 27.415 plus 200 ms each for DevOpen and DevSetMode, so 27.815; the mode
    // line is written last but carries the stamp taken before its own DevOpen.
    EXPECT_EQ(b.log.lines, (Lines{"2021-11-08 14:03:27.815->Add prefix Success!",
                                  kStamp + "Double Frequency Mode Selected"}));
}

TEST(ReaderCommands, TheWaitEndsWhenTheCounterGoesNegativeAndRunsAtLeastOnce)
{
    VirtualCommandClock clock;
    clock.ticks = INT32_MAX - 5;
    waitProcessingMessages(clock, 1000);
    // INT32_MAX - 5 plus 6 wraps to INT32_MIN, so the wait ends after 6 of its 1000 ms.
    EXPECT_EQ(clock.sleeps, 6);

    clock.ticks = 0;
    clock.sleeps = 0;
    waitProcessingMessages(clock, 0);
    // A wait of 0 still sleeps once, so the end cannot be tested before the first pass.
    EXPECT_EQ(clock.sleeps, 1);

    // From -1 to 0 the counter rises: no early end.
    clock.ticks = -10;
    clock.sleeps = 0;
    waitProcessingMessages(clock, 20);
    // The counter goes from -10 to 10; being negative at the start does not cut the wait short.
    EXPECT_EQ(clock.sleeps, 20);
}

TEST(ReaderCommands, StampsKeepTheirLeadingZeros)
{
    // Single-digit parts are padded to two places and the milliseconds to three, so 4 becomes 004.
    EXPECT_EQ(stampText({2021, 1, 2, 9, 5, 7, 4}), "2021-01-02 09:05:07.004");
    EXPECT_EQ(stampedLine("2021-11-08 14:03:27.415", "x"), "2021-11-08 14:03:27.415->x");
}

TEST(ReaderCommands, ClosingCallsDevClose)
{
    Bench b;
    b.commands.close();
    // The entry has no parentheses, unlike the other recorded calls, and no DevOpen comes before
    // it.
    EXPECT_EQ(b.libraries.calls, Lines{"DevClose"});
}

}  // namespace
}  // namespace corvane
