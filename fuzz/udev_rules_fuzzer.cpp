// udev rule files as doctor reads them, against any files in udev's rule
// folders.
//
// Input: byte 0 picks the case; the rest is split at zero bytes.
// - 0: files, each part its folder (a byte), its name (to a newline) and
//   its text. A rule reported is a *.rules file of the first folder with
//   its name, not switched off, that names the reader's ids; rules come in
//   the order of their names; the packaged rule's name switched off is
//   reported with the file that does it.
// - 1: the packaged rule, after lines of the first part (none ending in a
//   backslash), in the folder and under the name the second part gives: it
//   is found, tagging uaccess, unless an earlier folder holds an empty file
//   of that name.
// - 2: two texts, each of lines none ending in a backslash, and the file of
//   both: its verdicts are those of one or the other, as lines are read one
//   by one.
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "diagnosis/udev_rules.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "reader/vocabulary.h"
#include "scratch_root.h"

namespace {

using provision::diagnosis::findReaderRules;
using provision::diagnosis::kRuleFolders;
using provision::diagnosis::RuleSearch;

const fuzzing::ScratchRoot& root()
{
    static const fuzzing::ScratchRoot scratch;
    return scratch;
}

std::string packagedRule()
{
    std::ifstream file(PACKAGED_UDEV_RULE);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file name udev could hold: letters, digits, '.', '_' and '-'.
std::string fileName(const std::string& text)
{
    std::string name;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') name += c;
    return name;
}

// The lines with no backslash at their ends, ending in a newline. A line
// ends where udev ends one: at "\n", "\r" or a NUL byte; every backslash
// it ends in goes, as one left would continue it.
std::string independentLines(const std::string& text)
{
    std::string kept;
    const auto endLine = [&kept] {
        while (!kept.empty() && kept.back() == '\\') kept.pop_back();
    };
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\0') endLine();
        kept += c;
    }
    endLine();
    return kept.empty() || kept.back() == '\n' ? kept : kept + "\n";
}

RuleSearch search() { return findReaderRules(root().path().string(), reader::kReaderVendorId, reader::kReaderProductId); }

void clearFolders()
{
    for (const std::string& folder : kRuleFolders) root().remove(folder.substr(1));
}

struct Verdicts {
    bool found = false, uaccess = false, groupOrMode = false;
};

Verdicts verdictsOf(const std::string& text)
{
    clearFolders();
    root().write("etc/udev/rules.d/60-any.rules", text);
    const RuleSearch found = search();
    FUZZ_CHECK(found.rules.size() <= 1);
    if (found.rules.empty()) return {};
    return {true, found.rules[0].tagsUaccess, found.rules[0].setsGroupOrMode};
}

void checkFiles(const std::string& parts)
{
    clearFolders();
    // name -> the text of the first folder's file of that name
    std::map<std::string, std::string> firstText;
    std::map<std::string, std::string> firstPath;
    std::string rest = parts;
    while (!rest.empty()) {
        auto [part, next] = fuzzing::splitAt(rest, '\0');
        rest = next;
        if (part.size() < 2) continue;
        const size_t folder = uint8_t(part[0]) % kRuleFolders.size();
        auto [nameText, text] = fuzzing::splitAt(part.substr(1), '\n');
        const std::string name = fileName(nameText);
        if (name.empty() || name == "." || name == "..") continue;
        root().write(kRuleFolders[folder].substr(1) + "/" + name, text);
    }
    for (const std::string& folder : kRuleFolders) {
        std::error_code absent;
        for (const auto& entry : std::filesystem::directory_iterator(root().path() / folder.substr(1), absent)) {
            const std::string name = entry.path().filename().string();
            if (firstPath.count(name)) continue;
            firstPath[name] = root().path().string() + folder + "/" + name;
            std::ifstream in(entry.path());
            firstText[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }

    const RuleSearch found = search();
    std::set<std::string> names;
    std::string previous;
    for (const auto& rule : found.rules) {
        const std::string name = rule.file.substr(rule.file.rfind('/') + 1);
        FUZZ_CHECK(name.ends_with(".rules"));
        FUZZ_CHECK(names.insert(name).second);
        FUZZ_CHECK(previous.empty() || name > previous);
        previous = name;
        FUZZ_CHECK(rule.file == firstPath[name]);
        FUZZ_CHECK(!firstText[name].empty());
        if (rule.tagsUaccess) FUZZ_CHECK(firstText[name].find("uaccess") != std::string::npos);
    }
    if (!found.maskedBy.empty()) {
        FUZZ_CHECK(found.maskedBy == firstPath[provision::diagnosis::kPackagedRuleName]);
        FUZZ_CHECK(firstText[provision::diagnosis::kPackagedRuleName].empty());
    }
}

void checkPackagedRule(const std::string& parts)
{
    auto [prelude, rest] = fuzzing::splitAt(parts, '\0');
    if (rest.empty()) return;
    const size_t folder = uint8_t(rest[0]) % kRuleFolders.size();
    const std::string given = fileName(fuzzing::splitAt(rest.substr(1), '\0').first);
    const std::string name = given.empty() ? provision::diagnosis::kPackagedRuleName : given + ".rules";
    clearFolders();
    const std::string path = kRuleFolders[folder] + "/" + name;
    root().write(path.substr(1), independentLines(prelude) + packagedRule());
    // An empty file of that name in an earlier folder switches it off.
    const bool switchedOff = folder > 0 && uint8_t(rest[0]) & 0x80;
    if (switchedOff) root().write(kRuleFolders[folder - 1].substr(1) + "/" + name, "");

    const RuleSearch found = search();
    if (switchedOff) {
        FUZZ_CHECK(found.rules.empty());
        if (name == provision::diagnosis::kPackagedRuleName)
            FUZZ_CHECK(found.maskedBy == root().path().string() + kRuleFolders[folder - 1] + "/" + name);
        return;
    }
    FUZZ_CHECK(found.rules.size() == 1);
    FUZZ_CHECK(found.rules[0].file == root().path().string() + path);
    FUZZ_CHECK(found.rules[0].tagsUaccess);
}

void checkLinesOneByOne(const std::string& parts)
{
    auto [first, second] = fuzzing::splitAt(parts, '\0');
    const std::string a = independentLines(first), b = independentLines(second);
    const Verdicts one = verdictsOf(a), other = verdictsOf(b), both = verdictsOf(a + b);
    FUZZ_CHECK(both.found == (one.found || other.found));
    FUZZ_CHECK(both.uaccess == (one.uaccess || other.uaccess));
    FUZZ_CHECK(both.groupOrMode == (one.groupOrMode || other.groupOrMode));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string parts(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: checkFiles(parts); break;
    case 1: checkPackagedRule(parts); break;
    default: checkLinesOneByOne(parts); break;
    }
    return 0;
}
