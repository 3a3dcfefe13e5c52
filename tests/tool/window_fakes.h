// Stand-ins for what the window talks to: a recording pair of reader
// libraries, message boxes a test answers at once, and a virtual clock that
// moves on as the window sleeps and as library calls take their time.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "host_services.h"
#include "reader_libraries.h"

namespace corvane {

// Time starts at startTime and moves on only when something takes time: a
// sleep of the window's wait, or a library call (see RecordingLibraries).
class VirtualClock final : public HostClock {
public:
    QDateTime startTime = QDateTime(QDate(2021, 11, 8), QTime(14, 3, 27, 415));
    int64_t elapsedMs = 0;
    int32_t ticks = 1000;
    int sleeps = 0;
    std::function<void()> onSleep;  // runs inside a wait, once per millisecond

    QDateTime now() override { return startTime.addMSecs(elapsedMs); }
    int32_t tickCount() override { return ticks; }
    void sleepOneMillisecond() override
    {
        ++sleeps;
        advance(1);
        if (onSleep) onSleep();
    }
    void advance(int32_t milliseconds)
    {
        elapsedMs += milliseconds;
        ticks = int32_t(uint32_t(ticks) + uint32_t(milliseconds));
    }
};

class RecordingLibraries final : public ReaderLibraries {
public:
    QStringList calls;                      // e.g. "DevSetICFormat(01 07)"
    std::map<QString, int32_t> statuses;    // by function name; 0 when absent
    QString throwIn;                        // a function that raises a failure
    uint8_t lfCode = 1;
    QByteArray version = "VR-1.0.0";
    int closes = 0;
    // Every call takes this long on the clock, as a reader's exchange does.
    VirtualClock* clock = nullptr;
    int32_t callMilliseconds = 200;

    int32_t devOpen() override { return call("DevOpen", {}); }
    void devClose() override { ++closes; calls << "DevClose"; }
    int32_t devSetICFormat(const uint8_t* c, uint8_t n) override { return call("DevSetICFormat", list(c, n)); }
    int32_t devSetICFormat2(const uint8_t* c, uint8_t n) override { return call("DevSetICFormat2", list(c, n)); }
    int32_t devSetIDFormat(const uint8_t* c, uint8_t n) override { return call("DevSetIDFormat", list(c, n)); }
    int32_t devGetIDFormat(uint8_t*, uint8_t* n) override
    {
        *n = 0;
        return call("DevGetIDFormat", {});
    }
    int32_t devSetMode(uint8_t mode) override { return call("DevSetMode", QString::number(mode)); }
    int32_t devSetEnter(uint8_t value) override { return call("DevSetEnter", QString::number(value)); }
    int32_t devGetVersion(uint8_t* text, uint8_t* length) override
    {
        const int32_t status = call("DevGetVersion", {});
        if (status == 0) {
            std::copy(version.begin(), version.end(), text);
            *length = uint8_t(version.size());
        }
        return status;
    }
    int32_t lfGetIDFormat(uint8_t* code) override
    {
        const int32_t status = call("LF.DevGetIDFormat", {});
        if (status == 0) *code = lfCode;
        return status;
    }
    int32_t lfSetIDFormat(uint8_t code) override { return call("LF.DevSetIDFormat", QString::number(code)); }

private:
    static QString list(const uint8_t* codes, uint8_t count)
    {
        QStringList parts;
        for (uint8_t i = 0; i < count; ++i) parts << QString("%1").arg(codes[i], 2, 16, QChar('0'));
        return parts.join(' ');
    }
    int32_t call(const QString& name, const QString& arguments)
    {
        calls << name + "(" + arguments + ")";
        if (clock) clock->advance(callMilliseconds);
        if (throwIn == name) throw std::runtime_error("failure inside " + name.toStdString());
        const auto it = statuses.find(name);
        return it == statuses.end() ? 0 : it->second;
    }
};

class AnsweredMessageBoxes final : public MessageBoxes {
public:
    QStringList shown;  // "message: ...", "warning: ...", "error: ..."
    void connectionMessage(const QString& text) override { shown << "message: " + text; }
    void warning(const QString& text) override { shown << "warning: " + text; }
    void error(const QString& text) override { shown << "error: " + text; }
};


}  // namespace corvane
