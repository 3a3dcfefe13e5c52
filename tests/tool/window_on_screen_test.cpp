// The window on a real X server (run under xvfb-run with the screen size
// under test): where it opens, its icon, the rows of the selection list,
// and the red Label2 hidden beneath rb14.
//
//   window_on_screen --opens-at=X,Y
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "main_window.h"
#include "window_fakes.h"
#include "window_font.h"

namespace {

QPoint expectedPosition;

}  // namespace

// Failure messages show points and rectangles as numbers, not bytes.
void PrintTo(const QPoint& point, std::ostream* out) { *out << point.x() << "," << point.y(); }
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace corvane {
namespace {

class WindowOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { window.close(); }

    QImage picture()
    {
        QTest::qWait(100);
        return window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
    }

    RecordingLibraries libraries;
    AnsweredMessageBoxes boxes;
    VirtualClock clock;
    MainWindow window{libraries, boxes, clock};
};

// On a screen too narrow for 500 + 880 pixels, the window is moved left
// just far enough; on a large screen it keeps its laid-out position.
TEST_F(WindowOnScreen, OpensWhollyOnScreenAndAsNearAsItCanTo500And245)
{
    const QRect onScreen = window.windowHandle()->geometry();
    EXPECT_EQ(onScreen.topLeft(), expectedPosition)
        << "screen " << window.screen()->availableGeometry().width() << "x"
        << window.screen()->availableGeometry().height();
    EXPECT_EQ(onScreen.size(), QSize(880, 427));
}

TEST_F(WindowOnScreen, HasTheIconOfTheDesktopEntry)
{
    // An SVG icon that cannot be drawn (no SVG image plugin) is an empty pixmap.
    EXPECT_FALSE(window.windowIcon().pixmap(32, 32).isNull());
}

TEST_F(WindowOnScreen, SelectionListRowsAre13PixelsHigh)
{
    for (const char* box : {"chb_A", "chb_MFD", "chb_V"}) window.findChild<QCheckBox*>(box)->click();
    auto* list = window.findChild<QListWidget*>("ListBox1");
    ASSERT_EQ(list->count(), 3);
    for (int row = 0; row < list->count(); ++row)
        EXPECT_EQ(list->visualItemRect(list->item(row)), QRect(0, row * 13, list->viewport()->width(), 13))
            << "row " << row;
}

// Label2 is red on red at the left end of rb14; the radio button covers it.
TEST_F(WindowOnScreen, Label2IsHiddenBeneathTheSingleLFRadioButton)
{
    auto* label = window.findChild<QLabel*>("Label2");
    ASSERT_NE(label, nullptr);
    const QRect labelOnWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
    const QImage image = picture();
    for (int y = labelOnWindow.top(); y <= labelOnWindow.bottom(); ++y)
        for (int x = labelOnWindow.left(); x <= labelOnWindow.right(); ++x)
            ASSERT_NE(image.pixelColor(x, y), QColor(Qt::red)) << "red shows at " << x << "," << y;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    corvane::applyWindowFont(application);
    ::testing::InitGoogleTest(&argc, argv);
    int x = 0, y = 0;
    if (argc != 2 || std::sscanf(argv[1], "--opens-at=%d,%d", &x, &y) != 2) {
        std::fprintf(stderr, "usage: window_on_screen --opens-at=X,Y\n");
        return 2;
    }
    expectedPosition = QPoint(x, y);
    return RUN_ALL_TESTS();
}
