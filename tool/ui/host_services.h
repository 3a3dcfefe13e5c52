// What the window needs of its host besides widgets: message boxes, the
// clock and the tick counter. Tests answer both without blocking or
// sleeping.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace corvane {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal, OK only, no icon, centred, titled with the application's title.
    virtual void connectionMessage(const QString& text) = 0;
    // Modal warning with the system's default title.
    virtual void warning(const QString& text) = 0;
    // The application's error report: stop icon, the application's title.
    virtual void error(const QString& text) = 0;
};

class HostClock {
public:
    virtual ~HostClock() = default;
    virtual QDateTime now() = 0;
    // The millisecond tick counter, read as a signed 32-bit number.
    virtual int32_t tickCount() = 0;
    virtual void sleepOneMillisecond() = 0;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void connectionMessage(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
};

class SystemClock final : public HostClock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    int32_t tickCount() override;
    void sleepOneMillisecond() override;
};

// The program file's name without its extension.
QString applicationTitle();

}  // namespace corvane
