// The system's keyboard layout read from /etc/default/keyboard and
// /etc/vconsole.conf as the shell reads an assignment: the fault was a value
// in single quotes kept with its quotes, and a bare value before a comment
// kept with the blanks before it, so XKB knew no such layout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "provision/card_text.h"

namespace provision {
namespace {

TEST(SystemLayout, ReadsAnAssignmentAsTheShellDoes)
{
    const struct {
        const char* file;
        const char* layout;
        const char* variant;
    } rows[] = {
        {"XKBLAYOUT='fr'\nXKBVARIANT='azerty'\n", "fr", "azerty"},
        {"XKBLAYOUT=us,de  # two layouts\nXKBVARIANT=\n", "us,de", ""},
        {"  XKBLAYOUT=\"de\"\t# set by hand\r\nXKBVARIANT=\"nodeadkeys\"\r\n", "de", "nodeadkeys"},
        {"XKBLAYOUT=d\"e\"'s'\\,x\nXKBVARIANT=\"a\\\"b\"\n", "des,x", "a\"b"},
        // The last assignment counts; a line the shell would not take as one
        // (a quote left open, a second word) assigns nothing.
        {"XKBLAYOUT=fr\nXKBLAYOUT=\"de\nXKBLAYOUT=it gb\n", "fr", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("system-layout-" + std::to_string(::getpid()));
        for (const char* path : {"etc/default/keyboard", "etc/vconsole.conf"}) {
            std::filesystem::remove_all(root);
            std::filesystem::create_directories((root / path).parent_path());
            std::ofstream(root / path) << row.file;
            const auto layout = systemLayout(root.string());
            std::filesystem::remove_all(root);
            ASSERT_TRUE(layout) << path;
            EXPECT_EQ(layout->layout, row.layout) << path;
            EXPECT_EQ(layout->variant, row.variant) << path;
        }
    }
}

// A line of 300 000 bytes: read by regular expressions, it overflowed the
// stack.
TEST(SystemLayout, ReadsALongLineWhole)
{
    const std::string layout(300000, 'd');
    const struct {
        const char* path;
        std::string file;
    } rows[] = {
        {"etc/default/keyboard", "XKBLAYOUT=\"" + layout + "\"\n"},
        {"etc/X11/xorg.conf.d/00-keyboard.conf", "Section \"InputClass\"\n  Option \"XkbLayout\" \"" + layout + "\"\n"},
    };
    for (const auto& row : rows) {
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("system-layout-long-" + std::to_string(::getpid()));
        std::filesystem::create_directories((root / row.path).parent_path());
        std::ofstream(root / row.path) << row.file;
        const auto found = systemLayout(root.string());
        std::filesystem::remove_all(root);
        ASSERT_TRUE(found) << row.path;
        EXPECT_EQ(found->layout, layout) << row.path;
    }
}

}  // namespace
}  // namespace provision
