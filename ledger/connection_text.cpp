#include "connection_text.h"

#include <algorithm>
#include <regex>
#include <string_view>
#include <vector>

namespace ledger {

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};
constexpr const char* kMask = "***";

// Where each password in the string sits: the user information's
// "user:password@" and any "password=" parameter.
std::vector<std::pair<size_t, size_t>> passwordSpans(const std::string& locator)
{
    std::vector<std::pair<size_t, size_t>> spans;
    for (std::string_view scheme : kSchemes) {
        if (locator.rfind(scheme, 0) != 0) continue;
        const size_t authority = scheme.size();
        const size_t authorityEnd = std::min(locator.find_first_of("/?", authority), locator.size());
        const size_t at = locator.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
        if (at != std::string::npos && at >= authority) {
            const size_t colon = locator.find(':', authority);
            if (colon != std::string::npos && colon < at) spans.emplace_back(colon + 1, at - colon - 1);
        }
        break;
    }
    // password=... as a URI parameter or a keyword=value pair, quoted or not.
    static const std::regex parameter(R"((^|[?&\s])password\s*=\s*('(?:[^'\\]|\\.)*'|[^&\s]*))");
    for (auto match = std::sregex_iterator(locator.begin(), locator.end(), parameter);
         match != std::sregex_iterator(); ++match)
        spans.emplace_back(size_t(match->position(2)), size_t(match->length(2)));
    return spans;
}

}  // namespace

bool isConnectionString(const std::string& locator)
{
    for (std::string_view scheme : kSchemes)
        if (locator.rfind(scheme, 0) == 0) return true;
    return false;
}

std::string masked(const std::string& locator)
{
    std::string shown = locator;
    auto spans = passwordSpans(locator);
    // From the last so the earlier positions stay valid.
    std::sort(spans.begin(), spans.end(), [](auto a, auto b) { return a.first > b.first; });
    for (const auto& [start, length] : spans)
        if (length > 0) shown.replace(start, length, kMask);
    return shown;
}

std::string withoutPassword(std::string text, const std::string& locator)
{
    for (const auto& [start, length] : passwordSpans(locator)) {
        if (length == 0) continue;
        const std::string password = locator.substr(start, length);
        for (size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3))
            text.replace(at, password.size(), kMask);
    }
    return text;
}

}  // namespace ledger
