// The ledger's date filter (`ledger list --since TEXT`) against any text.
//
// Input: the text. It is taken only when it is a real UTC date, or a date
// and time, as the rows write them (2026-03-01, T08, :00, :00, .1 to .123,
// a closing Z after a time) and then a row is listed exactly when it started
// at or after the moment it names; every other text is refused.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "commands/ledger_command.h"
#include "utc_time.h"

namespace {

using namespace std::chrono;

bool digitsAt(const std::string& text, size_t from, size_t count)
{
    for (size_t i = from; i < from + count; ++i)
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    return true;
}

int numberAt(const std::string& text, size_t from, size_t count)
{
    return std::stoi(text.substr(from, count));
}

// A moment as the rows write it, for any year of four digits (the system
// clock, in nanoseconds, holds only the years 1678 to 2261).
std::string written(sys_time<milliseconds> moment)
{
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{moment - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()), int(time.subseconds().count()));
    return text;
}

// The moment the text names, found without the filter's parser: its fields
// at their places, and the moment they give written out again as the rows
// write it, which a day or an hour past its range would change.
std::optional<sys_time<milliseconds>> momentNamed(const std::string& text)
{
    std::string core = text;
    const bool zulu = !core.empty() && core.back() == 'Z';
    if (zulu) core.pop_back();
    const size_t n = core.size();
    // 2026-03-01 | T08 | :00 | :00 | .1 .12 .123
    if (!(n == 10 || n == 13 || n == 16 || n == 19 || (n >= 21 && n <= 23))) return std::nullopt;
    if (zulu && n == 10) return std::nullopt;  // a zone belongs to a time
    if (!digitsAt(core, 0, 4) || core[4] != '-' || !digitsAt(core, 5, 2) || core[7] != '-' || !digitsAt(core, 8, 2))
        return std::nullopt;
    if (n > 10 && (core[10] != 'T' || !digitsAt(core, 11, 2))) return std::nullopt;
    if (n > 13 && (core[13] != ':' || !digitsAt(core, 14, 2))) return std::nullopt;
    if (n > 16 && (core[16] != ':' || !digitsAt(core, 17, 2))) return std::nullopt;
    if (n > 19 && (core[19] != '.' || !digitsAt(core, 20, n - 20))) return std::nullopt;

    const auto field = [&](size_t from, size_t count) { return from < n ? numberAt(core, from, count) : 0; };
    const sys_days day{year(numberAt(core, 0, 4)) / month(unsigned(numberAt(core, 5, 2))) /
                       std::chrono::day(unsigned(numberAt(core, 8, 2)))};
    std::string fraction = n > 20 ? core.substr(20) : "";
    fraction.resize(3, '0');
    const sys_time<milliseconds> moment = day + hours(field(11, 2)) + minutes(field(14, 2)) +
                                          seconds(field(17, 2)) + milliseconds(std::stoi(fraction));
    if (!written(moment).starts_with(core)) return std::nullopt;
    return moment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> prefix = corvanectl::timePrefix(text);
    const auto moment = momentNamed(text);
    FUZZ_CHECK(prefix.has_value() == moment.has_value());
    if (!prefix) return 0;
    FUZZ_CHECK(!prefix->ends_with("Z"));

    // Rows around the moment, as the ledger writes their start times:
    // listed exactly from it on (within the system clock's years).
    const milliseconds offsets[] = {-days(1), -hours(1), -milliseconds(1), milliseconds(0), milliseconds(1),
                                    milliseconds(999), hours(1), days(400)};
    for (const milliseconds offset : offsets) {
        const sys_time<milliseconds> started = *moment + offset;
        if (started < sys_days{year(1678) / 1 / 1} || started >= sys_days{year(2262) / 1 / 1}) continue;
        const bool listed = ledger::utcText(time_point_cast<system_clock::duration>(started)) >= *prefix;
        FUZZ_CHECK(listed == (started >= *moment));
    }
    return 0;
}
