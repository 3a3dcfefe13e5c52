// The udev rules that reach the reader, found as udev finds rules: every
// *.rules file of its folders, a name in an earlier folder hiding the same
// name in later ones, and a file linked to /dev/null (or empty) switching
// that name off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvanectl::doctor {

// The folders udev reads rules from, the one that wins a name first.
inline const std::vector<std::string> kRuleFolders = {
    "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
    "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};

// The rule the library package installs.
inline constexpr char kPackagedRuleName[] = "70-rfid-reader.rules";

// udev turns the uaccess tag into access in this file: a rule that tags
// later comes too late.
inline constexpr char kSeatLateRules[] = "73-seat-late.rules";

struct ReaderRule {
    std::string file;            // its full path below the root
    bool tagsUaccess = false;    // TAG+="uaccess"
    bool setsGroupOrMode = false;  // GROUP= or MODE=
    // Named so that it sorts after 73-seat-late.rules.
    bool afterSeatLate() const;
};

struct RuleSearch {
    std::vector<ReaderRule> rules;  // the files in effect with a line for the reader's ids
    std::string maskedBy;  // the file that switches the packaged rule off, if one does
};

// The rules for these ids in effect under root ("" for the system's).
RuleSearch findReaderRules(const std::string& root, uint16_t vendor, uint16_t product);

}  // namespace corvanectl::doctor
