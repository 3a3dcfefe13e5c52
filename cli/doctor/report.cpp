/*
 * Turns a finished list of check results into lines for people or a JSON object for scripts,
 * running no check itself. Both forms keep the order of the list, which matters because the
 * earliest failure gives the text its closing line.
 */
#include "report.h"

#include <string>

#include "exit_status.h"

namespace corvanectl::doctor {
namespace {

// Each mark is four characters wide, so the titles after it line up.
const char* mark(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return "ok  ";
    case Verdict::Fail: return "FAIL";
    case Verdict::Skip: return "skip";
    case Verdict::Note: return "note";
    }
    return "skip";
}

// The fix's lines under the verdict, indented past the mark.
void printIndented(const std::string& text, std::ostream& out)
{
    size_t at = 0;
    while (at < text.size()) {
        // The last line has no newline, so the failed find is cut to the text's size: "a\nb"
        // yields 0 to 1, then 2 to 3, and at becomes 4, ending the loop.
        const size_t end = std::min(text.find('\n', at), text.size());
        out << "        " << text.substr(at, end - at) << '\n';
        at = end + 1;
    }
}

}  // namespace

void printReport(const std::vector<CheckResult>& results, std::ostream& out)
{
    const CheckResult* first = nullptr;
    bool noted = false;
    for (const CheckResult& result : results) {
        out << "  " << mark(result.verdict) << "  " << result.title << ": " << result.finding << '\n';
        noted = noted || result.verdict == Verdict::Note;
        // A failure has a fix; a note may say what grants what it lacks.
        if (!result.fix.empty()) printIndented("Fix: " + result.fix, out);
        // Later failures are still printed but do not replace the first.
        if (result.verdict == Verdict::Fail && !first) first = &result;
    }
    if (first)
        out << "The first failed check is \"" << first->title << "\" (exit status " << code(first->problem)
            << ").\n";
    else if (noted)
        out << "No check failed; the notes name what this access does without.\n";
    else
        out << "Every check holds.\n";
}

nlohmann::json reportJson(const std::vector<CheckResult>& results)
{
    // An explicit array keeps "checks" a list, not null, when there are no results.
    nlohmann::json checks = nlohmann::json::array();
    for (const CheckResult& result : results)
        checks.push_back({{"check", result.id},
                          {"title", result.title},
                          {"verdict", verdictName(result.verdict)},
                          {"finding", result.finding},
                          {"fix", result.fix.empty() ? nlohmann::json() : nlohmann::json(result.fix)},
                          {"status", code(result.problem)}});
    return {{"checks", checks}, {"status", code(firstFailure(results))}};
}

}  // namespace corvanectl::doctor
