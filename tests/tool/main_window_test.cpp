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

namespace corvane {
namespace {

// The clock starts here; every library call takes 200 ms of it.
const QString kStamp = "2021-11-08 14:03:27.415->";

// The window over its fakes, with what a test does to it and reads from it.
class WindowWithFakes {
public:
    // The clock is attached after the members are built, so time moves only with the calls a test
    // causes.
    WindowWithFakes() { libraries.clock = &clock; }

    template <typename T = QWidget>
    T* find(const char* name)
    {
        T* widget = window.findChild<T*>(name);
        // EXPECT records a missing widget and goes on, so null can come back. A caller that
        // dereferences the result ends the test program there, with the name already reported.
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
    // click() works on a hidden button too, as long as it is enabled, which is how the tests reach
    // the commands whose buttons are not shown.
    void press(const char* name) { find<QPushButton>(name)->click(); }
    // Skipping empty parts makes an empty log an empty list; a plain split would give one empty
    // string.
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
    // Declared last because it takes references to the three fakes: they are built before it and
    // destroyed after it.
    MainWindow window{libraries, boxes, clock};
};

// Each test gets a window and fakes of its own, and the protected base lets it use window,
// libraries, boxes and clock by name.
class WindowTest : public ::testing::Test, protected WindowWithFakes {};

// Every control as the window must show it, written out here rather than
// taken from the table the window is built from.
struct Control {
    const char* name;
    // Compared with the meta-object's class name exactly, so a subclass with its own Q_OBJECT
    // would not match.
    const char* kind;    // the widget's class
    const char* parent;  // "Form2": the window
    // An empty {} is an invalid QRect, and the geometry check is skipped for it.
    QRect geometry;      // left, top, width, height in the parent
    const char* caption;
    // What isVisible() gives once the window is shown.
    bool shown;
};

// The order of rows is free, since the names are sorted before they are compared. The rectangles
// fit a window of 880 by 427: grp4 ends at 594 + 286 = 880 and the status bar at 412 + 15 = 427.
const Control kControls[] = {
    {"grp1", "QGroupBox", "Form2", {8, -2, 454, 80}, "ID Format", true},
    {"chb_A", "QCheckBox", "grp1", {11, 24, 52, 15}, "A", true},
    {"chb_R", "QCheckBox", "grp1", {82, 24, 52, 15}, "R", true},
    {"chb_S", "QCheckBox", "grp1", {154, 24, 52, 15}, "S", true},
    {"chb_Ax", "QCheckBox", "grp1", {154, 49, 52, 15}, "Ax", true},
    {"chb_B13", "QCheckBox", "grp1", {222, 24, 68, 15}, "B13", true},
    {"chb_B8", "QCheckBox", "grp1", {11, 49, 52, 15}, "B8", true},
    {"chb_V", "QCheckBox", "grp1", {82, 49, 52, 15}, "V", true},
    {"chb_10H", "QCheckBox", "grp1", {222, 49, 63, 15}, "10H", true},
    {"chb_R10", "QCheckBox", "grp1", {277, 49, 67, 15}, "R(10)", false},
    {"Button3", "QPushButton", "grp1", {349, 24, 76, 46}, "DownLoad", false},
    {"grp2", "QGroupBox", "Form2", {6, 83, 456, 80}, "IC Format(4UID)", true},
    {"chb_MFD", "QCheckBox", "grp2", {13, 19, 45, 15}, "MFD", true},
    {"chb_MFR9", "QCheckBox", "grp2", {70, 19, 45, 15}, "MFR", true},
    {"chb_MFV", "QCheckBox", "grp2", {181, 19, 45, 15}, "MFV", true},
    {"chb_MFD9", "QCheckBox", "grp2", {230, 19, 52, 15}, "MFD9", true},
    {"chb_8H_Forward", "QCheckBox", "grp2", {13, 44, 85, 21}, "8H_Forward", true},
    {"chb_8H_Reverse", "QCheckBox", "grp2", {102, 44, 85, 21}, "8H_Reverse", true},
    {"Button4", "QPushButton", "grp2", {350, 19, 76, 47}, "DownLoad", false},
    {"Button5", "QPushButton", "grp2", {286, 50, 60, 20}, "Button5", false},
    {"chb_MFL", "QCheckBox", "grp2", {125, 19, 45, 15}, "MFL", true},
    {"grp3", "QGroupBox", "Form2", {6, 168, 456, 80}, "IC Format(7UID)", true},
    {"cb_14H_Forward", "QCheckBox", "grp3", {20, 26, 90, 15}, "14H_Forward", true},
    {"cb_14H17D_Forward", "QCheckBox", "grp3", {114, 25, 104, 15}, "14H17D_Forward", true},
    {"cb_14H_Reverse", "QCheckBox", "grp3", {20, 50, 78, 15}, "14H_Reverse", true},
    {"cb_14H17D_Reverse", "QCheckBox", "grp3", {114, 50, 109, 15}, "14H17D_Reverse", true},
    {"grp4", "QGroupBox", "Form2", {594, 0, 286, 412}, "Info", true},
    {"mmo1", "QPlainTextEdit", "grp4", {}, "", true},  // fills the group
    {"grp5", "QGroupBox", "Form2", {6, 253, 282, 151}, "Frequency Select (Only use for LF/HF readers)", true},
    {"Label1", "QLabel", "grp5", {12, 104, 183, 12}, "Tips:LF Reader Please Choose This Mode", false},
    {"Label2", "QLabel", "grp5", {13, 22, 3, 12}, "", true},
    {"rb13", "QRadioButton", "grp5", {12, 70, 137, 15}, "Double Frequency Mode", true},
    {"rb14", "QRadioButton", "grp5", {12, 22, 150, 15}, "Single LF Frequency Mode", true},
    {"rb1", "QRadioButton", "grp5", {12, 46, 150, 15}, "Single HF Frequency Mode", true},
    {"btn7", "QPushButton", "grp5", {181, 51, 60, 31}, "Set Mode", true},
    {"rb_lf", "QRadioButton", "grp5", {13, 122, 244, 13}, "Single LF Reader Not Double Frequency Reader", false},
    {"grp6", "QGroupBox", "Form2", {290, 252, 172, 152}, "Other", true},
    {"chk1", "QCheckBox", "grp6", {13, 19, 71, 14}, "Add Prefix", true},
    {"btn1", "QPushButton", "grp6", {12, 38, 60, 20}, "Set Prefix", true},
    {"Ed_1", "QLineEdit", "grp6", {13, 58, 77, 20}, "", false},
    {"btn2", "QPushButton", "grp6", {12, 82, 60, 20}, "GetVersion", false},
    {"stat1", "QStatusBar", "Form2", {0, 412, 880, 15}, "", true},  // along the bottom edge
    {"ListBox1", "QListWidget", "Form2", {466, 6, 124, 242}, "", true},
    {"btn_Prefix", "QPushButton", "Form2", {646, 198, 124, 34}, "No Prefix", false},
    {"Button2", "QPushButton", "Form2", {466, 252, 124, 35}, "Clear", true},
    {"btn_AutoDownLoad", "QPushButton", "Form2", {466, 373, 124, 35}, "Set ID/IC(4UID)", true},
    {"Button6", "QPushButton", "Form2", {646, 158, 124, 35}, "formate", false},
    {"Button7", "QPushButton", "Form2", {646, 236, 124, 35}, "Set ID", false},
    {"Button1", "QPushButton", "Form2", {466, 313, 124, 35}, "Set IC(7UID)", true},
};

// The text a control shows: its caption, or what it holds.
QString shownText(QWidget* widget)
{
    // QAbstractButton covers the check boxes, radio buttons and push buttons in one case.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
    // A list has no caption, so any row gives "rows", which differs from the empty caption in the
    // table: the list has to start empty.
    if (auto* list = qobject_cast<QListWidget*>(widget)) return list->count() ? "rows" : "";
    if (auto* bar = qobject_cast<QStatusBar*>(widget)) return bar->findChild<QLabel*>()->text();
    // No caption in the table is "?", so a control of a kind not handled above fails the
    // comparison.
    return "?";
}

TEST_F(WindowTest, StartsWithEveryComponentInItsPlace)
{
    // isVisible() is false for every child until the window itself is shown, so the check of the
    // shown column needs this first.
    window.show();
    EXPECT_EQ(window.windowTitle(), "RFID Reader Config_ Produced By  Harlowden           Bate3.0.0.5");
    EXPECT_EQ(window.geometry(), QRect(500, 245, 880, 427));
    QStringList expectedNames;
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        expectedNames << c.name;
        QWidget* widget = find(c.name);
        // ASSERT, not EXPECT, because the lines below dereference the widget.
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), c.kind);
        EXPECT_EQ(widget->parentWidget()->objectName(), c.parent);
        if (c.geometry.isValid()) {
            EXPECT_EQ(widget->geometry(), c.geometry);
        }
        EXPECT_EQ(shownText(widget), c.caption);
        EXPECT_EQ(widget->isVisible(), c.shown);
    }
    // The log fills its group inside the group's frame and title.
    const QRect inside = find("grp4")->contentsRect();
    const QRect log = find("mmo1")->geometry();
    // Both rectangles are in grp4's coordinates, so they compare directly. The log may lose up to
    // 4 pixels in each direction to margins.
    EXPECT_TRUE(inside.contains(log));
    EXPECT_GE(log.width(), inside.width() - 4);
    EXPECT_GE(log.height(), inside.height() - 4);

    // No control beyond the table (Qt's own inner parts aside).
    QStringList names;
    // The search goes through all levels, so controls inside the groups are found as well. Parts
    // without a name, Qt's own qt_ parts and the status bar's label are left out.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (!name.isEmpty() && !name.startsWith("qt_") && name != "stat1_panel") names << name;
    }
    names.sort();
    expectedNames.sort();
    // Sorted lists rather than sets, so a name used twice fails too.
    EXPECT_EQ(names, expectedNames);

    // Other tests build on these two defaults: Set Mode with no radio button clicked sends 3, and
    // Set Prefix with the box untouched sends 1.
    EXPECT_TRUE(find<QRadioButton>("rb13")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("chk1")->isChecked());
}

TEST_F(WindowTest, GroupsWidenAndInfoKeepsToTheRightEdge)
{
    window.show();
    // 100 pixels wider and 100 taller than the start. grp1 grows from 454 to 554, grp4 moves from
    // 594 to 694 and keeps its width while its height goes from 412 to 512, and the status bar
    // moves down to 512. The list does not move.
    window.resize(980, 527);
    EXPECT_EQ(find("grp1")->width(), 554);
    EXPECT_EQ(find("grp4")->geometry(), QRect(694, 0, 286, 512));
    EXPECT_EQ(find("stat1")->geometry(), QRect(0, 512, 980, 15));
    EXPECT_EQ(find("ListBox1")->geometry(), QRect(466, 6, 124, 242));
}

// With several readers the title's end names the one configured; with one
// reader or none (nothing named) it stays the window's own.
TEST_F(WindowTest, TheTitleNamesTheReaderConfiguredOnlyAmongSeveral)
{
    const QString caption = "RFID Reader Config_ Produced By  Harlowden           Bate3.0.0.5";
    window.nameConfiguredReader("");
    EXPECT_EQ(window.windowTitle(), caption);
    window.nameConfiguredReader("reader 2 of 3: /dev/hidraw1, serial VR0002");
    EXPECT_EQ(window.windowTitle(), caption + QString::fromUtf8(" \u2014 reader 2 of 3: /dev/hidraw1, serial VR0002"));
}

TEST_F(WindowTest, CheckBoxesAreViewsOfTheSelection)
{
    window.show();
    clickBox("chb_MFD");
    clickBox("chb_A");
    clickBox("chb_MFL");
    // The rows follow the order of the clicks, not the places of the boxes on the form.
    EXPECT_EQ(listRows(), (QStringList{"MFD", "A", "MFL"}));
    // MFD and MFL are 4UID formats, so this 7UID one is refused: its box goes back to unticked, no
    // row is added, and the message stays until the next accepted click clears it.
    clickBox("cb_14H_Forward");
    EXPECT_FALSE(find<QCheckBox>("cb_14H_Forward")->isChecked());
    EXPECT_EQ(status(), "Error:4UID And 7Uid Cannot be selected at the same time!");
    clickBox("chb_A");
    EXPECT_EQ(status(), "");
    EXPECT_EQ(listRows(), (QStringList{"MFD", "MFL"}));

    auto* list = find<QListWidget>("ListBox1");
    list->setCurrentRow(0);
    // The signal is emitted by hand in place of a real double click. It has to take the name out
    // of the selection, so that both the row and the tick go.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_FALSE(find<QCheckBox>("chb_MFD")->isChecked());
    EXPECT_EQ(listRows(), QStringList{"MFL"});

    // A line of the test's own, to show that Clear empties the log as well as the list and the
    // ticks.
    find<QPlainTextEdit>("mmo1")->appendPlainText("some line");
    press("Button2");
    EXPECT_TRUE(listRows().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(find<QCheckBox>("chb_MFL")->isChecked());
}

// The stamp is taken once, before DevOpen: the clock has moved on by 600 ms
// when the second line is written.
TEST_F(WindowTest, SetIDAndIC4UIDSendsICThenIDWithOneStamp)
{
    // The clicks mix the two kinds on purpose. The command has to sort them into IC codes (MFD 01,
    // MFL 07) and ID codes (A 01, V 03), each in the order of the clicks.
    for (const char* box : {"chb_A", "chb_MFD", "chb_V", "chb_MFL"}) clickBox(box);
    press("btn_AutoDownLoad");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetICFormat(01 07)", "DevSetIDFormat(01 03)"}));
    // The success texts begin with a space after the stamp and the failure texts do not; the
    // comparison is exact, so the difference counts.
    EXPECT_EQ(logLines(), (QStringList{kStamp + " HF DownLoad Success!", kStamp + " LF DownLoad Success!"}));
}

TEST_F(WindowTest, SetIDAndIC4UIDFailures)
{
    clickBox("chb_A");
    clickBox("chb_MFD");
    libraries.statuses["DevSetICFormat"] = -1;
    // As a whole number 0x1FFFF is 131071, not negative; cut to 16 bits it is 0xFFFF, which is -1.
    // The line for LF fails only if the status is read that way. The ID call is also made although
    // the IC call failed before it.
    libraries.statuses["DevSetIDFormat"] = 0x1FFFF;  // low 16 bits signed: -1
    press("btn_AutoDownLoad");
    EXPECT_EQ(logLines(), (QStringList{kStamp + "HF DownLoad Fail!", kStamp + "LF DownLoad Fail!"}));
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
    // A 7UID name gives neither an IC nor an ID code here, so both sends are skipped, but only
    // after the reader has been opened.
    clickBox("cb_14H_Forward");
    press("btn_AutoDownLoad");
    EXPECT_EQ(libraries.calls, QStringList{"DevOpen()"});
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(WindowTest, SetIC7UID)
{
    // With nothing ever ticked the command stops before DevOpen, and its line carries no stamp.
    press("Button1");
    EXPECT_EQ(logLines(), QStringList{"Error:Choose at least one format!"});
    EXPECT_TRUE(libraries.calls.isEmpty());

    // Takes the error line out of the log, so that the next checks start from an empty one.
    press("Button2");
    clickBox("cb_14H_Forward");
    clickBox("cb_14H17D_Reverse");
    press("Button1");
    // The codes are those of the 7UID group: 14H_Forward is 01 and 14H17D_Reverse is 04.
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetICFormat2(01 04)"}));
    EXPECT_EQ(logLines().last(), kStamp + "DownLoad Success!");

    // Unlike Set ID/IC(4UID), this command shows a failure raised by the library in an error
    // report.
    libraries.throwIn = "DevSetICFormat2";
    press("Button1");
    EXPECT_EQ(boxes.shown, QStringList{"error: failure inside DevSetICFormat2."});
}

TEST_F(WindowTest, SetIC7UIDWithAnotherGroupsNameStopsWithTheErrorReport)
{
    // An ID format may be ticked together with a 7UID one, so the refusal by the check boxes does
    // not stop this. The codes are turned into numbers before the reader is opened, so the failed
    // conversion leaves no call and no line.
    clickBox("chb_A");
    clickBox("cb_14H_Forward");
    press("Button1");
    EXPECT_EQ(boxes.shown, QStringList{"error: '' is not a valid integer value."});
    EXPECT_TRUE(libraries.calls.isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(WindowTest, SetIC7UIDAfterClearSendsAnEmptyList)
{
    // A box was ticked before Clear, so the press gets past the "at least one format" check that
    // stops a fresh window, and DevSetICFormat2 is called with no codes.
    clickBox("cb_14H_Forward");
    press("Button2");
    libraries.statuses["DevSetICFormat2"] = -2;
    press("Button1");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetICFormat2()"}));
    EXPECT_EQ(logLines(), QStringList{kStamp + "DownLoad Fail!"});
}

// The line is written after the one-second wait but carries the stamp
// taken before DevOpen; the next press takes a stamp of its own.
TEST_F(WindowTest, SetModeWaitsASecondAndLogsTheStampFromBeforeTheWait)
{
    window.show();
    find<QRadioButton>("rb1")->click();
    press("btn7");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetMode(2)"}));
    EXPECT_EQ(clock.sleeps, 1000);
    // 27.415 plus two calls of 200 ms plus 1000 sleeps of 1 ms is 28.815, which is also the stamp
    // the second press takes.
    EXPECT_EQ(clock.now(), QDateTime(QDate(2021, 11, 8), QTime(14, 3, 28, 815)));
    EXPECT_EQ(logLines(), QStringList{kStamp + "HF Mode Selected"});

    libraries.statuses["DevSetMode"] = -1;
    find<QRadioButton>("rb14")->click();
    press("btn7");
    EXPECT_EQ(logLines().last(), "2021-11-08 14:03:28.815->LF Mode Set Fail!");
}

// A button pressed during the wait runs inside it, with its own stamp, and
// its line comes before Set Mode's.
TEST_F(WindowTest, SetModeLineComesAfterLinesWrittenDuringTheWait)
{
    window.show();
    // A zero timer fires only when events are handled, and the first time that happens is inside
    // Set Mode's wait.
    QTimer::singleShot(0, [&] { press("btn1"); });
    press("btn7");
    EXPECT_EQ(libraries.calls,
              (QStringList{"DevOpen()", "DevSetMode(3)", "DevOpen()", "DevSetEnter(1)"}));
    // The inner stamp is 27.415 plus Set Mode's two calls of 200 ms. A single sleep before it
    // would give .816, so messages are handled before the first sleep.
    EXPECT_EQ(logLines(), (QStringList{"2021-11-08 14:03:27.815->Add prefix Success!",
                                       kStamp + "Double Frequency Mode Selected"}));
}

TEST_F(WindowTest, WaitEndsWhenTheTickCounterWrapsNegative)
{
    // Five sleeps bring the counter to INT32_MAX and the sixth wraps it to INT32_MIN. The wait
    // ends at that negative value, after 6 ms instead of 1000.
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
    // The first press made two calls of 200 ms, so this one is stamped 400 ms later.
    EXPECT_EQ(logLines().last(), "2021-11-08 14:03:27.815->Remove prefix Success!");

    libraries.statuses["DevSetEnter"] = -1;
    press("btn1");
    // A failed setting writes no line at all, so the count stays at the two from before.
    EXPECT_EQ(logLines().size(), 2);
}

TEST_F(WindowTest, HiddenDownLoadButtons)
{
    press("Button3");
    EXPECT_EQ(logLines(), QStringList{"Error:Choose at least one format!"});

    // Button3 takes ID formats only. The IC name among them fails the conversion, and nothing is
    // sent, not even the code for A.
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
    // The hidden DownLoad buttons write their lines without a stamp.
    EXPECT_EQ(logLines(), QStringList{"LF DownLoad Success!"});

    press("Button2");
    clickBox("chb_MFD");
    clickBox("chb_MFR9");
    libraries.statuses["DevSetICFormat"] = -1;
    press("Button4");
    // MFD is 01 and MFR9 is 02; Button4 is the IC counterpart of Button3.
    EXPECT_EQ(libraries.calls.last(), "DevSetICFormat(01 02)");
    EXPECT_EQ(logLines(), QStringList{"HF DownLoad Fail!"});
}

TEST_F(WindowTest, HiddenReadAndQueryButtons)
{
    press("Button5");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevGetIDFormat()"}));
    EXPECT_EQ(logLines(), QStringList{"DownLoad Success!"});

    // Code 4 has a name, AX; code 9 has none and is shown as the number.
    libraries.lfCode = 4;
    press("Button6");
    EXPECT_EQ(libraries.calls.last(), "LF.DevGetIDFormat()");
    libraries.lfCode = 9;
    press("Button6");
    EXPECT_EQ(boxes.shown, (QStringList{"message: Setting LF Format AX ",
                                        "message: Setting LF Format 9 (no name)"}));

    libraries.calls.clear();
    press("btn2");
    EXPECT_EQ(libraries.calls, QStringList{"DevGetVersion()"});  // no DevOpen
    EXPECT_EQ(find<QLineEdit>("Ed_1")->text(), "VR-1.0.0");
    // A failed read leaves the text the last good one wrote.
    libraries.statuses["DevGetVersion"] = -1;
    press("btn2");
    EXPECT_EQ(find<QLineEdit>("Ed_1")->text(), "VR-1.0.0");
}

TEST_F(WindowTest, HiddenSetIDSendsTheFirstIDCodeToTheLFLibrary)
{
    // MFD is ticked first but is no ID format, so it is passed over. B13 is the first ID format
    // and gives 5, and A after it is not sent.
    clickBox("chb_MFD");
    clickBox("chb_B13");
    clickBox("chb_A");
    press("Button7");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "LF.DevSetIDFormat(5)"}));
    EXPECT_EQ(logLines(), QStringList{" LF DownLoad Success!"});

    libraries.throwIn = "LF.DevSetIDFormat";
    press("Button7");
    // The one line is from the press before: the raised failure is discarded without a line or a
    // box.
    EXPECT_EQ(logLines().size(), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(WindowTest, PrefixToggleAlternates)
{
    // The caption starts as "No Prefix". The first press sends 0, the second sends 1 and brings
    // the caption back to where it began.
    press("btn_Prefix");
    press("btn_Prefix");
    EXPECT_EQ(libraries.calls, (QStringList{"DevOpen()", "DevSetEnter(0)", "DevOpen()", "DevSetEnter(1)"}));
    EXPECT_EQ(logLines(), (QStringList{"Remove prefix Success!", "Add prefix Success!"}));
    EXPECT_EQ(find<QPushButton>("btn_Prefix")->text(), "No Prefix");

    // A failed open keeps the caption's new text.
    libraries.statuses["DevOpen"] = -1;
    press("btn_Prefix");
    EXPECT_EQ(find<QPushButton>("btn_Prefix")->text(), "With Prefix");
}

// DevOpen failing, command by command: the message box or silence, the log
// lines, and the calls made. Only Set Mode goes on, showing the failure as
// a failed setting.
TEST(WindowCommands, WhenDevOpenFails)
{
    const struct {
        const char* button;
        std::vector<const char*> ticks;  // what the command needs to get as far as DevOpen
        // True when the command shows the "Connect Fail" box; Button6 and btn_Prefix give up
        // without a word.
        bool connectFail;
        QStringList log;
        QStringList calls;
    } cases[] = {
        {"btn_AutoDownLoad", {"chb_A", "chb_MFD"}, true, {}, {"DevOpen()"}},
        {"Button1", {"cb_14H_Forward"}, true, {}, {"DevOpen()"}},
        {"btn7", {}, false, {kStamp + "Double Frequency Mode Selected"}, {"DevOpen()", "DevSetMode(3)"}},
        {"btn1", {}, true, {}, {"DevOpen()"}},
        {"Button3", {"chb_A"}, true, {}, {"DevOpen()"}},
        {"Button4", {"chb_MFD"}, true, {}, {"DevOpen()"}},
        {"Button5", {}, true, {}, {"DevOpen()"}},
        {"Button6", {}, false, {}, {"DevOpen()"}},
        {"Button7", {"chb_A"}, true, {}, {"DevOpen()"}},
        {"btn_Prefix", {}, false, {}, {"DevOpen()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A new window for each case, because calls, log lines and boxes add up over a window's
        // life. That is also why this is a plain TEST without the fixture.
        WindowWithFakes w;
        w.window.show();
        for (const char* box : c.ticks) w.clickBox(box);
        // Set after the ticks, so that only the command itself meets the failing DevOpen.
        w.libraries.statuses["DevOpen"] = -1;
        w.press(c.button);
        EXPECT_EQ(w.boxes.shown, c.connectFail ? QStringList{"message: Connect Fail"} : QStringList{});
        EXPECT_EQ(w.logLines(), c.log);
        EXPECT_EQ(w.libraries.calls, c.calls);
    }
}

TEST_F(WindowTest, ClosingCallsDevCloseOnce)
{
    window.show();
    window.close();
    EXPECT_EQ(libraries.closes, 1);
    // DevClose is called even though no command has opened the reader.
    EXPECT_EQ(libraries.calls, QStringList{"DevClose"});
}

TEST_F(WindowTest, StampKeepsLeadingZeros)
{
    // Month, day, hour, minute, second and milliseconds are all below their full width, so a
    // missing zero anywhere shows: 4 ms has to read .004.
    clock.startTime = QDateTime(QDate(2021, 1, 2), QTime(9, 5, 7, 4));
    press("btn1");
    EXPECT_EQ(logLines(), QStringList{"2021-01-02 09:05:07.004->Add prefix Success!"});
}

}  // namespace
}  // namespace corvane
