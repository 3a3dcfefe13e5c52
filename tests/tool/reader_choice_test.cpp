// Which reader the window configures, on the umockdev bench with two and
// three virtual readers: the reader --reader names or the chooser's pick is
// the one both shipped libraries then open, with their exports unchanged;
// with one reader or none nothing is asked and nothing handed on.
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "bound_libraries.h"
#include "reader/chosen_reader.h"
#include "reader/reader.h"
#include "reader_choice.h"
#include "reader_chooser.h"
#include "umockdev_bench.h"

namespace corvane {
namespace {

// A bench with `count` readers with serials "SN-1" and up, and the
// program's binding of both libraries.
class ReadersOnBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv(reader::kChosenReaderVariable);
        ASSERT_TRUE(bench->usable()) << "run under umockdev-wrapper";
        std::string error;
        libraries = bindReaderLibraries(error);
        ASSERT_TRUE(libraries) << error;
        platform = reader::systemPlatform();
    }
    void TearDown() override
    {
        if (libraries) libraries->devClose();
        ::unsetenv(reader::kChosenReaderVariable);
    }
    void attach(size_t count, const std::vector<std::string>& serials = {})
    {
        for (size_t i = 0; i < count; ++i) {
            readers.push_back(std::make_unique<sim::VirtualReader>());
            const std::string serial = i < serials.size() ? serials[i] : "SN-" + std::to_string(i + 1);
            nodes.push_back(bench->add({.serial = serial, .reader = readers.back().get()}));
        }
    }
    // Which reader received a request for each library: the index of the
    // one whose requests grew, -1 when none did, -2 when several did.
    int readerReached(const std::function<int32_t()>& call)
    {
        std::vector<size_t> before;
        for (const auto& r : readers) before.push_back(r->requests().size());
        EXPECT_EQ(call(), 0);
        int reached = -1;
        for (size_t i = 0; i < readers.size(); ++i)
            if (readers[i]->requests().size() != before[i]) reached = reached == -1 ? int(i) : -2;
        return reached;
    }
    // The reader both libraries reach: the reader library's DevOpen and a
    // setting, and the LF library's own search and setting.
    void expectBothLibrariesReach(int index)
    {
        ::testing::internal::CaptureStdout();  // the reader library's trace
        EXPECT_EQ(libraries->devOpen(), 0);
        EXPECT_EQ(readerReached([&] { return libraries->devSetMode(2); }), index) << "reader library";
        EXPECT_EQ(readerReached([&] { return libraries->lfSetIDFormat(5); }), index) << "LF library";
        ::testing::internal::GetCapturedStdout();
    }
    std::string listedPath(size_t index)
    {
        const auto listed = reader::listReaders(*platform);
        EXPECT_TRUE(listed);
        for (const reader::ReaderInfo& info : *listed)
            if (info.node == "/dev/hidraw" + std::to_string(nodes[index])) return info.path;
        ADD_FAILURE() << "reader " << index << " is not listed";
        return {};
    }

    std::unique_ptr<sim::ReaderBench> bench = std::make_unique<sim::ReaderBench>();
    std::vector<std::unique_ptr<sim::VirtualReader>> readers;
    std::vector<int> nodes;
    std::unique_ptr<ReaderLibraries> libraries;
    reader::PlatformHandle platform;
};

TEST_F(ReadersOnBench, ReaderNamedByEachSelectorFormIsTheOneBothLibrariesOpen)
{
    attach(3);
    const std::string node3 = "/dev/hidraw" + std::to_string(nodes[2]);
    const struct {
        std::string selector;
        int reader;
    } cases[] = {
        {"2", 1},
        {node3, 2},
        {"hidraw" + std::to_string(nodes[0]), 0},
        {listedPath(1), 1},
        {"SN-3", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        const ReaderChoice choice = readerNamed(*platform, c.selector);
        ASSERT_TRUE(choice.refusal.empty()) << choice.refusal;
        ASSERT_TRUE(choice.path);
        // What the window's title then names.
        EXPECT_EQ(choice.named, "reader " + std::to_string(c.reader + 1) + " of 3: /dev/hidraw" +
                                    std::to_string(nodes[size_t(c.reader)]) + ", serial SN-" +
                                    std::to_string(c.reader + 1));
        handToLibraries(choice);
        expectBothLibrariesReach(c.reader);
    }
}

TEST_F(ReadersOnBench, ASelectorThatNamesNoSingleReaderIsRefused)
{
    attach(3, {"SN-1", "TWIN", "TWIN"});
    EXPECT_EQ(readerNamed(*platform, "9").refusal,
              "--reader 9: no attached reader has this position, node, sysfs path or serial number "
              "(3 attached)");
    const ReaderChoice twins = readerNamed(*platform, "TWIN");
    EXPECT_FALSE(twins.path);
    EXPECT_NE(twins.refusal.find("fits 2 readers"), std::string::npos) << twins.refusal;
}

// The chooser lists the readers in corvanectl list's order, each with its
// position, the first chosen; Cancel takes the first, OK the row picked,
// and both libraries then open that reader. From ten readers on, the
// search's order (USB ports as text: 1-1, 1-10, ..., 1-2) is not that one.
TEST_F(ReadersOnBench, TheChooserInListOrderOnTwoThreeAndTwelveReaders)
{
    for (const size_t count : {size_t(2), size_t(3), size_t(12)}) {
        SCOPED_TRACE(count);
        ReadersOnBench::TearDown();
        readers.clear();
        nodes.clear();
        bench.reset();
        bench = std::make_unique<sim::ReaderBench>();
        ASSERT_TRUE(bench->usable());
        attach(count);

        int asked = 0;
        ReaderChoice cancelled = readerAsked(*platform, [&](const std::vector<reader::ReaderInfo>& listed) {
            ++asked;
            ReaderChooser chooser(listed);
            auto* list = chooser.findChild<QTreeWidget*>("readerList");
            EXPECT_EQ(list->topLevelItemCount(), int(count));
            EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 0);
            for (size_t i = 0; i < count; ++i) {
                const QTreeWidgetItem* row = list->topLevelItem(int(i));
                EXPECT_EQ(row->text(0).toStdString(), std::to_string(i + 1));
                EXPECT_EQ(row->text(1).toStdString(), "/dev/hidraw" + std::to_string(nodes[i]));
                EXPECT_EQ(row->text(2).toStdString(), "SN-" + std::to_string(i + 1));
                EXPECT_FALSE(row->text(3).isEmpty());
                EXPECT_EQ(row->text(4), "accessible");
            }
            list->setCurrentItem(list->topLevelItem(int(count) - 1));
            chooser.reject();
            return chooser.picked();
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(cancelled.path, listedPath(0));
        EXPECT_EQ(cancelled.named, "reader 1 of " + std::to_string(count) + ": /dev/hidraw" +
                                       std::to_string(nodes[0]) + ", serial SN-1");

        ReaderChoice picked = readerAsked(*platform, [&](const std::vector<reader::ReaderInfo>& listed) {
            ReaderChooser chooser(listed);
            auto* list = chooser.findChild<QTreeWidget*>("readerList");
            list->setCurrentItem(list->topLevelItem(int(count) - 1));
            chooser.accept();
            return chooser.picked();
        });
        EXPECT_EQ(picked.path, listedPath(count - 1));
        handToLibraries(picked);
        expectBothLibrariesReach(int(count) - 1);
        // The same reader as --reader with its position, as corvanectl takes it.
        EXPECT_EQ(readerNamed(*platform, std::to_string(count)).path, picked.path);
    }
}

TEST_F(ReadersOnBench, WithOneReaderOrNoneNothingIsAskedOrHandedOn)
{
    int asked = 0;
    const ReaderQuestion ask = [&](const std::vector<reader::ReaderInfo>&) {
        ++asked;
        return size_t(0);
    };
    EXPECT_FALSE(readerAsked(*platform, ask).path);
    attach(1);
    const ReaderChoice choice = readerAsked(*platform, ask);
    EXPECT_FALSE(choice.path);
    handToLibraries(choice);
    EXPECT_EQ(std::getenv(reader::kChosenReaderVariable), nullptr);
    EXPECT_EQ(asked, 0);
    // The window's title stays as it is, --reader or not.
    EXPECT_TRUE(readerNamed(*platform, "1").named.empty());
    expectBothLibrariesReach(0);
}

// A reader --reader names that cannot be opened is named on standard error
// at start, rather than answered later by a bare "Connect Fail".
TEST_F(ReadersOnBench, AReaderNamedThatCannotBeOpenedIsSaidAtStart)
{
    attach(2);
    // Its node is gone while sysfs still lists it: opening it fails.
    const std::string node = "/dev/hidraw" + std::to_string(nodes[1]);
    ASSERT_EQ(::unlink((bench->root() + node).c_str()), 0);
    const ReaderChoice choice = readerNamed(*platform, "2");
    EXPECT_TRUE(choice.path);
    EXPECT_EQ(choice.notOpened, "--reader 2: " + node + " cannot be opened (No such file or directory); the "
                                "window's commands would answer \"Connect Fail\"");
    EXPECT_TRUE(readerNamed(*platform, "1").notOpened.empty());
}

// A chosen reader that has gone is not replaced by another: the libraries
// open none.
TEST_F(ReadersOnBench, AChosenReaderThatHasGoneIsNotReplaced)
{
    attach(2);
    handToLibraries(readerNamed(*platform, "2"));
    bench->unplug(nodes[1]);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(libraries->devOpen(), -1);
    uint8_t code = 0;
    EXPECT_NE(libraries->lfGetIDFormat(&code), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(readers[0]->requests().empty());
}

// Readers as the core lists them: numbered, on USB, accessible unless a
// reason is given.
std::vector<reader::ReaderInfo> listedReaders(const std::vector<std::optional<int>>& whyNot)
{
    std::vector<reader::ReaderInfo> listed;
    for (size_t i = 0; i < whyNot.size(); ++i) {
        reader::ReaderInfo info;
        info.position = i + 1;
        info.node = "/dev/hidraw" + std::to_string(i);
        info.path = "/sys/devices/usb1/1-" + std::to_string(i + 1);
        info.usbPath = "1-" + std::to_string(i + 1);
        info.serial = "VR000" + std::to_string(i + 1);
        info.accessible = !whyNot[i];
        if (whyNot[i]) info.whyNot = reader::Error{reader::Failure::AccessDenied, *whyNot[i]};
        listed.push_back(info);
    }
    return listed;
}

// A reader that cannot be opened is greyed and cannot be picked, a note
// under the list names it with the reason and what to do, and the first
// reader that can be opened is chosen (Cancel keeps it); with none that
// can, OK is off and Cancel keeps the first.
TEST(ReaderChooserDialog, AReaderThatCannotBeOpenedIsMarkedExplainedAndNotChosen)
{
    ReaderChooser chooser(listedReaders({EACCES, std::nullopt, ENOENT}));
    auto* list = chooser.findChild<QTreeWidget*>("readerList");
    auto* note = chooser.findChild<QLabel*>("readerNote");
    auto* ok = chooser.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    chooser.show();
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1);
    for (const int row : {0, 2}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(list->topLevelItem(row)->flags() & Qt::ItemIsSelectable);
        EXPECT_FALSE(list->topLevelItem(row)->flags() & Qt::ItemIsEnabled);  // greyed
    }
    EXPECT_TRUE(list->topLevelItem(1)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(ok->isEnabled());
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(),
              "Greyed readers cannot be opened by this user, and the window could not configure them: "
              "reader 1, /dev/hidraw0 (Permission denied); reader 3, /dev/hidraw2 (No such file or "
              "directory). The udev rule 70-rfid-reader.rules of the package librfid-reader1 grants "
              "access to the user at the seat; corvanectl doctor tells what is missing.");
    chooser.reject();
    EXPECT_EQ(chooser.picked(), size_t(1));

    ReaderChooser noneOpens(listedReaders({EACCES, EACCES}));
    noneOpens.show();
    EXPECT_FALSE(noneOpens.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    noneOpens.reject();
    EXPECT_EQ(noneOpens.picked(), size_t(0));

    // All accessible: no note.
    ReaderChooser allOpen(listedReaders({std::nullopt, std::nullopt}));
    allOpen.show();
    EXPECT_FALSE(allOpen.findChild<QLabel*>("readerNote")->isVisible());
}

// Every column shows its whole text ("not accessible: Permission denied"
// was cut to "Permission de..."), with sixteen readers as with two, and a
// serial as long as a reader may report.
TEST(ReaderChooserDialog, EveryColumnIsReadableWhole)
{
    for (const size_t count : {size_t(2), size_t(16)}) {
        SCOPED_TRACE(count);
        std::vector<std::optional<int>> whyNot(count);
        whyNot[0] = EACCES;
        std::vector<reader::ReaderInfo> listed = listedReaders(whyNot);
        listed[1].serial = "A-SERIAL-NUMBER-AS-LONG-AS-A-READER-MAY-REPORT-0123456789";
        ReaderChooser chooser(listed);
        chooser.show();
        QApplication::processEvents();
        auto* list = chooser.findChild<QTreeWidget*>("readerList");
        EXPECT_EQ(list->topLevelItem(0)->text(4), "not accessible: Permission denied");
        EXPECT_LE(list->header()->length(), list->viewport()->width());
        for (int column = 0; column < list->columnCount(); ++column) {
            SCOPED_TRACE(column);
            EXPECT_GE(list->columnWidth(column), list->header()->sectionSizeHint(column));
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                EXPECT_GT(list->columnWidth(column),
                          list->fontMetrics().horizontalAdvance(list->topLevelItem(row)->text(column)));
        }
    }
}

TEST(ReaderRow, AReaderThatCannotBeOpenedSaysWhy)
{
    reader::ReaderInfo info;
    info.node = "/dev/hidraw4";
    info.usbPath = "1-2.4";
    info.whyNot = reader::Error{reader::Failure::AccessDenied, EACCES};
    const ReaderRow row = readerRow(info);
    EXPECT_EQ(row.node, "/dev/hidraw4");
    EXPECT_EQ(row.serial, "(none)");
    EXPECT_EQ(row.usbPort, "1-2.4");
    EXPECT_EQ(row.access, "not accessible: Permission denied");
}

}  // namespace
}  // namespace corvane
