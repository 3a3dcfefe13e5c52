// The commands behind the window's buttons, without the window: each runs
// from plain inputs (the selection, the chosen mode, the prefix box),
// talks to the reader through the two libraries, and reports through the
// log, the prompt and the clock.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "command_clock.h"
#include "command_log.h"
#include "prompt.h"
#include "reader_libraries.h"
#include "selection_model.h"

namespace corvane {

inline constexpr char kConnectFail[] = "Connect Fail";
inline constexpr char kWorkingModeWarning[] = "Please select Working Mode!";
inline constexpr char kNoFormatChosen[] = "Error:Choose at least one format!";
// The captions of the hidden prefix toggle; each names what its next
// press does not send.
inline constexpr char kNoPrefixCaption[] = "No Prefix";
inline constexpr char kWithPrefixCaption[] = "With Prefix";

class ReaderCommands {
public:
    ReaderCommands(ReaderLibraries& libraries, CommandLog& log, Prompt& prompt, CommandClock& clock);

    // Shown commands.
    void setIdAndIcFormats(const SelectionModel& selection);
    void setIc7Formats(const SelectionModel& selection);
    // nullopt: no mode button is selected.
    void setMode(std::optional<reader::Mode> chosen);
    void setPrefix(bool addPrefix);

    // Hidden commands. `list` is the ID or the 4UID list.
    void downloadList(const SelectionModel& selection, reader::FormatList list);
    void readIDFormats();
    void showLFFormat();
    void setLFIDFormat(const SelectionModel& selection);
    // The reader's version text, one character per byte; nullopt when the
    // read failed.
    std::optional<std::string> readVersion();
    // Takes the toggle's caption and shows its next one through
    // `recaption` before the reader is opened.
    void togglePrefix(const std::string& caption,
                      const std::function<void(const std::string&)>& recaption);

    // When the window closes.
    void close();

private:
    enum class OnOpenFailure { ShowConnectFail, SayNothing };
    bool openReader(OnOpenFailure onFailure);
    template <typename Flow>
    void run(const Flow& flow);
    std::string stampNow();

    ReaderLibraries& libraries_;
    CommandLog& log_;
    Prompt& prompt_;
    CommandClock& clock_;
};

}  // namespace corvane
