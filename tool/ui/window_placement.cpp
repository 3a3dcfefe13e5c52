/*
 * Clamps a window's position to the available area, treating the horizontal and vertical axes
 * separately.
 */
#include "window_placement.h"

#include <algorithm>

namespace corvane {
namespace {

int placedAlong(int wanted, int length, int areaStart, int areaLength)
{
    const int lastStart = areaStart + areaLength - length;
    // The outer max wins for an oversized window: length 880 in an area of 0 to 800 gives
    // lastStart -80, and the result is 0.
    return std::max(areaStart, std::min(wanted, lastStart));
}

}  // namespace

QPoint placedOnScreen(const QRect& window, const QRect& available)
{
    return {placedAlong(window.x(), window.width(), available.x(), available.width()),
            placedAlong(window.y(), window.height(), available.y(), available.height())};
}

}  // namespace corvane
