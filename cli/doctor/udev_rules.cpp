/*
 * Collects the rule files in effect, then looks in them for lines that carry both ids of the
 * reader. Names are gathered first and switched-off files judged afterwards, so a masking file
 * still hides its namesakes in later folders. Lines are joined, lowercased and stripped of blanks
 * before the search, which matches plain text and does not parse the rule syntax.
 */
#include "udev_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "sysfs_files.h"

namespace corvanectl::doctor {
namespace {

std::string lowercase(std::string text)
{
    // tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string withoutBlanks(const std::string& text)
{
    std::string kept;
    for (const char c : text)
        if (c != ' ' && c != '\t') kept += c;
    return kept;
}

// A name is switched off by a link to /dev/null or an empty file.
bool switchesOff(const std::string& path)
{
    struct stat info {};
    // stat follows the link, so one to /dev/null shows up as a character device. A path it cannot
    // reach counts as switched off too.
    if (::stat(path.c_str(), &info) != 0) return true;
    return S_ISCHR(info.st_mode) || info.st_size == 0;
}

// The rule's lines, continuation lines ("\" at the end) joined.
std::vector<std::string> ruleLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // With <=, a text that ends in a newline gives one more, empty piece. It completes a line
    // still being continued; otherwise it adds an empty line, which findReaderRules skips.
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string piece = text.substr(at, end - at);
        at = end + 1;
        if (!piece.empty() && piece.back() == '\\') {
            line += piece.substr(0, piece.size() - 1);
            continue;
        }
        line += piece;
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

}  // namespace

bool ReaderRule::afterSeatLate() const
{
    // Names compare as text, without their folder: "99-x.rules" is after, "70-rfid-reader.rules"
    // is not.
    return file.substr(file.rfind('/') + 1) > kSeatLateRules;
}

RuleSearch findReaderRules(const std::string& root, uint16_t vendor, uint16_t product)
{
    // udev reads each name once, from the first folder that has it.
    std::map<std::string, std::string> inEffect;  // name -> path; a map keeps udev's order
    for (const std::string& folder : kRuleFolders)
        for (const std::string& name : folderEntries(root + folder)) {
            if (!name.ends_with(".rules")) continue;
            const std::string path = root + folder + "/" + name;
            // emplace leaves a name that is already there alone, so the earlier folder wins.
            inEffect.emplace(name, path);
        }

    // ATTRS{idVendor}=="ffff" as the packaged rule matches, or ATTR{...} on
    // the USB device itself.
    char ids[2][48];
    // The ids are four lowercase hex digits, zeros included: 0x35 becomes "0035". The key is
    // lowercase as well, because the lines are lowercased before they are compared.
    std::snprintf(ids[0], sizeof ids[0], "{idvendor}==\"%04x\"", vendor);
    std::snprintf(ids[1], sizeof ids[1], "{idproduct}==\"%04x\"", product);
    RuleSearch search;
    for (const auto& [name, path] : inEffect) {
        if (switchesOff(path)) {
            if (name == kPackagedRuleName) search.maskedBy = path;
            continue;
        }
        const std::optional<std::string> text = readSmallFile(path);
        if (!text) continue;
        ReaderRule rule{path};
        bool forReader = false;
        for (const std::string& line : ruleLines(*text)) {
            const std::string words = lowercase(withoutBlanks(line));
            // Blanks are gone by now, so an indented comment also starts with '#'.
            if (words.empty() || words[0] == '#') continue;
            if (words.find(ids[0]) == std::string::npos || words.find(ids[1]) == std::string::npos)
                continue;
            forReader = true;
            // The flags add up over the file: one matching line may set the tag and another the
            // mode.
            rule.tagsUaccess = rule.tagsUaccess || words.find("tag+=\"uaccess\"") != std::string::npos;
            rule.setsGroupOrMode = rule.setsGroupOrMode || words.find("group=") != std::string::npos ||
                                   words.find("mode=") != std::string::npos;
        }
        if (forReader) search.rules.push_back(rule);
    }
    return search;
}

}  // namespace corvanectl::doctor
