#include "output/time_stamp.h"
#include "exit_status.h"

#include <cstdio>
#include <ctime>

namespace corvanectl {

std::string timeStamp(WallClock::time_point when)
{
    using namespace std::chrono;
    // floor, not a cast: a time before 1970 keeps its milliseconds below its second.
    const auto sinceEpoch = when.time_since_epoch();
    const auto whole = floor<seconds>(sinceEpoch);
    const int milli = int(duration_cast<milliseconds>(sinceEpoch - whole).count());
    const std::time_t epochSeconds = std::time_t(whole.count());
    std::tm utc{};
    gmtime_r(&epochSeconds, &utc);
    char text[96];  // what the format takes at most, for any year
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milli);
    return text;
}

}  // namespace corvanectl
