/*
 * Carries what the commands report to the Qt window or to standard error, and gives them the time
 * and a turn of the event loop. Texts change from std::string to QString here.
 */
#include "command_outlets.h"

#include <QCoreApplication>
#include <cstdio>

namespace corvane {

void WindowLog::stamped(const std::string& stamp, const std::string& text)
{
    // The box pointer is read at each call, so the box must exist before the first line is logged.
    box_->appendPlainText(QString::fromStdString(stampedLine(stamp, text)));
}

void WindowLog::plain(const std::string& text)
{
    box_->appendPlainText(QString::fromStdString(text));
}

void WindowLog::dropped(const std::string& what)
{
    std::fprintf(stderr, "corvane: %s; the command ended without a line in the log\n", what.c_str());
}

void WindowPrompt::connectionMessage(const std::string& text)
{
    boxes_.connectionMessage(QString::fromStdString(text));
}

void WindowPrompt::warning(const std::string& text)
{
    boxes_.warning(QString::fromStdString(text));
}

void WindowPrompt::errorReport(const std::string& message)
{
    QString text = QString::fromUtf8(message);
    // The empty check comes first because back() needs at least one character.
    if (!text.isEmpty() && text.back().isLetterOrNumber()) text += QLatin1Char('.');
    boxes_.error(text);
}

LocalTime WindowClock::now()
{
    // One reading supplies every field, so date and time cannot straddle midnight.
    const QDateTime time = clock_.now();
    const QDate date = time.date();
    const QTime clockTime = time.time();
    return {date.year(),       date.month(),       date.day(),           clockTime.hour(),
            clockTime.minute(), clockTime.second(), clockTime.msec()};
}

void WindowClock::handleWaitingMessages()
{
    // Other handlers of the window can run before this returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace corvane
