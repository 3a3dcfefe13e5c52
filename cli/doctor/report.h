// doctor's results for people (a line per check, the fix under a failure)
// and for scripts (--json); a failed check's status is the exit status of
// its problem.
#pragma once

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "provision/diagnosis.h"

namespace corvanectl::doctor {

// doctor says the provisioning library's diagnosis of the host.
using namespace provision::diagnosis;

void printReport(const std::vector<CheckResult>& results, std::ostream& out);

// {"checks": [{"check", "title", "verdict", "finding", "fix", "status"}...], "status"}
nlohmann::json reportJson(const std::vector<CheckResult>& results);

}  // namespace corvanectl::doctor
