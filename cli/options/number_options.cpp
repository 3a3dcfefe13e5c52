/*
 * Builds CLI11 validators that check a number option's text and throw InputError through refuse
 * when it is not acceptable. Each validator captures its option name and bounds by value, so it
 * stays usable after the function that made it returns. The range text is passed as the
 * validator's description.
 */
#include "options/number_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "provision/settings.h"
#include "exit_status.h"

namespace corvanectl {
namespace {

std::string rangeText(int64_t lowest, int64_t highest)
{
    return "in [" + std::to_string(lowest) + " - " + std::to_string(highest) + "]";
}

[[noreturn]] void refuse(const std::string& option, const std::string& why, const std::string& text)
{
    throw InputError(option + " must be " + why + ", not " + text);
}

}  // namespace

CLI::Validator wholeNumberIn(std::string option, int64_t lowest, int64_t highest)
{
    return CLI::Validator(
        [option, lowest, highest](std::string& text) {
            const char* first = text.data();
            const char* last = text.data() + text.size();
            // from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
            if (first != last && *first == '+') ++first;
            int64_t number = 0;
            const auto [end, error] = std::from_chars(first, last, number);
            // Digits beyond any number are still a number, too large or too small.
            const bool tooLarge = error == std::errc::result_out_of_range;
            // Catches an empty text or a lone "+", and trailing characters as in "12x". For an
            // overflowing number end still stands after the last digit, so twenty nines pass on to
            // the range checks.
            if (first == last || end != last || (error != std::errc() && !tooLarge))
                refuse(option, "a whole number", text);
            // On overflow number keeps its 0, so the sign of the text tells which bound was
            // passed.
            if ((tooLarge && text.front() == '-') || (!tooLarge && number < lowest))
                refuse(option, "at least " + std::to_string(lowest), text);
            if (tooLarge || number > highest) refuse(option, "at most " + std::to_string(highest), text);
            // An empty string tells CLI11 that the value is accepted.
            return std::string();
        },
        rangeText(lowest, highest));
}

CLI::Validator secondsUpTo(std::string option, int64_t highest)
{
    return CLI::Validator(
        [option, highest](std::string& text) {
            char* end = nullptr;
            // An empty text becomes NAN without calling strtod; end is then still null, and the
            // isnan test below comes first so that it is not dereferenced.
            const double seconds = text.empty() ? NAN : std::strtod(text.c_str(), &end);
            if (std::isnan(seconds) || *end != '\0') refuse(option, "a number of seconds", text);
            // strtod also reads "inf" and exponents: "1e3" is 1000 seconds, and an infinity is
            // refused by one of the two bounds.
            if (seconds < 0) refuse(option, "at least 0", text);
            // Beyond, the deadline in milliseconds would not fit the clock's numbers.
            if (seconds > double(highest)) refuse(option, "at most " + std::to_string(highest), text);
            return std::string();
        },
        rangeText(0, highest));
}

}  // namespace corvanectl
