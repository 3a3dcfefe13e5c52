// Corvane: binds the reader libraries, then opens the configuration window.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "bound_libraries.h"
#include "host_services.h"
#include "main_window.h"
#include "window_font.h"

namespace {

bool haveDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    // Both libraries and every function are bound before any window exists.
    std::string error;
    std::unique_ptr<corvane::ReaderLibraries> libraries = corvane::bindReaderLibraries(error);
    if (!libraries) {
        std::fprintf(stderr, "corvane: cannot start: %s\n", error.c_str());
        if (haveDisplay()) {
            QApplication application(argc, argv);
            QMessageBox::critical(nullptr, corvane::applicationTitle(),
                                  QStringLiteral("Cannot start: %1").arg(QString::fromStdString(error)));
        }
        return 2;
    }
    if (!haveDisplay()) {
        std::fprintf(stderr, "corvane: no graphical display (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral("2021.11.8.3"));
    corvane::applyWindowFont(application);
    corvane::QtMessageBoxes messageBoxes;
    corvane::SystemClock clock;
    corvane::MainWindow window(*libraries, messageBoxes, clock);
    window.show();
    return application.exec();
}
