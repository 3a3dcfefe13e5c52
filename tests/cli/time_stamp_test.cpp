// The station's time stamps: UTC to the millisecond, whatever the time.
// The texts were worked out with date(1), not with the code under test.
#include <gtest/gtest.h>

#include "output/time_stamp.h"

namespace corvanectl {
namespace {

TEST(TimeStamp, IsUtcToTheMillisecond)
{
    const struct {
        long long millisecondsSince1970;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1797409800250, "2026-12-16T08:30:00.250Z"},
        {1709251199999, "2024-02-29T23:59:59.999Z"},  // a leap day's last millisecond
        {1709251200000, "2024-03-01T00:00:00.000Z"},
        {1000000000007, "2001-09-09T01:46:40.007Z"},  // milliseconds padded
        {-1, "1969-12-31T23:59:59.999Z"},             // before 1970: the second below
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeStamp(WallClock::time_point(std::chrono::milliseconds(c.millisecondsSince1970))), c.text)
            << c.millisecondsSince1970;
}

}  // namespace
}  // namespace corvanectl
