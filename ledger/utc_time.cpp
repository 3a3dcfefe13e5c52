/*
 * Splits a time into whole seconds, which become UTC calendar fields, and leftover milliseconds,
 * then prints both as one string.
 */
#include "utc_time.h"

#include <cstdio>
#include <ctime>

namespace ledger {

std::string utcText(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(time.time_since_epoch());
    // floor rounds down, not towards zero, so millis stays within 0 to 999 before 1970 too: -1 ms
    // gives second -1 and millis 999.
    const std::time_t seconds = std::time_t(floor<std::chrono::seconds>(sinceEpoch).count());
    const int millis = int(sinceEpoch.count() - int64_t(seconds) * 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[80];  // room for any year the compiler can imagine
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

}  // namespace ledger
