// The program's command line: its own options, and the options Qt itself
// reads, which are left for QApplication.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct CommandLine {
    enum class Action { OpenWindow, ShowHelp, ShowVersion, Refuse };
    Action action = Action::OpenWindow;
    std::string refused;          // the argument not understood
    std::string qtPlatform;       // the value of -platform, if given
    std::string qtDisplay;        // the value of -display, if given
    std::optional<std::string> reader;  // --reader: which reader to configure
};

CommandLine readCommandLine(const std::vector<std::string>& arguments);

// For standard output (--help) and, after a refusal, standard error.
std::string usageText(const std::string& program);
std::string versionText();

}  // namespace corvane
