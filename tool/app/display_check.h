// Whether the window can reach its display, asked before Qt is started:
// Qt's X11 platform aborts the program when its display cannot be opened.
#pragma once

#include <string>

namespace corvane {

// Empty when the window can open, else a sentence for standard error
// that names the display. `platform` and `display` are Qt's -platform and
// -display options (empty when not given).
std::string displayProblem(const std::string& platform, const std::string& display);

}  // namespace corvane
