/*
 * Converts reader settings between their outside forms, command-line words and JSON profiles, and
 * the codes held in Settings. Format lists from both sources go through codeOf, then checkCount,
 * then checkRepeated, so the same rules hold whichever way a list arrives. Input that breaks a
 * rule ends in an InputError whose text names the option or key at fault. A field left unset in
 * Settings means the input did not mention it, and toJson leaves such fields out again.
 */
#include "provision/settings.h"

#include <algorithm>
#include <set>

namespace provision {

namespace {

using reader::formats::kLists;

constexpr unsigned kMaxEndFormat = 0xFF;  // one byte of the older set's request

// "a, b, c", each word between the quote marks given.
template <typename Words>
std::string joined(const Words& words, const char* quote = "")
{
    std::string text;
    // The separator goes in before a word once text holds something, so none leads or trails; an
    // empty list gives an empty string.
    for (const auto& word : words)
        text += (text.empty() ? "" : ", ") + (quote + std::string(word) + quote);
    return text;
}

std::vector<std::string_view> modeWords()
{
    std::vector<std::string_view> words;
    for (const auto& word : reader::modes::kWords) words.push_back(word.word);
    return words;
}

std::string validNames(FormatList list)
{
    return "valid names for " + std::string(info(list).option) + ": " + joined(formatNames(list)) +
           " (or codes " + std::to_string(kLowestNumber) + "-" +
           std::to_string(reader::formats::table(list).maxCode) + ")";
}

// Resolves one name to its code within the given list. formatCode answers below zero for a name it
// does not know; the other lists are then searched, so that a name put in the wrong list is told
// apart from a misspelt one.
uint8_t codeOf(FormatList list, std::string_view name, const std::string& where)
{
    const int code = formatCode(list, name);
    if (code >= 0) return uint8_t(code);
    const std::string other = listHolding(list, name);
    if (!other.empty())
        throw InputError(where + ": '" + std::string(name) + "' is a format of " + other + "; " +
                         validNames(list));
    throw InputError(where + ": unknown format '" + std::string(name) + "'; " + validNames(list));
}

// A format named twice in one list (by one name, or by its name and its
// code) is a slip in the list; which place was meant is not for us to guess.
void checkRepeated(FormatList list, const std::vector<uint8_t>& codes, const std::string& where)
{
    // Each code is looked for among those before it: in 3, 5, 3 the last is found at the first
    // place, not at its own, and is refused. Comparing codes rather than names is what catches a
    // name repeated as its number.
    for (auto code = codes.begin(); code != codes.end(); ++code)
        if (std::find(codes.begin(), code, *code) != code)
            throw InputError(where + ": the format " + formatName(list, *code) +
                             " is named twice; name each format once");
}

// Both callers run this before checkRepeated, so a list that is too long is reported as such even
// when it also repeats a format. The upper limit comes from the list's own table.
void checkCount(FormatList list, size_t count, const std::string& where)
{
    if (count == 0)
        throw InputError(where + ": the list is empty; " + validNames(list));
    const uint8_t maxCount = reader::formats::table(list).maxCount;
    if (count > maxCount)
        throw InputError(where + ": " + std::to_string(count) + " formats, but the reader takes at most " +
                         std::to_string(maxCount));
}

// "line 3, column 12" of the byte at a 1-based offset, as an editor counts
// them (columns in bytes).
std::string placeOf(std::string_view text, size_t byte)
{
    const std::string_view before = text.substr(0, byte > 0 ? std::min(byte - 1, text.size()) : 0);
    const size_t lastBreak = before.rfind('\n');
    const size_t line = size_t(std::count(before.begin(), before.end(), '\n')) + 1;
    const size_t column = before.size() - (lastBreak == std::string_view::npos ? 0 : lastBreak + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's account of the failure without its codes and place: from
// "[json.exception.parse_error.101] parse error at line 3, column 12: syntax
// error while parsing object separator - unexpected boolean literal;
// expected ':'" the part after the dash.
std::string whatWasWrong(const nlohmann::json::exception& error)
{
    std::string_view text = error.what();
    // Each cut is made just when its marker is found, so a message of another shape is passed on
    // whole rather than damaged.
    if (const size_t id = text.find("] "); text.starts_with("[json.exception.") && id != text.npos)
        text.remove_prefix(id + 2);
    if (const size_t dash = text.find(" - "); dash != text.npos) text.remove_prefix(dash + 3);
    return std::string(text);
}

}  // namespace

// Gives the field itself, not a copy, so settingsFromJson can assign through it. A new list needs
// a case of its own here, or it would share the ID field.
std::optional<std::vector<uint8_t>>& Settings::formats(FormatList list)
{
    switch (list) {
    case FormatList::Ic: return icFormats;
    case FormatList::Ic7: return ic7Formats;
    case FormatList::Id: break;
    }
    return idFormats;
}

const std::optional<std::vector<uint8_t>>& Settings::formats(FormatList list) const
{
    // The cast lets both overloads share one switch; nothing is modified, and the caller gets the
    // reference back as const.
    return const_cast<Settings*>(this)->formats(list);
}

bool Settings::empty() const
{
    // Tests whether fields are set, not their values: a prefix of false or a mode of 0 still
    // counts as a setting.
    return !idFormats && !icFormats && !ic7Formats && !prefix && !mode && !endFormat;
}

std::vector<uint8_t> parseFormatList(FormatList list, std::string_view text)
{
    const std::string where = info(list).option;
    std::vector<uint8_t> codes;
    size_t start = 0;
    // The bound includes text.size() so that a trailing comma is noticed: for "a," the second
    // round starts at 2, finds an empty name and is refused. A wholly empty text skips the loop
    // and is left to checkCount, which reports an empty list instead of an empty name.
    while (start <= text.size() && !text.empty()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view name = text.substr(start, comma - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (name.empty()) throw InputError(where + ": an empty name in '" + std::string(text) + "'");
        codes.push_back(codeOf(list, name, where));
        // After the last name comma equals text.size(), so start moves one past it and the loop
        // ends.
        start = comma + 1;
    }
    checkCount(list, codes.size(), where);
    checkRepeated(list, codes, where);
    return codes;
}

// Returns nothing for an unknown word instead of throwing, since parseMode and settingsFromJson
// each word the refusal for their own source.
std::optional<uint8_t> modeCode(std::string_view word)
{
    if (const auto mode = reader::modes::modeNamed(word)) return uint8_t(*mode);
    return std::nullopt;
}

uint8_t parseMode(std::string_view word)
{
    if (const auto mode = modeCode(word)) return *mode;
    throw InputError("--mode: '" + std::string(word) + "' is not one of: " + joined(modeWords()));
}

std::string modeWord(uint8_t mode)
{
    const auto word = reader::modes::wordOf(mode);
    // A mode without a word is given as its decimal number, so a value read from a reader can
    // still be shown.
    return word ? std::string(*word) : std::to_string(mode);
}

bool parsePrefix(std::string_view word)
{
    if (const auto on = reader::prefix::settingNamed(word)) return *on;
    const std::string_view words[] = {reader::prefix::kOnWord, reader::prefix::kOffWord};
    throw InputError("--prefix: '" + std::string(word) + "' is not one of: " + joined(words));
}

Settings settingsFromProfile(std::string_view text, const std::string& source)
{
    // The parser keeps the last of two equal keys; which of two settings a
    // hand-edited profile meant is not for us to guess.
    std::set<std::string> keys;
    const auto refuseRepeatedKeys = [&](int depth, nlohmann::json::parse_event_t event,
                                        nlohmann::json& parsed) {
        // Depth 1 is the outermost object, so keys repeated inside a nested value such as lf are
        // not checked. insert reports false in second when the key was seen before.
        if (event == nlohmann::json::parse_event_t::key && depth == 1 &&
            !keys.insert(parsed.get<std::string>()).second)
            throw InputError("key \"" + parsed.get<std::string>() +
                             "\" is given twice; give each setting once");
        // Returning true tells the parser to keep the element; false would drop it from the
        // result.
        return true;
    };
    nlohmann::json profile;
    try {
        profile = nlohmann::json::parse(text, refuseRepeatedKeys);
    } catch (const nlohmann::json::parse_error& error) {
        // This handler must stay ahead of the general one, because parse_error derives from
        // exception and is the kind that carries a byte offset.
        throw InputError(source + ", " + placeOf(text, error.byte) + ": not valid JSON: " + whatWasWrong(error));
    } catch (const nlohmann::json::exception& error) {
        // A number beyond every type (1e400) is refused as out of range,
        // without a place.
        throw InputError(source + ": not valid JSON: " + whatWasWrong(error));
    }
    return settingsFromJson(profile);
}

Settings settingsFromJson(const nlohmann::json& profile)
{
    if (!profile.is_object())
        throw InputError("the profile must be a JSON object, as `corvanectl show --json` prints");
    Settings settings;
    // Items come in sorted key order, not in file order, so with several bad keys the one reported
    // is the first by name.
    for (const auto& [key, value] : profile.items()) {
        // Both are written by show and are not settings; skipping them lets its JSON output be
        // used as a profile.
        if (key == "version" || key == "lf") continue;
        // Named again for the lambda: clang before 16 captures no structured binding.
        const std::string& keyText = key;
        const auto list = std::find_if(std::begin(kLists), std::end(kLists),
                                       [&](FormatList l) { return keyText == info(l).jsonKey; });
        if (list != std::end(kLists)) {
            const std::string where = "key \"" + key + "\"";
            if (!value.is_array())
                throw InputError(where + ": expected an array of format names, got " +
                                 std::string(value.type_name()));
            std::vector<uint8_t> codes;
            for (const auto& name : value) {
                if (name.is_string())
                    codes.push_back(codeOf(*list, name.get<std::string>(), where));
                else if (name.is_number_unsigned())
                    codes.push_back(codeOf(*list, std::to_string(name.get<uint64_t>()), where));
                else
                    throw InputError(where + ": expected format names, got " +
                                     std::string(name.type_name()));
            }
            checkCount(*list, codes.size(), where);
            checkRepeated(*list, codes, where);
            // Stored after both checks have passed, in the order the profile gives.
            settings.formats(*list) = codes;
        } else if (key == "prefix") {
            if (!value.is_boolean())
                throw InputError("key \"prefix\": expected true or false, got " +
                                 std::string(value.type_name()));
            settings.prefix = value.get<bool>();
        } else if (key == "mode") {
            // A value that is not a string becomes nullopt and meets the same refusal as an
            // unknown word.
            const auto mode = value.is_string() ? modeCode(value.get<std::string>()) : std::nullopt;
            if (!mode)
                throw InputError("key \"mode\": expected one of " + joined(modeWords(), "\"") +
                                 ", got " + value.dump());
            settings.mode = mode;
        } else if (key == "end_format") {
            // null is what show prints: the reader cannot report it.
            if (value.is_null()) continue;
            // The range is tested on the full 64-bit value, before the narrowing below: 255
            // passes, while 256 is refused rather than wrapping to 0.
            if (!value.is_number_unsigned() || value.get<uint64_t>() > kMaxEndFormat)
                throw InputError("key \"end_format\": expected a code from 0 to " + std::to_string(kMaxEndFormat) +
                                 " or null, got " + value.dump());
            settings.endFormat = uint8_t(value.get<uint64_t>());
        } else {
            throw InputError("unknown key \"" + key +
                             "\"; valid keys: id_formats, ic_formats, ic7_formats, prefix, mode, "
                             "end_format (version and lf are ignored)");
        }
    }
    return settings;
}

// profileHash hashes this output, so a change to key names, format names or value forms changes
// the hash, and --once would no longer match readers recorded under the old one. Keys are sorted
// by the JSON object, but formats keep their order, so the same formats in another order hash
// differently.
nlohmann::json toJson(const Settings& settings)
{
    nlohmann::json json = nlohmann::json::object();
    for (FormatList list : kLists) {
        if (!settings.formats(list)) continue;
        nlohmann::json names = nlohmann::json::array();
        for (uint8_t code : *settings.formats(list)) names.push_back(formatName(list, code));
        json[info(list).jsonKey] = names;
    }
    if (settings.prefix) json["prefix"] = *settings.prefix;
    if (settings.mode) json["mode"] = modeWord(*settings.mode);
    if (settings.endFormat) json["end_format"] = *settings.endFormat;
    return json;
}

}  // namespace provision
