// Corvane: reads its command line, binds the reader libraries, settles
// which reader it configures, makes sure the display can be reached, then
// opens the configuration window.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>
#include <vector>

#include "bound_libraries.h"
#include "command_line.h"
#include "display_check.h"
#include "host_services.h"
#include "main_window.h"
#include "reader/reader.h"
#include "reader_choice.h"
#include "reader_chooser.h"
#include "terminal_trace.h"
#include "window_font.h"

namespace {

// Exit statuses.
constexpr int kCannotStart = 1;   // no display, or it cannot be reached; --reader names no reader
constexpr int kUsageError = 2;    // an option not understood
constexpr int kMissingLibrary = 2;

}  // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so they need no display.
    const std::vector<std::string> arguments(argv, argv + argc);
    const corvane::CommandLine commandLine = corvane::readCommandLine(arguments);
    switch (commandLine.action) {
    case corvane::CommandLine::Action::ShowHelp:
        std::fputs(corvane::usageText("corvane").c_str(), stdout);
        return 0;
    case corvane::CommandLine::Action::ShowVersion:
        std::fputs(corvane::versionText().c_str(), stdout);
        return 0;
    case corvane::CommandLine::Action::Refuse:
        std::fprintf(stderr, "corvane: unknown option or argument: %s\n", commandLine.refused.c_str());
        std::fputs(corvane::usageText("corvane").c_str(), stderr);
        return kUsageError;
    case corvane::CommandLine::Action::OpenWindow: break;
    }

    // Before any library call, so its trace reaches a UTF-8 terminal readably.
    const corvane::TerminalTrace terminalTrace;

    const std::string displayProblem =
        corvane::displayProblem(commandLine.qtPlatform, commandLine.qtDisplay);

    // Both libraries and every function are bound before any window exists.
    std::string error;
    std::unique_ptr<corvane::ReaderLibraries> libraries = corvane::bindReaderLibraries(error);
    if (!libraries) {
        std::fprintf(stderr, "corvane: cannot start: %s\n", error.c_str());
        if (displayProblem.empty()) {
            QApplication application(argc, argv);
            QMessageBox::critical(nullptr, corvane::applicationTitle(),
                                  QStringLiteral("Cannot start: %1").arg(QString::fromStdString(error)));
        }
        return kMissingLibrary;
    }
    // The reader --reader names is settled without a display.
    const reader::PlatformHandle platform = reader::systemPlatform();
    corvane::ReaderChoice choice;
    if (commandLine.reader) {
        choice = corvane::readerNamed(*platform, *commandLine.reader);
        if (!choice.refusal.empty()) {
            std::fprintf(stderr, "corvane: %s\n", choice.refusal.c_str());
            return kCannotStart;
        }
        if (!choice.notOpened.empty())
            std::fprintf(stderr, "corvane: %s. %s\n", choice.notOpened.c_str(), corvane::kAccessAdvice);
    }
    if (!displayProblem.empty()) {
        std::fprintf(stderr, "corvane: %s\n", displayProblem.c_str());
        return kCannotStart;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral("2021.11.8.3"));
    corvane::applyWindowFont(application);
    if (!commandLine.reader) choice = corvane::readerAsked(*platform, corvane::askWhichReader);
    corvane::handToLibraries(choice);
    corvane::QtMessageBoxes messageBoxes;
    corvane::SystemClock clock;
    corvane::MainWindow window(*libraries, messageBoxes, clock);
    window.nameConfiguredReader(choice.named);
    window.show();
    return application.exec();
}
