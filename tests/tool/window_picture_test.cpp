// Pictures of the window on a real X server (run under xvfb-run): its
// starting state, and with a selection and log lines. The PNGs are written
// to the build folder for a person to look at. This is no check of the
// layout (the window tests compare every control with its place, caption
// and visibility); it fails only when the pictures cannot be taken. The
// reader chooser is pictured as well.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cerrno>

#include "main_window.h"
#include "reader_chooser.h"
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

// The chooser with sixteen readers, two of which cannot be opened.
TEST(WindowPicture, ReaderChooserWithReadersThatCannotBeOpened)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    std::vector<reader::ReaderInfo> readers;
    for (size_t i = 0; i < 16; ++i) {
        reader::ReaderInfo info;
        info.position = i + 1;
        info.node = "/dev/hidraw" + std::to_string(i);
        info.usbPath = "1-" + std::to_string(i + 1);
        info.serial = "VR" + std::string(i < 9 ? "000" : "00") + std::to_string(i + 1);
        info.accessible = i != 2 && i != 11;
        if (!info.accessible) info.whyNot = reader::Error{reader::Failure::AccessDenied, EACCES};
        readers.push_back(info);
    }
    ReaderChooser chooser(readers);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    QTest::qWait(200);
    const QImage picture = chooser.windowHandle()->screen()->grabWindow(chooser.winId()).toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QStringLiteral(PICTURE_DIR "/reader-chooser.png")));
    chooser.reject();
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
