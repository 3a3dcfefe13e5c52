// The ledger's PostgreSQL connection strings, and the messages that show
// them, against any string with a password in it.
//
// Input: byte 0 picks where the password is written (a URI's user
// information, a URI's password= parameter, a keyword=value pair bare or
// quoted), byte 1 whether every byte of it is escaped or only those that
// must be; the rest is the password, the text before it and the text after
// it, split at zero bytes. The password holds a byte above 0x7F and the
// rest of the string none, so a byte above 0x7F in a message, or in it once
// percent-decoded, is a byte of the password: no message may hold one. A
// URI's user name before the password has its delimiters encoded, and the
// rest of a URI holds no '@'. The messages: the string as shown (masked
// when libpq reads it; up to its password when libpq cannot), libpq's
// reason for refusing it as the ledger gives it, the ledger's message when
// it cannot open it, and a server's message that quotes the password libpq
// sends.
#include <libpq-fe.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "connection_text.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "ledger.h"

namespace {

enum class Place { UserInformation, UriParameter, KeywordBare, KeywordQuoted };
constexpr size_t kPlaces = 4;

bool secret(char c) { return static_cast<unsigned char>(c) > 0x7F; }

bool isHighHexDigit(char c)
{
    return (c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text around the password: no byte above 0x7F, none of `dropped`, and
// no %8x to %Fx that would decode to one (decided from the end, on the text
// as kept).
std::string plain(const std::string& text, const std::string& dropped = "")
{
    std::string kept;  // reversed
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        if (secret(*c) || dropped.find(*c) != std::string::npos) continue;
        if (*c == '%' && !kept.empty() && isHighHexDigit(kept.back())) continue;
        kept += *c;
    }
    return {kept.rbegin(), kept.rend()};
}

std::string percentDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// No byte of the password, as it stands or percent-decoded.
bool showsNoSecret(const std::string& message)
{
    const std::string decoded = percentDecoded(message);
    return std::none_of(message.begin(), message.end(), secret) &&
           std::none_of(decoded.begin(), decoded.end(), secret);
}

std::string percentEncoded(const std::string& password, bool everyByte, const std::string& special)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string written;
    for (const char c : password) {
        const auto byte = static_cast<unsigned char>(c);
        if (everyByte || special.find(c) != std::string::npos || byte < 0x20 || byte == 0x7F) {
            written += '%';
            written += kDigits[byte >> 4];
            written += kDigits[byte & 0xF];
        } else {
            written += c;
        }
    }
    return written;
}

std::string backslashEscaped(const std::string& password, bool everyByte, const std::string& special)
{
    std::string written;
    for (const char c : password) {
        if (everyByte || special.find(c) != std::string::npos) written += '\\';
        written += c;
    }
    return written;
}

// The password written at its place, as it must be written there.
std::string written(Place place, const std::string& password, bool everyByte)
{
    switch (place) {
    case Place::UserInformation: return percentEncoded(password, everyByte, "%@/?#[]:&= \\");
    // libpq takes an '@' before the first '/' as the end of the user
    // information, even in a parameter.
    case Place::UriParameter: return percentEncoded(password, everyByte, "%&@=#+ ");
    case Place::KeywordBare: return backslashEscaped(password, everyByte, "\\' \t\n\r\f\v");
    case Place::KeywordQuoted: break;
    }
    return "'" + backslashEscaped(password, everyByte, "\\'") + "'";
}

std::string locatorWith(Place place, const std::string& before, const std::string& password,
                        const std::string& after)
{
    switch (place) {
    case Place::UserInformation: return "postgresql://" + before + ":" + password + "@" + after;
    case Place::UriParameter:
        return "postgresql://" + before + (before.find('?') == std::string::npos ? "?" : "&") + "password=" +
               password + (after.empty() ? "" : "&" + after);
    case Place::KeywordBare:
    case Place::KeywordQuoted: break;
    }
    return before + " password=" + password + " " + after;
}

// libpq's reading of the string: its options, when it takes it.
struct Parsed {
    bool ok = false;
    std::map<std::string, std::string> options;
};

Parsed parsed(const std::string& locator)
{
    Parsed result;
    char* reason = nullptr;
    PQconninfoOption* options = PQconninfoParse(locator.c_str(), &reason);
    PQfreemem(reason);
    if (!options) return result;
    result.ok = true;
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val) result.options[option->keyword] = option->val;
    PQconninfoFree(options);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const Place place = Place(data[0] % kPlaces);
    const bool everyByte = data[1] & 1;
    const std::string parts(reinterpret_cast<const char*>(data + 2), size - 2);
    auto [password, rest] = fuzzing::splitAt(parts, '\0');
    auto [beforeText, afterText] = fuzzing::splitAt(rest, '\0');
    if (std::none_of(password.begin(), password.end(), secret)) return 0;
    // A user name in a URI has its delimiters encoded: an unencoded '/'
    // there would put the password in the database's name. The rest of a
    // URI holds no '@': libpq ends the user information at the first one
    // before a '/', and would take a password from around it that the
    // string does not mean.
    const bool userInformation = place == Place::UserInformation;
    bool uri = userInformation || place == Place::UriParameter;
    std::string before = plain(beforeText, userInformation ? "/?#@:" : uri ? "@" : "");
    // Pairs written after a URI's scheme make a URI for libpq too, with its
    // rule for '@'.
    if (!uri && (before.rfind("postgresql://", 0) == 0 || before.rfind("postgres://", 0) == 0)) {
        // A password with an '@' in such a string is cut there by libpq
        // into user information the writer did not mean.
        if (password.find('@') != std::string::npos) return 0;
        uri = true;
        before = plain(beforeText, "@");
    }
    const std::string after = plain(fuzzing::splitAt(afterText, '\0').first, uri ? "@" : "");
    const std::string passwordWritten = written(place, password, everyByte);
    const std::string locator = locatorWith(place, before, passwordWritten, after);


    const Parsed libpq = parsed(locator);
    if (libpq.ok) {
        // The string as every message shows it.
        FUZZ_CHECK(showsNoSecret(ledger::masked(locator)));
        // libpq takes it as a connection string, and so does the ledger; a
        // server's message quoting the password libpq sends shows none of it.
        FUZZ_CHECK(ledger::isConnectionString(locator));
        const std::string sent = libpq.options.count("password") ? libpq.options.at("password") : "";
        const std::string quoting = "FATAL: password authentication failed: '" + sent + "' for " + before;
        FUZZ_CHECK(showsNoSecret(ledger::withoutPassword(quoting, locator)) ||
                   std::none_of(sent.begin(), sent.end(), secret));
        return 0;
    }
    const auto unreadable = ledger::unreadableConnectionString(locator);
    FUZZ_CHECK(unreadable.has_value());
    FUZZ_CHECK(showsNoSecret(unreadable->shown) && showsNoSecret(unreadable->reason));
    // libpq refuses the string before connecting anywhere: what the ledger
    // says when asked to open it (the locator taken as a file when it is
    // no connection string; reading creates nothing).
    const auto opened = ledger::Ledger::open(locator, ledger::Access::Read);
    FUZZ_CHECK(!opened);
    FUZZ_CHECK(showsNoSecret(opened.error().message));
    return 0;
}
