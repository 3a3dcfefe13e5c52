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

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Each value of "password=" among a URI's parameters: those after the
// first '?' past the user information, split at '&'. A "&password=" before
// that '?' is part of the host for libpq, no parameter.
void uriParameterPasswords(const std::string& locator, size_t from, std::vector<std::pair<size_t, size_t>>& spans)
{
    constexpr std::string_view kKey = "password=";
    const size_t query = locator.find('?', from);
    if (query == std::string::npos) return;
    for (size_t at = query + 1; at <= locator.size();) {
        const size_t end = std::min(locator.find('&', at), locator.size());
        if (std::string_view(locator).substr(at, end - at).starts_with(kKey))
            spans.emplace_back(at + kKey.size(), end - at - kKey.size());
        at = end + 1;
    }
}

// Where a keyword=value value that starts at a byte ends: quoted in single
// quotes (past the closing one, or at the end) or bare to white space, a
// backslash escaping any byte, a line break too. The end is kept for each
// byte a reading stepped on, since a value read from inside an earlier one
// goes the same way from there: values nested in each other are read in
// one pass, not once each.
class ValueEnds {
public:
    explicit ValueEnds(const std::string& text)
        : text_(text), bare_(text.size() + 1, kUnknown), quoted_(text.size() + 1, kUnknown)
    {
    }

    size_t from(size_t at)
    {
        if (at < text_.size() && text_[at] == '\'') return read(at + 1, true);
        return read(at, false);
    }

private:
    static constexpr size_t kUnknown = std::string::npos;

    size_t read(size_t at, bool quoted)
    {
        std::vector<size_t>& ends = quoted ? quoted_ : bare_;
        const size_t size = text_.size();
        std::vector<size_t> stepped;
        size_t end = kUnknown;
        while (end == kUnknown) {
            if (ends[at] != kUnknown) {
                end = ends[at];
            } else if (at == size || (!quoted && isSpace(text_[at]))) {
                end = at;
            } else if (quoted && text_[at] == '\'') {
                end = at + 1;
            } else {
                stepped.push_back(at);
                at += text_[at] == '\\' && at + 1 < size ? 2 : 1;
            }
        }
        for (const size_t byte : stepped) ends[byte] = end;
        return end;
    }

    const std::string& text_;
    std::vector<size_t> bare_;
    std::vector<size_t> quoted_;
};

// Each value of libpq's keyword=value "password", found two ways: reading
// the pairs from the start as libpq does (a keyword may follow a closing
// quote without white space), to where libpq would refuse the string; and
// each "password" at the start or after white space, with white space
// around the '=' (in a URI too, where libpq reads no such pair), also one
// inside the value of such a pair before it: libpq may read neither as a
// pair ("sslmode= password='a\ password='s3cret'" gives sslmode the next
// word, over the escaped blank, and a message quotes that value). Read by
// hand: a regular expression recurses once a byte, and a long value would
// overflow the stack.
void keywordPasswords(const std::string& locator, std::vector<std::pair<size_t, size_t>>& spans)
{
    constexpr std::string_view kKey = "password";
    const size_t size = locator.size();
    ValueEnds valueEnd(locator);
    const auto skipSpace = [&](size_t& i) {
        while (i < size && isSpace(locator[i])) ++i;
    };
    for (size_t i = 0;;) {
        skipSpace(i);
        const size_t key = i;
        while (i < size && locator[i] != '=' && !isSpace(locator[i])) ++i;
        const bool isPassword = std::string_view(locator).substr(key, i - key) == kKey;
        skipSpace(i);
        if (i == size || locator[i] != '=') break;
        ++i;
        skipSpace(i);
        const size_t start = i;
        i = valueEnd.from(i);
        if (isPassword && i > start) spans.emplace_back(start, i - start);
    }
    // In a URI such a pair is no pair for libpq: it reads the bytes as part
    // of the host or of what follows, where quotes, backslashes and blanks
    // are plain bytes and any of them may reach a message. What follows
    // "password=" there is masked to the end.
    const bool uri = isUri(locator);
    size_t reach = 0;
    for (size_t at = locator.find(kKey); at != std::string::npos; at = locator.find(kKey, at + 1)) {
        if (at > 0 && !isSpace(locator[at - 1])) continue;
        size_t i = at + kKey.size();
        skipSpace(i);
        if (i == size || locator[i] != '=') continue;
        ++i;
        skipSpace(i);
        const size_t start = i;
        i = uri ? size : valueEnd.from(i);
        // One ending within what is found already masks nothing more; kept
        // too, such values would add up to the square of the string's length.
        if (i <= std::max(start, reach)) continue;
        spans.emplace_back(start, i - start);
        reach = i;
    }
}

// Where each password in the string sits: a URI's user information and
// its password= parameters (up to '&'), and the password= pairs of libpq's
// keyword=value form (up to white space unless quoted or escaped).
std::vector<std::pair<size_t, size_t>> passwordSpans(const std::string& locator)
{
    std::vector<std::pair<size_t, size_t>> spans;
    const bool uri = isUri(locator);
    if (uri) {
        const auto userInformation = userInformationPassword(locator);
        if (userInformation) spans.push_back(*userInformation);
        uriParameterPasswords(locator, userInformation ? userInformation->first + userInformation->second : 0,
                              spans);
    }
    // A URI followed by " password=..." is taken by libpq as a host with
    // blanks in it, which its messages then name.
    keywordPasswords(locator, spans);
    return spans;
}

// A password as libpq takes it from the string, which is what its own
// messages would hold: a URI's percent-decoded, a keyword=value's
// unquoted and unescaped.
std::string asLibpqTakesIt(const std::string& written, bool uri)
{
    std::string value;
    if (!uri) {
        // In single quotes to the closing one, or bare, quote marks and all;
        // a backslash takes the byte after it.
        const bool quoted = written.starts_with('\'');
        for (size_t i = quoted ? 1 : 0; i < written.size(); ++i) {
            if (written[i] == '\\' && i + 1 < written.size())
                value += written[++i];
            else if (quoted && written[i] == '\'')
                break;
            else
                value += written[i];
        }
        return value;
    }
    for (size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (c == '%' && i + 2 < written.size() && std::isxdigit(uint8_t(written[i + 1])) &&
            std::isxdigit(uint8_t(written[i + 2]))) {
            value += char(std::stoi(written.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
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

// Where the piece libpq quotes in a reason begins and ends: its first and
// last quote marks.
std::optional<std::pair<size_t, size_t>> quotedPiece(const std::string& reason)
{
    const size_t open = reason.find('"');
    const size_t close = reason.rfind('"');
    if (open == close) return std::nullopt;
    return std::pair(open, close);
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

std::optional<UnreadableString> unreadableConnectionString(const std::string& locator)
{
    char* reason = nullptr;
    PQconninfoOption* options = PQconninfoParse(locator.c_str(), &reason);
    PQconninfoFree(options);
    std::string text = reason ? reason : "";
    PQfreemem(reason);
    if (options) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = "libpq cannot read it";

    UnreadableString unreadable;
    const auto spans = passwordSpans(locator);
    size_t first = locator.size();
    for (const auto& [start, length] : spans)
        if (length > 0) first = std::min(first, start);
    unreadable.shown = first < locator.size() ? locator.substr(0, first) + kMask : locator;
    // libpq quotes what it could not read ("invalid connection option
    // \"colour\""): where it read the string otherwise than the mask (a
    // value left empty takes the next word, a quote left open the rest),
    // that may be a piece of the password, and may hold quote marks itself.
    // So all from the first quote mark to the last is one, kept only when
    // the string as shown holds it. The quote marks are found in libpq's
    // words as they came: a password of a quote mark masks them all.
    const auto piece = quotedPiece(text);
    if (piece && unreadable.shown.find(text.substr(piece->first + 1, piece->second - piece->first - 1)) ==
                     std::string::npos)
        unreadable.reason = withoutPassword(text.substr(0, piece->first), locator) + '"' + kMask + '"' +
                            withoutPassword(text.substr(piece->second + 1), locator);
    else
        unreadable.reason = withoutPassword(text, locator);
    return unreadable;
}

std::string masked(const std::string& locator)
{
    std::string shown = locator;
    auto spans = passwordSpans(locator);
    // Spans that overlap (a URI's parameter and a keyword pair in it) are
    // masked as one, from the last so the earlier positions stay valid.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<size_t, size_t>> merged;
    for (const auto& [start, length] : spans) {
        if (!merged.empty() && start <= merged.back().first + merged.back().second)
            merged.back().second = std::max(merged.back().second, start + length - merged.back().first);
        else
            merged.emplace_back(start, length);
    }
    for (auto span = merged.rbegin(); span != merged.rend(); ++span)
        if (span->second > 0) shown.replace(span->first, span->second, kMask);
    return shown;
}

std::string withoutPassword(std::string text, const std::string& locator)
{
    std::vector<std::string> forms;
    for (const auto& [start, length] : passwordSpans(locator)) {
        if (length == 0) continue;
        const std::string password = locator.substr(start, length);
        forms.push_back(password);
        forms.push_back(asLibpqTakesIt(password, isUri(locator)));
    }
    // Every byte of every occurrence found in the text as it came, then each
    // run of them masked once: masked one form after the other, a short one
    // ("s", "'d") cut a longer one that holds it, which then stayed.
    std::vector<bool> hidden(text.size(), false);
    for (const std::string& form : forms)
        for (size_t at = text.find(form); !form.empty() && at != std::string::npos; at = text.find(form, at + 1))
            std::fill(hidden.begin() + long(at), hidden.begin() + long(at + form.size()), true);
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!hidden[i])
            shown += text[i];
        else if (i == 0 || !hidden[i - 1])
            shown += kMask;
    }
    return shown;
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
