// Pictures of the window on a real X server (run under xvfb-run): its
// starting state, and with a selection and log lines. The PNGs are written
// to the build folder for a person to look at. This is no check of the
// layout (the window tests compare every control with its place, caption
// and visibility); it fails only when the pictures cannot be taken.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "main_window.h"
#include "window_fakes.h"
#include "window_font.h"

namespace corvane {
namespace {

QImage capture(MainWindow& window)
{
    QTest::qWait(200);
    QScreen* screen = window.windowHandle()->screen();
    return screen->grabWindow(window.winId()).toImage();
}

TEST(WindowPicture, StartingStateAndASelection)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    RecordingLibraries libraries;
    AnsweredMessageBoxes boxes;
    VirtualClock clock;
    MainWindow window(libraries, boxes, clock);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QImage start = capture(window);
    EXPECT_EQ(start.size(), QSize(880, 427));
    EXPECT_TRUE(start.save(QStringLiteral(PICTURE_DIR "/window-start.png")));

    for (const char* box : {"chb_A", "chb_MFD", "chb_V", "chb_MFL"})
        window.findChild<QCheckBox*>(box)->click();
    window.findChild<QPushButton*>("btn_AutoDownLoad")->click();
    window.findChild<QPushButton*>("btn1")->click();
    const QImage selected = capture(window);
    EXPECT_NE(selected, start);
    EXPECT_TRUE(selected.save(QStringLiteral(PICTURE_DIR "/window-selection.png")));
    window.close();
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    corvane::applyWindowFont(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
