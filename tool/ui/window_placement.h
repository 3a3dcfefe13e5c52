// Where the window opens: at its laid-out position when that fits the
// screen's available area, else moved by the least amount that brings it
// wholly on screen.
#pragma once

#include <QPoint>
#include <QRect>

namespace corvane {

// The top left corner for a window of `window`'s size wanted at
// `window`'s position inside `available`. A window larger than the area
// keeps its top left corner on screen.
QPoint placedOnScreen(const QRect& window, const QRect& available);

}  // namespace corvane
