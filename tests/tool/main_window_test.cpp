// The window over recording libraries: starting state, the tick views,
// every command's calls and log lines, the message boxes and the wait.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "main_window.h"
#include "window_fakes.h"
#include "window_layout.h"

namespace corvane {
namespace {

const QString kStamp = "2021-11-08 14:03:27.415->";

class WindowTest : public ::testing::Test {
protected:
    template <typename T = QWidget>
    T* find(const char* name)
    {
        T* widget = window.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A click lands on the check box's indicator, as a user's would.
    void clickBox(const char* name)
    {
        auto* box = find<QCheckBox>(name);
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
    }
    void press(const char* name) { find<QPushButton>(name)->click(); }
    QStringList logLines() { return find<QPlainTextEdit>("mmo1")->toPlainText().split('\n', Qt::SkipEmptyParts); }
    QStringList listRows()
    {
        QStringList rows;
        auto* list = find<QListWidget>("ListBox1");
        for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
        return rows;
    }
    QString status() { return window.findChild<QLabel*>("stat1_panel")->text(); }

    RecordingLibraries libraries;
    AnsweredMessageBoxes boxes;
    VirtualClock clock;
    MainWindow window{libraries, boxes, clock};
};

TEST_F(WindowTest, StartsWithEveryComponentInItsPlace)
{
    window.show();
    EXPECT_EQ(window.windowTitle(), "RFID Reader Config_ Produced By  Harlowden           Bate3.0.0.5");
    EXPECT_EQ(window.geometry(), QRect(500, 245, 880, 427));
    for (const Component& c : windowComponents()) {
        QWidget* widget = find(c.name);
        ASSERT_NE(widget, nullptr);
        const QString parent = c.parent ? c.parent : "Form2";
        if (c.kind != ComponentKind::Memo) {
            EXPECT_EQ(widget->parentWidget()->objectName(), parent) << c.name;
            if (c.kind != ComponentKind::StatusBar) {
                EXPECT_EQ(widget->geometry(), QRect(c.left, c.top, c.width, c.height)) << c.name;
            }
        }
        EXPECT_EQ(widget->isVisible(), c.shown) << c.name;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), c.caption) << c.name;
        }
        if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_EQ(group->title(), c.caption);
        }
    }
    EXPECT_EQ(windowComponents().size(), 49u);
    EXPECT_TRUE(find<QRadioButton>("rb13")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("chk1")->isChecked());
    EXPECT_TRUE(listRows().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(status(), "");
    EXPECT_EQ(find("grp4")->geometry(), QRect(594, 0, 286, 412));
}

TEST_F(WindowTest, GroupsWidenAndInfoKeepsToTheRightEdge)
{
    window.show();
    window.resize(980, 527);
    EXPECT_EQ(find("grp1")->width(), 554);
    EXPECT_EQ(find("grp4")->geometry(), QRect(694, 0, 286, 512));
    EXPECT_EQ(find("stat1")->geometry(), QRect(0, 512, 980, 15));
    EXPECT_EQ(find("ListBox1")->geometry(), QRect(466, 6, 124, 242));
}

TEST_F(WindowTest, CheckBoxesAreViewsOfTheSelection)
{
    window.show();
    clickBox("chb_MFD");
    clickBox("chb_A");
    clickBox("chb_MFL");
    EXPECT_EQ(listRows(), (QStringList{"MFD", "A", "MFL"}));
    clickBox("cb_14H_Forward");
    EXPECT_FALSE(find<QCheckBox>("cb_14H_Forward")->isChecked());
    EXPECT_EQ(status(), "Error:4UID And 7Uid Cannot be selected at the same time!");
    clickBox("chb_A");
    EXPECT_EQ(status(), "");
    EXPECT_EQ(listRows(), (QStringList{"MFD", "MFL"}));

    auto* list = find<QListWidget>("ListBox1");
    list->setCurrentRow(0);
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_FALSE(find<QCheckBox>("chb_MFD")->isChecked());
    EXPECT_EQ(listRows(), QStringList{"MFL"});

    libraries.statuses["DevOpen"] = -1;
    press("btn_AutoDownLoad");  // a message box, nothing logged
    find<QPlainTextEdit>("mmo1")->appendPlainText("some line");
    press("Button2");
    EXPECT_TRUE(listRows().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(find<QCheckBox>("chb_MFL")->isChecked());
}

TEST_F(WindowTest, SetIDAndIC4UIDSendsICThenIDWithOneStamp)
{
    for (const char* box : {"chb_A", "chb_MFD", "chb_V", "chb_MFL"}) clickBox(box);
    press("btn_AutoDownLoad");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetICFormat(01 07)", "DevSetIDFormat(01 03)"}));
    EXPECT_EQ(logLines(), (QStringList{kStamp + " HF DownLoad Success!", kStamp + " LF DownLoad Success!"}));
}

TEST_F(WindowTest, SetIDAndIC4UIDFailures)
{
    clickBox("chb_A");
    clickBox("chb_MFD");
    libraries.statuses["DevSetICFormat"] = -1;
    libraries.statuses["DevSetIDFormat"] = 0x1FFFF;  // low 16 bits signed: -1
    press("btn_AutoDownLoad");
    EXPECT_EQ(logLines(), (QStringList{kStamp + "HF DownLoad Fail!", kStamp + "LF DownLoad Fail!"}));

    libraries.calls.clear();
    libraries.statuses["DevOpen"] = -1;
    press("btn_AutoDownLoad");
    EXPECT_EQ(libraries.calls, QStringList{"DevOpen()"});
    EXPECT_EQ(boxes.shown, QStringList{"message: Connect Fail"});
}

// Once the reader is open a failure raised by a call is discarded: the
// rest is skipped and nothing is written or shown.
TEST_F(WindowTest, SetIDAndIC4UIDDiscardsAFailureRaisedByTheLibrary)
{
    clickBox("chb_A");
    clickBox("chb_MFD");
    libraries.throwIn = "DevSetICFormat";
    press("btn_AutoDownLoad");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetICFormat(01)"}));
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(WindowTest, SetIDAndIC4UIDWith7UIDNamesOnlyOpensAndLogsNothing)
{
    clickBox("cb_14H_Forward");
    press("btn_AutoDownLoad");
    EXPECT_EQ(libraries.calls, QStringList{"DevOpen()"});
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(WindowTest, SetIC7UID)
{
    press("Button1");
    EXPECT_EQ(logLines(), QStringList{"Error:Choose at least one format!"});
    EXPECT_TRUE(libraries.calls.isEmpty());

    press("Button2");
    clickBox("cb_14H_Forward");
    clickBox("cb_14H17D_Reverse");
    press("Button1");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetICFormat2(01 04)"}));
    EXPECT_EQ(logLines().last(), kStamp + "DownLoad Success!");

    libraries.throwIn = "DevSetICFormat2";
    press("Button1");
    EXPECT_EQ(boxes.shown, QStringList{"error: failure inside DevSetICFormat2."});
}

TEST_F(WindowTest, SetIC7UIDWithAnotherGroupsNameStopsWithTheErrorReport)
{
    clickBox("chb_A");
    clickBox("cb_14H_Forward");
    press("Button1");
    EXPECT_EQ(boxes.shown, QStringList{"error: '' is not a valid integer value."});
    EXPECT_TRUE(libraries.calls.isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(WindowTest, SetIC7UIDAfterClearSendsAnEmptyList)
{
    clickBox("cb_14H_Forward");
    press("Button2");
    libraries.statuses["DevSetICFormat2"] = -2;
    press("Button1");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetICFormat2()"}));
    EXPECT_EQ(logLines(), QStringList{kStamp + "DownLoad Fail!"});
}

TEST_F(WindowTest, SetModeWaitsASecondAndLogsAfterTheWait)
{
    window.show();
    find<QRadioButton>("rb1")->click();
    libraries.statuses["DevOpen"] = -1;  // not looked at
    // A button pressed during the wait runs inside it.
    QTimer::singleShot(0, [&] { press("btn1"); });
    press("btn7");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetMode(2)", "DevOpen()"}));
    EXPECT_EQ(boxes.shown, QStringList{"message: Connect Fail"});
    EXPECT_EQ(logLines(), QStringList{kStamp + "HF Mode Selected"});
    EXPECT_EQ(clock.sleeps, 1000);

    libraries.statuses["DevSetMode"] = -1;
    find<QRadioButton>("rb14")->click();
    press("btn7");
    EXPECT_EQ(logLines().last(), kStamp + "LF Mode Set Fail!");
}

TEST_F(WindowTest, SetModeLineComesAfterLinesWrittenDuringTheWait)
{
    window.show();
    QTimer::singleShot(0, [&] { press("btn1"); });
    press("btn7");
    EXPECT_EQ(logLines(), (QStringList{kStamp + "Add prefix Success!", kStamp + "Double Frequency Mode Selected"}));
}

TEST_F(WindowTest, WaitEndsWhenTheTickCounterWrapsNegative)
{
    clock.ticks = INT32_MAX - 5;
    window.waitProcessingMessages(1000);
    EXPECT_EQ(clock.sleeps, 6);

    clock.ticks = 0;
    clock.sleeps = 0;
    window.waitProcessingMessages(0);  // the body runs once
    EXPECT_EQ(clock.sleeps, 1);
}

TEST_F(WindowTest, SetPrefix)
{
    press("btn1");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetEnter(1)"}));
    EXPECT_EQ(logLines(), QStringList{kStamp + "Add prefix Success!"});

    find<QCheckBox>("chk1")->setChecked(false);
    press("btn1");
    EXPECT_EQ(libraries.calls.last(), "DevSetEnter(0)");
    EXPECT_EQ(logLines().last(), kStamp + "Remove prefix Success!");

    libraries.statuses["DevSetEnter"] = -1;
    press("btn1");
    EXPECT_EQ(logLines().size(), 2);

    libraries.statuses["DevOpen"] = -1;
    press("btn1");
    EXPECT_EQ(boxes.shown, QStringList{"message: Connect Fail"});
    EXPECT_EQ(logLines().size(), 2);
}

TEST_F(WindowTest, HiddenDownLoadButtons)
{
    press("Button3");
    EXPECT_EQ(logLines(), QStringList{"Error:Choose at least one format!"});

    clickBox("chb_A");
    clickBox("chb_MFD");
    press("Button3");
    EXPECT_EQ(boxes.shown, QStringList{"error: '' is not a valid integer value."});
    EXPECT_TRUE(libraries.calls.isEmpty());

    press("Button2");
    clickBox("chb_A");
    clickBox("chb_V");
    press("Button3");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetIDFormat(01 03)"}));
    EXPECT_EQ(logLines(), QStringList{"LF DownLoad Success!"});

    press("Button2");
    clickBox("chb_MFD");
    clickBox("chb_MFR9");
    libraries.statuses["DevSetICFormat"] = -1;
    press("Button4");
    EXPECT_EQ(libraries.calls.last(), "DevSetICFormat(01 02)");
    EXPECT_EQ(logLines(), QStringList{"HF DownLoad Fail!"});
}

TEST_F(WindowTest, HiddenReadAndQueryButtons)
{
    press("Button5");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevGetIDFormat()"}));
    EXPECT_EQ(logLines(), QStringList{"DownLoad Success!"});

    libraries.lfCode = 4;
    press("Button6");
    EXPECT_EQ(libraries.calls.last(), "LF.DevGetIDFormat()");
    libraries.lfCode = 9;
    press("Button6");
    EXPECT_EQ(boxes.shown, (QStringList{"message: Setting LF Format AX ",
                                        "message: Setting LF Format 9 (no name)"}));

    libraries.calls.clear();
    libraries.statuses["DevGetVersion"] = -1;
    press("btn2");
    EXPECT_EQ(libraries.calls, QStringList{"DevGetVersion()"});  // no DevOpen
    EXPECT_EQ(find<QLineEdit>("Ed_1")->text(), "");
    libraries.statuses["DevGetVersion"] = 0;
    press("btn2");
    EXPECT_EQ(find<QLineEdit>("Ed_1")->text(), "VR-1.0.0");
}

TEST_F(WindowTest, HiddenSetIDSendsTheFirstIDCodeToTheLFLibrary)
{
    clickBox("chb_MFD");
    clickBox("chb_B13");
    clickBox("chb_A");
    press("Button7");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "LF.DevSetIDFormat(5)"}));
    EXPECT_EQ(logLines(), QStringList{" LF DownLoad Success!"});

    libraries.throwIn = "LF.DevSetIDFormat";
    press("Button7");
    EXPECT_EQ(logLines().size(), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(WindowTest, PrefixToggleAlternates)
{
    press("btn_Prefix");
    press("btn_Prefix");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetEnter(0)", "DevOpen()", "DevSetEnter(1)"}));
    EXPECT_EQ(logLines(), (QStringList{"Remove prefix Success!", "Add prefix Success!"}));
    EXPECT_EQ(find<QPushButton>("btn_Prefix")->text(), "No Prefix");

    libraries.statuses["DevOpen"] = -1;
    press("btn_Prefix");
    EXPECT_EQ(find<QPushButton>("btn_Prefix")->text(), "With Prefix");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(WindowTest, ClosingCallsDevCloseOnce)
{
    window.show();
    window.close();
    EXPECT_EQ(libraries.closes, 1);
    EXPECT_EQ(libraries.calls, QStringList{"DevClose"});
}

TEST_F(WindowTest, StampKeepsLeadingZeros)
{
    clock.fixedNow = QDateTime(QDate(2021, 1, 2), QTime(9, 5, 7, 4));
    press("btn1");
    EXPECT_EQ(logLines(), QStringList{"2021-01-02 09:05:07.004->Add prefix Success!"});
}

}  // namespace
}  // namespace corvane
