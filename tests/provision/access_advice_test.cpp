// The advice for a reader that cannot be opened names the udev rule where
// it is for the program that runs: installed beside the program, or in the
// sources for a program run from its build tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "provision/access_advice.h"

namespace provision {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Where the installed rule is for a program installed under PREFIX/bin: the
// folder this build was configured with, absolute, or under the prefix.
std::string installedRuleUnder(const std::string& prefix)
{
    const std::filesystem::path configured = CONFIGURED_UDEV_RULES_DIR;
    const std::filesystem::path folder = configured.is_absolute() ? configured : prefix / configured;
    return (folder / "70-rfid-reader.rules").string();
}

TEST(AccessAdvice, NamesTheRuleWhereTheProgramFindsIt)
{
    // The installed package's program: the rule in the folder the build
    // installs it into (udev's, wherever its pkg-config file points).
    const UdevRule installed = udevRuleFor("/usr/bin/corvanectl");
    EXPECT_EQ(installed.path, installedRuleUnder("/usr"));
    EXPECT_FALSE(installed.fromSources);
    const UdevRule local = udevRuleFor("/usr/local/bin/corvanectl");
    EXPECT_EQ(local.path, installedRuleUnder("/usr/local"));
    EXPECT_FALSE(local.fromSources);

    // This test runs from the build tree, as a program built there does.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const UdevRule sources = udevRuleFor(self);
    EXPECT_TRUE(sources.fromSources);
    EXPECT_TRUE(std::filesystem::exists(sources.path)) << sources.path;
    EXPECT_EQ(std::filesystem::path(sources.path).filename(), "70-rfid-reader.rules");
}

// Where the rule is for a program at a path, for a build configured with
// the rule's folder under the prefix (cmake --install) or at udev's own
// absolute folder (a package), whatever this machine's build was given.
TEST(AccessAdvice, TheInstalledProgramsRuleIsUnderItsPrefixOrInUdevsFolder)
{
    const RulePlaces underPrefix{"/home/me/src/build", "/home/me/src/packaging/70-rfid-reader.rules",
                                 "lib/udev/rules.d", "70-rfid-reader.rules"};
    RulePlaces udevs = underPrefix;
    udevs.rulesDir = "/lib/udev/rules.d";
    const struct {
        const char* program;
        const RulePlaces& places;
        std::string rule;
        bool fromSources;
    } cases[] = {
        {"/usr/bin/corvanectl", underPrefix, "/usr/lib/udev/rules.d/70-rfid-reader.rules", false},
        {"/usr/local/bin/corvanectl", underPrefix, "/usr/local/lib/udev/rules.d/70-rfid-reader.rules", false},
        {"/opt/rfid/bin/corvanectl", underPrefix, "/opt/rfid/lib/udev/rules.d/70-rfid-reader.rules", false},
        {"/usr/bin/corvanectl", udevs, "/lib/udev/rules.d/70-rfid-reader.rules", false},
        {"/usr/local/bin/corvanectl", udevs, "/lib/udev/rules.d/70-rfid-reader.rules", false},
        {"/home/me/src/build/cli/corvanectl", underPrefix, "/home/me/src/packaging/70-rfid-reader.rules", true},
        {"/home/me/src/build/cli/corvanectl", udevs, "/home/me/src/packaging/70-rfid-reader.rules", true},
        // Another build tree beside this one is not this one's.
        {"/home/me/src/build-asan/bin/corvanectl", underPrefix,
         "/home/me/src/build-asan/lib/udev/rules.d/70-rfid-reader.rules", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " with " + c.places.rulesDir);
        const UdevRule rule = udevRuleFor(c.program, c.places);
        EXPECT_EQ(rule.path, c.rule);
        EXPECT_EQ(rule.fromSources, c.fromSources);
    }
}

TEST(AccessAdvice, SaysWhatToDoForWhereTheRuleIs)
{
    const std::string installedRule = "/usr/lib/udev/rules.d/70-rfid-reader.rules";
    const struct {
        const char* name;
        UdevRule rule;
        bool ruleInstalled;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    } cases[] = {
        {"from the sources", {"/src/packaging/70-rfid-reader.rules", true}, false,
         {"sudo cp /src/packaging/70-rfid-reader.rules /etc/udev/rules.d/\n", "sudo udevadm control --reload"},
         {"apt"}},
        {"package not installed", {installedRule, false}, false,
         {installedRule, "sudo apt install librfid-reader1\n"},
         {"sudo cp", "packaging/"}},
        {"rule installed", {installedRule, false}, true,
         {installedRule, "sudo udevadm control --reload && sudo udevadm trigger\n", "at the seat"},
         {"sudo cp", "apt", "packaging/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string advice = accessAdvice(c.rule, c.ruleInstalled);
        for (const std::string& text : c.says) EXPECT_THAT(advice, HasSubstr(text));
        for (const std::string& text : c.saysNot) EXPECT_THAT(advice, Not(HasSubstr(text)));
    }
}

}  // namespace
}  // namespace provision
