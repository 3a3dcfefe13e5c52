// doctor's results for people (a line per check, the fix under a failure)
// and for scripts (--json).
#pragma once

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "checks.h"

namespace corvanectl::doctor {

void printReport(const std::vector<CheckResult>& results, std::ostream& out);

// {"checks": [{"check", "title", "verdict", "finding", "fix", "status"}...], "status"}
nlohmann::json reportJson(const std::vector<CheckResult>& results);

}  // namespace corvanectl::doctor
