#include "connection_text.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string_view>
#include <vector>

namespace ledger {

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};
constexpr const char* kMask = "***";

bool isUri(const std::string& locator)
{
    for (std::string_view scheme : kSchemes)
        if (locator.rfind(scheme, 0) == 0) return true;
    return false;
}

// Where the password of a URI's "user:password@" sits. libpq ends the user
// information at the first '@' before a '/', so a '?' or '@' belongs to
// the password; failing that, an unencoded '/' in the password makes libpq
// misread the string, which must not show it either.
std::optional<std::pair<size_t, size_t>> userInformationPassword(const std::string& locator)
{
    size_t authority = 0;
    for (std::string_view scheme : kSchemes)
        if (locator.rfind(scheme, 0) == 0) authority = scheme.size();
    const auto lastAtBefore = [&](size_t end) -> size_t {
        const size_t at = locator.substr(authority, end - authority).rfind('@');
        return at == std::string::npos ? at : authority + at;
    };
    size_t at = lastAtBefore(std::min(locator.find('/', authority), locator.size()));
    if (at == std::string::npos) at = lastAtBefore(std::min(locator.find('?', authority), locator.size()));
    if (at == std::string::npos) return std::nullopt;
    const size_t colon = locator.find(':', authority);
    if (colon == std::string::npos || colon > at) return std::nullopt;
    return std::pair(colon + 1, at - colon - 1);
}

// Where each password in the string sits: a URI's user information and
// its password= parameter (up to '&'), or the password= pair of libpq's
// keyword=value form (up to white space unless quoted or escaped).
std::vector<std::pair<size_t, size_t>> passwordSpans(const std::string& locator)
{
    std::vector<std::pair<size_t, size_t>> spans;
    static const std::regex uriParameter(R"([?&]password=([^&]*))");
    static const std::regex keywordValue(R"((^|\s)password\s*=\s*('(?:[^'\\]|\\.)*'?|(?:[^\s\\]|\\.?)+))");
    const bool uri = isUri(locator);
    if (uri)
        if (auto span = userInformationPassword(locator)) spans.push_back(*span);
    const std::regex& parameter = uri ? uriParameter : keywordValue;
    const int group = uri ? 1 : 2;
    for (auto match = std::sregex_iterator(locator.begin(), locator.end(), parameter);
         match != std::sregex_iterator(); ++match)
        spans.emplace_back(size_t(match->position(group)), size_t(match->length(group)));
    return spans;
}

// A password as libpq takes it from the string, which is what its own
// messages would hold: a URI's percent-decoded, a keyword=value's
// unquoted and unescaped.
std::string asLibpqTakesIt(const std::string& written, bool uri)
{
    std::string value;
    for (size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (uri && c == '%' && i + 2 < written.size() && std::isxdigit(uint8_t(written[i + 1])) &&
            std::isxdigit(uint8_t(written[i + 2]))) {
            value += char(std::stoi(written.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (!uri && c == '\\' && i + 1 < written.size()) {
            value += written[++i];
        } else if (uri || c != '\'') {
            value += c;
        }
    }
    return value;
}

// A field of a password file line: ':' and '\\' are escaped there.
std::string passwordFileField(const std::string& value)
{
    std::string field;
    for (const char c : value) {
        if (c == ':' || c == '\\') field += '\\';
        field += c;
    }
    return field;
}

}  // namespace

bool isConnectionString(const std::string& locator)
{
    if (isUri(locator)) return true;
    // libpq's keyword=value form: only a string libpq takes as one, so a
    // file name with a '=' in it stays a file.
    if (locator.find('=') == std::string::npos) return false;
    PQconninfoOption* options = PQconninfoParse(locator.c_str(), nullptr);
    PQconninfoFree(options);
    return options != nullptr;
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
        for (const std::string& form : {password, asLibpqTakesIt(password, isUri(locator))})
            for (size_t at = text.find(form); !form.empty() && at != std::string::npos; at = text.find(form, at + 3))
                text.replace(at, form.size(), kMask);
    }
    return text;
}

std::string passwordFilePath()
{
    if (const char* file = std::getenv("PGPASSFILE"); file && *file) return file;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : "~";
    }
    return std::string(home) + "/.pgpass";
}

std::string passwordFileHint(const std::string& file, const std::string& host, const std::string& port,
                             const std::string& database, const std::string& user)
{
    const std::string line = passwordFileField(host) + ":" + passwordFileField(port) + ":" +
                             passwordFileField(database) + ":" + passwordFileField(user) + ":PASSWORD";
    const std::string fields = " (host:port:database:user:password)";
    const std::string where = "libpq looks for the password in " + file;
    struct stat status {};
    if (stat(file.c_str(), &status) != 0)
        return where + ", which is not there: give it a line " + line + fields + " and the mode 0600";
    // libpq ignores a password file that others may read.
    if (status.st_mode & (S_IRWXG | S_IRWXO)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(status.st_mode & 07777));
        return where + ", which is ignored: its mode is " + mode + ", not 0600 (chmod 0600 " + file + ")";
    }
    return where + ", where no line is for this connection: add " + line + fields;
}

}  // namespace ledger
