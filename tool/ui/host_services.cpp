/*
 * Shows modal Qt message boxes, and supplies the tick counter and the short sleep that waits are
 * built on.
 */
#include "host_services.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <chrono>

namespace corvane {

QString applicationTitle()
{
    // Only the last suffix is cut: "a.b.exe" gives "a.b".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void QtMessageBoxes::connectionMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
    // The box is sized before it is shown, because the centring below needs its final rectangle.
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->geometry().center() - box.rect().center());
    box.exec();
}

void QtMessageBoxes::warning(const QString& text)
{
    QMessageBox::warning(QApplication::activeWindow(), QString(), text);
}

void QtMessageBoxes::error(const QString& text)
{
    QMessageBox::critical(QApplication::activeWindow(), applicationTitle(), text);
}

int32_t SystemClock::tickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Keeps the low 32 bits, so 2147483647 is followed by -2147483648; the sign says nothing about
    // elapsed time.
    return int32_t(uint32_t(uint64_t(ms)));
}

void SystemClock::sleepOneMillisecond()
{
    QThread::msleep(1);
}

}  // namespace corvane
