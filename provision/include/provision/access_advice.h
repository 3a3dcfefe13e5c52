// What a user reads about a reader that cannot be opened: the reason, one
// short line per reader, and the advice on the udev rule, once. The core
// says why; the words and the rule's place are this program's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/reader.h"

namespace provision {

// Why a listed reader cannot be opened, in a few words: "permission
// denied", "no such file or directory".
std::string inaccessibleReason(const reader::ReaderInfo& reader);

// "not accessible: permission denied"
std::string notAccessible(const reader::ReaderInfo& reader);

// Where the udev rule is for a program at programPath: the source tree's
// when the program runs from its build tree, else where the package
// installs it beside the program's prefix.
struct UdevRule {
    std::string path;
    bool fromSources = false;
};
UdevRule udevRuleFor(std::string_view programPath);

// The same for a build configured with these places: its build tree, the
// rule in its sources, and the folder the package installs the rule in
// (absolute, or under the program's prefix).
struct RulePlaces {
    std::string buildDir;
    std::string sourceRule;
    std::string rulesDir;
    std::string ruleName;
};
UdevRule udevRuleFor(std::string_view programPath, const RulePlaces& places);

// The advice for readers that cannot be opened: which rule grants access
// and the commands that install and apply it. ruleInstalled: whether the
// installed rule is there (it is not consulted for the sources' rule).
std::string accessAdvice(const UdevRule& rule, bool ruleInstalled);

// The advice for this program, as it is installed or built.
std::string accessAdvice();

// The advice given once after several readers (at least one) that could
// not be opened: which ones, and how to grant access.
std::string accessAdviceOnce(const std::vector<reader::ReaderInfo>& readers);

}  // namespace provision
