#include "group_title_style.h"

#include <QWidget>

namespace corvane {
namespace {

// The style draws a title from the top of its group, and its tallest
// glyphs from the very first row: a title keeps this many rows between
// its top and the window's edge.
constexpr int kTitleClearance = 2;

}  // namespace

QRect GroupTitleInsideStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                            SubControl part, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    if (control != CC_GroupBox || !widget || widget->isWindow()) return rect;
    if (part != SC_GroupBoxLabel && part != SC_GroupBoxFrame) return rect;
    const int topInWindow = widget->mapTo(widget->window(), QPoint(0, 0)).y();
    const int drop = kTitleClearance - topInWindow;
    if (drop > 0) rect.setTop(rect.top() + drop);  // the frame keeps its bottom
    if (drop > 0 && part == SC_GroupBoxLabel) rect.setBottom(rect.bottom() + drop);
    return rect;
}

}  // namespace corvane
