// corvanectl doctor: runs the checks and reports them; its exit status is
// the first failed check's.
#pragma once

#include <ostream>

#include "checks.h"

namespace corvanectl::doctor {

int runDoctor(Host& host, bool json, std::ostream& out);

}  // namespace corvanectl::doctor
