// The udev rules that reach the reader, found and read as udev reads them:
// every *.rules file of its folders, a name in an earlier folder hiding the
// same name in later ones, and a file linked to /dev/null (or empty)
// switching that name off; in each file, lines joined at a "\" at their
// end, comment lines left out, and each line's keys compared exactly, as
// udev matches them against the reader's hidraw node and its keyboard's
// event node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace provision::diagnosis {

// The folders udev reads rules from, the one that wins a name first.
inline const std::vector<std::string> kRuleFolders = {
    "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
    "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};

// The rule the library package installs, which grants the user at the
// seat the reader's configuration interface (its hidraw node).
inline constexpr char kPackagedRuleName[] = "70-rfid-reader.rules";
// The package's second rule, for the reader's keyboard interface, which
// scan reads: installed where udev does not read it, so it is not active.
inline constexpr char kKeyboardRuleName[] = "71-rfid-reader-keyboard.rules";

// udev turns the uaccess tag into access in this file: a rule that tags
// later comes too late.
inline constexpr char kSeatLateRules[] = "73-seat-late.rules";

struct ReaderRule {
    std::string file;            // its full path below the root
    // The reader's hidraw node: a line of the file reaches it, and what it grants.
    bool reachesHidraw = false;
    bool tagsUaccess = false;    // TAG+="uaccess"
    bool setsGroupOrMode = false;  // GROUP= or MODE=
    // The reader's keyboard (its input event node), which scan reads.
    bool reachesKeyboard = false;
    bool keyboardTagsUaccess = false;
    bool keyboardGroupOrMode = false;
    // Named so that it sorts after 73-seat-late.rules.
    bool afterSeatLate() const;
};

struct RuleSearch {
    std::vector<ReaderRule> rules;  // the files in effect with a line that reaches the reader
    std::string maskedBy;  // the file that switches the packaged rule off, if one does
    // Lines written for the reader's ids that udev does not apply to it, each
    // "file:line: why" (the file without the root).
    std::vector<std::string> misses;
};

// The rules for these ids in effect under root ("" for the system's).
RuleSearch findReaderRules(const std::string& root, uint16_t vendor, uint16_t product);

// What one rule file's text does to the reader's nodes; file is the name
// the rule and its misses ("file:line: why") carry.
struct RuleFileReading {
    ReaderRule rule;
    std::vector<std::string> misses;
};
RuleFileReading readRuleFile(const std::string& file, const std::string& text, uint16_t vendor,
                             uint16_t product);

}  // namespace provision::diagnosis
