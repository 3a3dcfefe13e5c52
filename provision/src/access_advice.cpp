/*
 * Words the reason a reader cannot be opened and the steps that give access to it. The reason
 * comes from the error kept in the reader's listing entry. The advice follows the running
 * program's own path: a program under the build tree is pointed at the rule in the sources, an
 * installed one at the rule under its prefix, and whether that rule file exists decides between
 * installing the package and reloading udev.
 */
#include "provision/access_advice.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#ifndef CORVANECTL_BUILD_DIR
#define CORVANECTL_BUILD_DIR ""
#endif
#ifndef CORVANECTL_SOURCE_RULE
#define CORVANECTL_SOURCE_RULE ""
#endif
#ifndef CORVANECTL_UDEV_RULES_DIR
#define CORVANECTL_UDEV_RULES_DIR "lib/udev/rules.d"
#endif
#ifndef CORVANECTL_UDEV_RULE_NAME
#define CORVANECTL_UDEV_RULE_NAME "70-rfid-reader.rules"
#endif

namespace provision {

namespace {

// The package that installs the rule.
constexpr const char* kRulePackage = "librfid-reader1";
// The reload makes udevd read the rule files again; the trigger replays events for devices already
// attached, which would otherwise keep their old permissions until plugged in again.
constexpr const char* kReloadRules = "sudo udevadm control --reload && sudo udevadm trigger";

std::string programPath()
{
    // With the error_code overload an unreadable link gives an empty path instead of an exception.
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace

std::string inaccessibleReason(const reader::ReaderInfo& reader)
{
    if (!reader.whyNot) return "no access";
    const reader::Error& why = *reader.whyNot;
    if (why.failure == reader::Failure::AccessDenied || !why.systemError)
        return reader::reasonOf(why.failure);
    // The system's own words, in the case of the rest of the line.
    std::string reason = std::strerror(why.systemError);
    // The cast matters because tolower is undefined for a negative char; "Device or resource busy"
    // becomes "device or resource busy".
    if (!reason.empty()) reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

std::string notAccessible(const reader::ReaderInfo& reader)
{
    return "not accessible: " + inaccessibleReason(reader);
}

UdevRule udevRuleFor(std::string_view program, const RulePlaces& places)
{
    // The added "/" keeps a sibling folder from matching: with build directory /src/build,
    // /src/build2/corvanectl does not count as built there.
    if (!places.buildDir.empty() && program.starts_with(places.buildDir + "/")) return {places.sourceRule, true};
    // An installed program is in <prefix>/bin; the rule's folder is absolute
    // or under the same prefix.
    std::filesystem::path folder = places.rulesDir;
    // Two parent_path calls strip the file name and bin: /usr/bin/corvanectl with lib/udev/rules.d
    // gives /usr/lib/udev/rules.d.
    if (folder.is_relative()) folder = std::filesystem::path(program).parent_path().parent_path() / folder;
    return {(folder / places.ruleName).lexically_normal().string(), false};
}

UdevRule udevRuleFor(std::string_view program)
{
    return udevRuleFor(program, {CORVANECTL_BUILD_DIR, CORVANECTL_SOURCE_RULE, CORVANECTL_UDEV_RULES_DIR,
                                 CORVANECTL_UDEV_RULE_NAME});
}

std::string accessAdvice(const UdevRule& rule, bool ruleInstalled)
{
    const std::string opening =
        "A reader that is not accessible needs the udev rule that grants the user at the seat "
        "read and write access to it";
    if (rule.fromSources)
        return opening + ". This corvanectl runs from its build tree; install the rule from the sources:\n"
                         "  sudo cp " + rule.path + " /etc/udev/rules.d/\n  " + kReloadRules + "\n";
    if (!ruleInstalled)
        return opening + ", " + rule.path + ", which the package " + kRulePackage +
               " installs and applies:\n  sudo apt install " + kRulePackage + "\n";
    return opening + ", " + rule.path + ". It is installed; apply it to the readers attached:\n  " +
           kReloadRules + "\nIt grants access to the user logged in at the seat only, not over ssh.\n";
}

std::string accessAdvice()
{
    const UdevRule rule = udevRuleFor(programPath());
    // A rule from the sources is not looked up, since its advice does not depend on the flag.
    return accessAdvice(rule, !rule.fromSources && ::access(rule.path.c_str(), F_OK) == 0);
}

std::string accessAdviceOnce(const std::vector<reader::ReaderInfo>& readers)
{
    std::string nodes;
    for (const reader::ReaderInfo& reader : readers) nodes += (nodes.empty() ? "" : ", ") + reader.node;
    return nodes + " cannot be opened for reading and writing. " + accessAdvice();
}

}  // namespace provision
