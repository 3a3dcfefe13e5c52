// The window on a real X server (run under xvfb-run with the screen size
// under test): where it opens, its icon, the rows of the selection list,
// and the red Label2 hidden beneath rb14.
//
//   window_on_screen --opens-at=X,Y
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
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

// A group's title is drawn wholly inside the window: its ink is as many
// rows high as the font draws the title, and the titles of the groups at
// the window's top edge ("ID Format" at -2, "Info" at 0) keep off the
// edge. The groups keep their laid-out places and sizes.
bool isInk(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).lightness() < 100;
}

// How many rows of ink a text takes in a font, drawn with room all round.
int inkRows(const QFont& font, const QString& text)
{
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(10, 40), text);
    painter.end();
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image, x, y)) {
                if (first < 0) first = y;
                last = y;
            }
    return first < 0 ? 0 : last - first + 1;
}

TEST_F(WindowOnScreen, GroupTitlesAreDrawnWhollyInsideTheWindow)
{
    const QImage image = picture();
    for (const char* name : {"grp1", "grp2", "grp3", "grp4", "grp5", "grp6"}) {
        SCOPED_TRACE(name);
        auto* group = window.findChild<QGroupBox*>(name);
        ASSERT_NE(group, nullptr);
        const QPoint corner = group->mapTo(&window, QPoint(0, 0));
        // The title begins 8 pixels into the group, the style's margin.
        const int left = corner.x() + 8;
        const int right = left + group->fontMetrics().horizontalAdvance(group->title());
        int firstInk = -1, lastInk = -1;
        for (int y = std::max(0, corner.y()); y < corner.y() + 20; ++y) {
            for (int x = left; x <= right; ++x) {
                if (!isInk(image, x, y)) continue;
                if (firstInk < 0) firstInk = y;
                lastInk = y;
            }
        }
        ASSERT_GE(firstInk, 0) << "no title drawn";
        EXPECT_EQ(lastInk - firstInk + 1, inkRows(group->font(), group->title()));
        if (corner.y() <= 0) {
            EXPECT_GT(firstInk, 0) << "the title touches the window's top edge";
        }
    }
    EXPECT_EQ(window.findChild<QGroupBox*>("grp1")->geometry(), QRect(8, -2, 454, 80));
    EXPECT_EQ(window.findChild<QGroupBox*>("grp4")->geometry(), QRect(594, 0, 286, 412));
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
