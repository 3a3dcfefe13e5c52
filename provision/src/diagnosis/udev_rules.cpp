#include "udev_rules.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "sysfs_files.h"

namespace provision::diagnosis {
namespace {

using reader::sysfs::folderEntries;
using reader::sysfs::readSmallFile;

constexpr char kBlanks[] = " \t\n\r";

std::string lowercase(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) { return lowercase(a) == lowercase(b); }

// A name is switched off by a link to /dev/null or an empty file.
bool switchesOff(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return true;
    return S_ISCHR(info.st_mode) || info.st_size == 0;
}

// A rule as udev reads it: the physical lines joined at a "\" at their
// end, and the number of the first one.
struct RuleLine {
    std::string text;
    unsigned number = 0;
};

// udev ends a physical line at "\n", "\r\n", "\r" or a NUL byte, drops its
// leading blanks, and leaves out a line that then begins with "#", even
// in the middle of a continued rule. A continuation the file ends in is
// no rule.
std::vector<RuleLine> ruleLines(const std::string& text)
{
    std::vector<RuleLine> lines;
    std::optional<RuleLine> continued;
    unsigned number = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find_first_of(std::string("\n\r\0", 3), at), text.size());
        std::string piece = text.substr(at, end - at);
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++number;
        piece.erase(0, piece.find_first_not_of(kBlanks));
        if (!piece.empty() && piece.front() == '#') continue;
        RuleLine line = continued ? RuleLine{continued->text + piece, continued->number} : RuleLine{piece, number};
        continued.reset();
        if (!line.text.empty() && line.text.back() == '\\') {
            line.text.pop_back();
            continued = std::move(line);
            continue;
        }
        if (!line.text.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

enum class Op { Match, NoMatch, Add, Remove, Assign, AssignFinal };
constexpr std::array<const char*, 6> kOperators = {"==", "!=", "+=", "-=", "=", ":="};

struct Token {
    std::string key;
    std::optional<std::string> attr;  // the name in KEY{name}
    Op op = Op::Match;
    std::string value;

    bool matches() const { return op == Op::Match || op == Op::NoMatch; }
    std::string text() const
    {
        return key + (attr ? "{" + *attr + "}" : "") + kOperators[size_t(op)] + "\"" + value + "\"";
    }
};

// The keys udev knows; a line with any other is ignored whole. Some only
// match (==, !=), some only assign.
const std::vector<std::string> kMatchOnlyKeys = {"ACTION",  "DEVPATH",    "KERNEL",  "SUBSYSTEM", "DRIVER",
                                                 "KERNELS", "SUBSYSTEMS", "DRIVERS", "ATTRS",     "TAGS",
                                                 "TEST",    "RESULT",     "CONST"};
const std::vector<std::string> kAssignOnlyKeys = {"OPTIONS", "OWNER", "GROUP", "MODE", "SECLABEL",
                                                  "RUN",     "GOTO",  "LABEL"};
const std::vector<std::string> kEitherKeys = {"SYMLINK", "NAME", "ENV", "TAG", "ATTR", "SYSCTL", "PROGRAM", "IMPORT"};

bool isOneOf(const std::string& key, const std::vector<std::string>& keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The line's KEY{attr}OP"value" pairs as udev parses them, or why udev
// ignores the whole line.
struct ParsedLine {
    std::vector<Token> tokens;
    std::string ignoredBecause;
};

std::optional<Op> operatorAt(const std::string& line, size_t at)
{
    const auto is = [&](const char* op) { return line.compare(at, std::char_traits<char>::length(op), op) == 0; };
    if (is("==")) return Op::Match;
    if (is("!=")) return Op::NoMatch;
    if (is("+=")) return Op::Add;
    if (is("-=")) return Op::Remove;
    if (is("=")) return Op::Assign;
    if (is(":=")) return Op::AssignFinal;
    return std::nullopt;
}

// Why udev takes a well-formed KEY op "value" for no key of a rule: a key
// it does not know, or an operator the key does not take.
std::optional<std::string> whyUdevRefuses(const Token& token)
{
    const bool matchOnly = isOneOf(token.key, kMatchOnlyKeys), assignOnly = isOneOf(token.key, kAssignOnlyKeys);
    if (!matchOnly && !assignOnly && !isOneOf(token.key, kEitherKeys)) {
        const std::string upper = [&] {
            std::string text = token.key;
            for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
            return text;
        }();
        const bool known = isOneOf(upper, kMatchOnlyKeys) || isOneOf(upper, kAssignOnlyKeys) ||
                           isOneOf(upper, kEitherKeys);
        return "udev knows no key " + token.key + (known ? " (its keys are upper case: " + upper + ")" : "");
    }
    if (matchOnly && !token.matches())
        return token.key + " compares (== or !=), it does not assign (" + kOperators[size_t(token.op)] + ")";
    if (assignOnly && token.matches()) return token.key + " assigns (=), it does not compare";
    if ((token.key == "ATTR" || token.key == "ATTRS") && !token.attr)
        return token.key + " needs the attribute's name in {}";
    return std::nullopt;
}

ParsedLine parseLine(const std::string& line)
{
    ParsedLine parsed;
    const auto ignored = [&](std::string why) {
        parsed.tokens.clear();
        parsed.ignoredBecause = std::move(why);
        return parsed;
    };
    size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(std::string(kBlanks) + ",", at);
        if (at == std::string::npos) return parsed;
        size_t end = at;
        while (end < line.size() && !std::strchr(" \t\n\r={", line[end]) &&
               !(std::strchr("+-!:", line[end]) && end + 1 < line.size() && line[end + 1] == '='))
            ++end;
        if (end == line.size()) return ignored("\"" + line.substr(at) + "\" is no KEY==\"value\" pair");
        Token token;
        token.key = line.substr(at, end - at);
        if (line[end] == '{') {
            const size_t close = line.find('}', end + 1);
            if (close == std::string::npos) return ignored(token.key + "{ is not closed with }");
            token.attr = line.substr(end + 1, close - end - 1);
            end = close + 1;
        }
        end = std::min(line.find_first_not_of(kBlanks, end), line.size());
        const std::optional<Op> op = operatorAt(line, end);
        if (!op) return ignored(token.key + " is followed by no operator (==, !=, =, +=, -=, :=)");
        token.op = *op;
        end = std::min(line.find_first_not_of(kBlanks, end + (*op == Op::Assign ? 1 : 2)), line.size());
        // e"...": C escapes, each taken here as the character after its backslash.
        const bool escaped = end < line.size() && line[end] == 'e';
        end += escaped;
        if (end >= line.size() || line[end] != '"')
            return ignored("the value of " + token.key + " is not in double quotes");
        for (++end;; ++end) {
            if (end >= line.size()) return ignored("the value of " + token.key + " has no closing quote");
            if (line[end] == '"') break;
            if (line[end] == '\\' && end + 1 < line.size() && (escaped || line[end + 1] == '"')) ++end;
            token.value += line[end];
        }
        at = end + 1;
        if (std::optional<std::string> why = whyUdevRefuses(token)) return ignored(std::move(*why));
        parsed.tokens.push_back(std::move(token));
    }
}

// udev's comparison: alternatives split at "|", each a shell glob when it
// has *, ? or [, else the exact text; "" stands for an empty value.
bool valueMatches(const std::string& pattern, const std::string& value, bool ignoringCase = false)
{
    if (pattern.empty()) return value.empty();
    size_t at = 0;
    for (;;) {
        const size_t end = std::min(pattern.find('|', at), pattern.size());
        const std::string alternative = pattern.substr(at, end - at);
        const bool matched =
            alternative.empty() ? value.empty()
            : alternative.find_first_of("*?[") != std::string::npos
                ? ::fnmatch(alternative.c_str(), value.c_str(), ignoringCase ? FNM_CASEFOLD : 0) == 0
                : (ignoringCase ? sameIgnoringCase(alternative, value) : alternative == value);
        if (matched) return true;
        if (end == pattern.size()) return false;
        at = end + 1;
    }
}

// One device of the chain udev walks from the node up to the USB root hub.
// Only the ids are known among its attributes; a match on another
// attribute is taken to hold.
struct Level {
    std::string kernel;
    std::string subsystem;
    std::string driver;
    std::optional<std::pair<std::string, std::string>> ids;  // idVendor, idProduct: a USB device
};

enum class Known { Holds, Fails };

Known attributeMatch(const Token& token, const Level& level)
{
    const std::string name = token.attr.value_or("");
    const bool isVendor = sameIgnoringCase(name, "idVendor"), isProduct = sameIgnoringCase(name, "idProduct");
    if (!isVendor && !isProduct) return Known::Holds;
    // sysfs names are exact: "idvendor" is no attribute of any device.
    if (!level.ids || (name != "idVendor" && name != "idProduct")) return Known::Fails;
    const bool matched = valueMatches(token.value, isVendor ? level.ids->first : level.ids->second);
    return matched == (token.op == Op::Match) ? Known::Holds : Known::Fails;
}

// Whether a match token holds on one device of the chain: KERNEL,
// SUBSYSTEM, DRIVER and ATTR on the node, the same keys ending in S on the
// node or a parent. Matches doctor does not model are taken to hold.
Known holdsOn(const Token& token, const Level& level)
{
    const std::string& key = token.key;
    const auto compare = [&](const std::string& value) {
        return valueMatches(token.value, value) == (token.op == Op::Match) ? Known::Holds : Known::Fails;
    };
    if (key == "KERNEL" || key == "KERNELS") return compare(level.kernel);
    if (key == "SUBSYSTEM" || key == "SUBSYSTEMS") return compare(level.subsystem);
    if (key == "DRIVER" || key == "DRIVERS") return compare(level.driver);
    if (key == "ATTR" || key == "ATTRS") return attributeMatch(token, level);
    return Known::Holds;
}

bool isParentKey(const std::string& key)
{
    return key == "KERNELS" || key == "SUBSYSTEMS" || key == "DRIVERS" || key == "ATTRS" || key == "TAGS";
}

// A line reaches a node when every match holds: those on the node itself
// on it, and all those on parents on one and the same device of the chain.
bool reaches(const std::vector<Token>& tokens, const std::vector<Level>& chain)
{
    for (const Token& token : tokens)
        if (token.matches() && !isParentKey(token.key) && holdsOn(token, chain.front()) == Known::Fails) return false;
    for (const Level& level : chain) {
        bool all = true;
        for (const Token& token : tokens)
            all = all && (!token.matches() || !isParentKey(token.key) || holdsOn(token, level) == Known::Holds);
        if (all) return true;
    }
    return false;
}

struct Grants {
    bool uaccess = false;
    bool groupOrMode = false;
};

Grants grantsOf(const std::vector<Token>& tokens)
{
    Grants grants;
    for (const Token& token : tokens) {
        const bool assigns = token.op == Op::Assign || token.op == Op::Add || token.op == Op::AssignFinal;
        if (token.key == "TAG" && assigns && token.value == "uaccess") grants.uaccess = true;
        if ((token.key == "GROUP" || token.key == "MODE") && assigns) grants.groupOrMode = true;
    }
    return grants;
}

// The chains udev walks for the reader's hidraw node and for its keyboard's
// event node, from the node up to the root hub.
std::vector<Level> hidrawChain(const std::pair<std::string, std::string>& ids)
{
    return {{"hidraw0", "hidraw", "", std::nullopt},
            {"0003:" + lowercase(ids.first) + ":" + ids.second + ".0001", "hid", "hid-generic", std::nullopt},
            {"1-1:1.0", "usb", "usbhid", std::nullopt},
            {"1-1", "usb", "usb", ids},
            {"usb1", "usb", "usb", std::pair<std::string, std::string>{"1d6b", "0002"}}};
}

std::vector<Level> keyboardChain(const std::pair<std::string, std::string>& ids)
{
    std::vector<Level> chain = hidrawChain(ids);
    chain.front() = {"event0", "input", "", std::nullopt};
    chain.insert(chain.begin() + 1, Level{"input0", "input", "", std::nullopt});
    return chain;
}

// Whether a token was written for one of the reader's ids, whatever its
// case: the lines a user meant for the reader.
bool namesTheReader(const Token& token, const std::pair<std::string, std::string>& ids)
{
    if (!sameIgnoringCase(token.key, "ATTRS") && !sameIgnoringCase(token.key, "ATTR")) return false;
    if (token.op != Op::Match && token.op != Op::Assign) return false;
    const std::string name = token.attr.value_or("");
    if (sameIgnoringCase(name, "idVendor")) return valueMatches(token.value, ids.first, true);
    if (sameIgnoringCase(name, "idProduct")) return valueMatches(token.value, ids.second, true);
    return false;
}

// Why a line written for the reader reaches neither of its nodes.
std::string whyMissed(const std::vector<Token>& tokens, const std::pair<std::string, std::string>& ids,
                      const std::vector<Level>& hidraw, const std::vector<Level>& keyboard)
{
    for (const Token& token : tokens) {
        const std::string name = token.attr.value_or("");
        const bool isVendor = sameIgnoringCase(name, "idVendor");
        if (token.key != "ATTR" && token.key != "ATTRS") continue;
        if (!isVendor && !sameIgnoringCase(name, "idProduct")) continue;
        const std::string exact = isVendor ? "idVendor" : "idProduct", id = isVendor ? ids.first : ids.second;
        if (!valueMatches(token.value, id, true)) continue;
        if (token.key == "ATTR" && token.matches())
            return token.text() + " looks at the node itself, which has no " + exact + ": ATTRS{" + exact +
                   "} looks at the USB device above it";
        if (name != exact) return token.text() + ": the attribute is " + exact + ", and udev compares names exactly";
        if (!valueMatches(token.value, id))
            return token.text() + " does not match \"" + id +
                   "\": udev compares values exactly, and the ids are lower case";
        if (token.op == Op::NoMatch) return token.text() + " leaves the reader out";
    }
    for (const Token& token : tokens)
        if (token.key == "SUBSYSTEM" && token.matches() && holdsOn(token, hidraw.front()) == Known::Fails &&
            holdsOn(token, keyboard.front()) == Known::Fails)
            return token.text() + " matches neither the reader's hidraw node (SUBSYSTEM \"hidraw\") nor its "
                                  "keyboard (\"input\")";
    return "its matches fit neither the reader's hidraw node nor its keyboard (all matches on parents, "
           "ATTRS, DRIVERS, KERNELS and SUBSYSTEMS, must fit one and the same device)";
}

}  // namespace

bool ReaderRule::afterSeatLate() const
{
    return file.substr(file.rfind('/') + 1) > kSeatLateRules;
}

RuleFileReading readRuleFile(const std::string& file, const std::string& text, uint16_t vendor, uint16_t product)
{
    char hex[2][8];
    std::snprintf(hex[0], sizeof hex[0], "%04x", vendor);
    std::snprintf(hex[1], sizeof hex[1], "%04x", product);
    const std::pair<std::string, std::string> ids{hex[0], hex[1]};
    const std::vector<Level> hidraw = hidrawChain(ids), keyboard = keyboardChain(ids);

    RuleFileReading reading{ReaderRule{file}, {}};
    ReaderRule& rule = reading.rule;
    for (const RuleLine& line : ruleLines(text)) {
        const ParsedLine parsed = parseLine(line.text);
        const std::string where = file + ":" + std::to_string(line.number) + ": ";
        if (!parsed.ignoredBecause.empty()) {
            // Only a line meant for the reader is worth a word.
            const std::string words = lowercase(line.text);
            if ((words.find("idvendor") != std::string::npos && words.find(ids.first) != std::string::npos) ||
                (words.find("idproduct") != std::string::npos && words.find(ids.second) != std::string::npos))
                reading.misses.push_back(where + "udev ignores the line: " + parsed.ignoredBecause);
            continue;
        }
        if (std::none_of(parsed.tokens.begin(), parsed.tokens.end(),
                         [&](const Token& token) { return namesTheReader(token, ids); }))
            continue;
        const Grants grants = grantsOf(parsed.tokens);
        const bool toHidraw = reaches(parsed.tokens, hidraw), toKeyboard = reaches(parsed.tokens, keyboard);
        if (!toHidraw && !toKeyboard) reading.misses.push_back(where + whyMissed(parsed.tokens, ids, hidraw, keyboard));
        if (toHidraw) {
            rule.reachesHidraw = true;
            rule.tagsUaccess = rule.tagsUaccess || grants.uaccess;
            rule.setsGroupOrMode = rule.setsGroupOrMode || grants.groupOrMode;
        }
        if (toKeyboard) {
            rule.reachesKeyboard = true;
            rule.keyboardTagsUaccess = rule.keyboardTagsUaccess || grants.uaccess;
            rule.keyboardGroupOrMode = rule.keyboardGroupOrMode || grants.groupOrMode;
        }
    }
    return reading;
}

RuleSearch findReaderRules(const std::string& root, uint16_t vendor, uint16_t product)
{
    // udev reads each name once, from the first folder that has it.
    std::map<std::string, std::string> inEffect;  // name -> path; a map keeps udev's order
    for (const std::string& folder : kRuleFolders)
        for (const std::string& name : folderEntries(root + folder)) {
            if (!name.ends_with(".rules")) continue;
            const std::string path = root + folder + "/" + name;
            inEffect.emplace(name, path);
        }

    RuleSearch search;
    for (const auto& [name, path] : inEffect) {
        if (switchesOff(path)) {
            if (name == kPackagedRuleName) search.maskedBy = path;
            continue;
        }
        const std::optional<std::string> text = readSmallFile(path);
        if (!text) continue;
        RuleFileReading reading = readRuleFile(path.substr(root.size()), *text, vendor, product);
        reading.rule.file = path;
        search.misses.insert(search.misses.end(), reading.misses.begin(), reading.misses.end());
        if (reading.rule.reachesHidraw || reading.rule.reachesKeyboard) search.rules.push_back(reading.rule);
    }
    return search;
}

}  // namespace provision::diagnosis
