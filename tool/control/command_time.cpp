/*
 * Formats the log's time stamps and lines, and implements a wait that keeps handling messages by
 * polling the tick counter about every millisecond.
 */
#include <cstdio>

#include "command_clock.h"

namespace corvane {

std::string stampText(const LocalTime& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}

std::string stampedLine(const std::string& stamp, const std::string& text)
{
    return stamp + "->" + text;
}

void waitProcessingMessages(CommandClock& clock, int32_t milliseconds)
{
    const int32_t start = clock.tickCount();
    int32_t now = start;
    do {
        // Time spent in a nested command counts towards the wait, which can therefore last longer
        // than asked.
        clock.handleWaitingMessages();
        clock.sleepOneMillisecond();
        now = clock.tickCount();
        // The difference is taken modulo 2^32, as the signed counter wraps.
    } while (int32_t(uint32_t(now) - uint32_t(start)) < milliseconds && now >= start);
}

}  // namespace corvane
