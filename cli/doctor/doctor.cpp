/*
 * Runs the host checks once and takes both the report, text or JSON, and the returned exit code
 * from that list.
 */
#include "doctor.h"

#include "exit_status.h"
#include "provision/text.h"
#include "report.h"

namespace corvanectl::doctor {

int runDoctor(Host& host, bool json, std::ostream& out)
{
    const std::vector<CheckResult> results = runChecks(host);
    if (json)
        out << jsonText(reportJson(results), 2) << '\n';
    else
        printReport(results, out);
    return code(firstFailure(results));
}

}  // namespace corvanectl::doctor
