// corvanectl doctor: runs the checks and reports them; its exit status is
// the first failed check's.
#pragma once

#include <ostream>

#include "provision/diagnosis.h"

namespace corvanectl::doctor {

using provision::diagnosis::Host;

int runDoctor(Host& host, bool json, std::ostream& out);

}  // namespace corvanectl::doctor
