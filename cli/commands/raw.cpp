// corvanectl raw send|get: one feature report as bytes, for diagnosis.
#include "command.h"
#include "options/hex_input.h"
#include "options/number_options.h"
#include "output/on_readers.h"
#include "provision/settings.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

using reader::Reader;

// The most a report holds: the report id and 32 bytes.
constexpr size_t kLargestReport = 33;

ReaderOutcome sendReport(Steps& steps, const std::vector<uint8_t>& report)
{
    ReaderOutcome outcome;
    if ((outcome.failure = steps.write("sending the report", &Reader::sendReport, std::span(report))))
        return outcome;
    outcome.result = {{"sent", hexBytes(report, "")}};
    outcome.text = "sent\n";
    return outcome;
}

ReaderOutcome fetchReport(Steps& steps, uint8_t reportId)
{
    ReaderOutcome outcome;
    std::vector<uint8_t> report;
    if ((outcome.failure = steps.read("reading a report", report, &Reader::fetchReport, reportId))) return outcome;
    outcome.result = {{"report", hexBytes(report, "")}};
    outcome.text = hexBytes(report) + "\n";
    return outcome;
}

class RawCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        CLI::App* raw = line.add_subcommand("raw", "one feature report, for diagnosis");
        raw->require_subcommand(1);
        send_ = raw->add_subcommand("send", "send one feature report");
        send_->add_option("hex", hex_, "the report in hex, report id first")->required();
        CLI::App* get = raw->add_subcommand(
            "get", "read one feature report and print the bytes fetched; byte 0 is the report id in the "
                   "newer command set's answers, the answer frame's first byte in the older set's (the reader "
                   "puts it there)");
        get->add_option("--report-id", reportId_, "the report id asked for (default 1)")->check(wholeNumberIn("--report-id", 0, 255));
        for (CLI::App* sub : {raw, send_, get}) sub->fallthrough();
        return raw;
    }

    int run(Context& context) override
    {
        // Exactly one subcommand is required, so a line that is not send is get.
        if (!send_->parsed()) {
            const auto reportId = uint8_t(reportId_);
            return runOnChosen(context, [reportId](Steps& steps) { return fetchReport(steps, reportId); });
        }
        std::vector<uint8_t> report = parseHex(hex_, "raw send");
        // The report id counts towards the limit: an id with 32 bytes makes 33 and passes, 34
        // throws. Empty input is refused because there would be no id. Both are found before a
        // reader is chosen.
        if (report.empty() || report.size() > kLargestReport)
            throw InputError("raw send: a report takes 1 to 33 bytes, report id first");
        // The report is captured by value, which gives the span made in sendReport() storage that
        // lasts as long as the job.
        return runOnChosen(context, [report](Steps& steps) { return sendReport(steps, report); });
    }

private:
    CLI::App* send_ = nullptr;
    std::string hex_;
    int reportId_ = 1;
};

}  // namespace

std::unique_ptr<Command> makeRawCommand() { return std::make_unique<RawCommand>(); }

}  // namespace corvanectl
