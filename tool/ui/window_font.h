#pragma once

class QApplication;

namespace corvane {

// Tahoma at 10 pixels; where Tahoma is missing, a metric-compatible
// stand-in, so captions fit their fixed boxes.
void applyWindowFont(QApplication& application);

}  // namespace corvane
