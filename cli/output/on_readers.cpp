#include "output/on_readers.h"

#include <mutex>
#include <optional>

#include "provision/access_advice.h"
#include "interrupts.h"
#include "provision/parallel_run.h"
#include "output/progress_display.h"
#include "provision/reader_choice.h"
#include "provision/report.h"
#include "provision/text.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

// Ctrl-C or SIGTERM, when the command takes them, is answered at once on
// standard error.
void sayStopping(Context& context)
{
    context.io.err << "corvanectl: " << kStoppingAfterTheSetting << '\n' << std::flush;
}

int runOnOne(Context& context, const ReaderInfo& reader, const ReaderJob& job)
{
    const ReaderOutcome outcome = [&] {
        const StopAcknowledgement acknowledged(context.io.stopFd, [&] { sayStopping(context); });
        return runOn(context.hid, reader, job, context.log);
    }();
    if (outcome.failure) {
        context.io.err << "corvanectl: " << outcome.failure.message << '\n';
        if (outcome.failure.problem == Problem::NoAccess) context.io.err << accessAdvice();
        return code(outcome.failure.problem);
    }
    if (context.options.json)
        context.io.out << jsonText(outcome.result, 2) << '\n';
    else
        context.io.out << outcome.text;
    return code(ExitStatus::Success);
}

// On a terminal each reader's line follows its steps, when the lines fit on
// the screen and -v does not write there too.
std::optional<ProgressDisplay> liveDisplay(const Context& context, const std::vector<ReaderInfo>& readers)
{
    const auto& terminal = context.io.terminal;
    if (!terminal || context.options.json || context.log || readers.size() >= terminal->rows)
        return std::nullopt;
    std::vector<std::string> names;
    for (const ReaderInfo& reader : readers) names.push_back(readerName(reader));
    return std::optional<ProgressDisplay>(std::in_place, context.io.out, std::move(names), terminal->columns);
}

// The JSON array of every outcome, and the exit status of the first failure
// in list order.
int reportAll(Context& context, const std::vector<ReaderInfo>& readers,
              const std::vector<ReaderOutcome>& outcomes)
{
    int status = code(ExitStatus::Success);
    bool inaccessible = false;
    nlohmann::json results = nlohmann::json::array();
    for (size_t i = 0; i < readers.size(); ++i) {
        results.push_back(outcomeJson(readers[i], outcomes[i]));
        // Stopped by a signal, the command says so whatever else failed.
        if (outcomes[i].failure && (status == code(ExitStatus::Success) ||
                                  outcomes[i].failure.problem == Problem::Interrupted))
            status = code(outcomes[i].failure.problem);
        inaccessible = inaccessible || outcomes[i].failure.problem == Problem::NoAccess;
    }
    if (context.options.json) context.io.out << jsonText(results, 2) << '\n';
    // Once for all readers, not in each reader's line.
    if (inaccessible) context.io.err << accessAdvice();
    return status;
}

// Each reader's outcome as a block, in list order.
void printBlocks(std::ostream& out, const std::vector<ReaderInfo>& readers,
                 const std::vector<ReaderOutcome>& outcomes)
{
    for (size_t i = 0; i < readers.size(); ++i) {
        if (i > 0) out << '\n';
        if (outcomes[i].failure)
            out << readerName(readers[i]) << ": failed: " << oneLine(outcomes[i].failure.message) << '\n';
        else
            out << readerName(readers[i]) << ":\n" << outcomes[i].text;
    }
}

// Every reader in a thread of its own: live lines on a terminal, elsewhere
// a line each as it finishes or blocks once all are done, and JSON once all
// are done.
int runOnAll(Context& context, const std::vector<ReaderInfo>& readers, const ReaderJob& job,
             AllReadersText textKind)
{
    std::optional<ProgressDisplay> display = liveDisplay(context, readers);
    std::vector<ReaderOutcome> outcomes(readers.size());
    std::mutex printing;
    const auto acknowledge = [&] {
        if (display)
            display->stopping();
        else
            sayStopping(context);
    };
    std::optional<StopAcknowledgement> acknowledged(std::in_place, context.io.stopFd, acknowledge);
    if (display) context.io.aside = [&display](const std::function<void()>& write) { display->aside(write); };
    runInParallel(readers.size(), [&](size_t i) {
        StepNotice notice;
        if (display) notice = [&, i](const std::string& step) { display->step(i, step); };
        outcomes[i] = runOn(context.hid, readers[i], job, context.log, notice);
        const bool failed = bool(outcomes[i].failure);
        const std::string text = failed ? oneLine(outcomes[i].failure.message) : oneLine(outcomes[i].text, ";");
        if (display) {
            display->finish(i, failed, text);
        } else if (!context.options.json && textKind == AllReadersText::Lines) {
            std::lock_guard lock(printing);
            context.io.out << readerName(readers[i]) << ": " << (failed ? "failed: " : "") << text << '\n'
                           << std::flush;
        }
    });
    acknowledged.reset();
    context.io.aside = nullptr;
    if (display) display->close();
    if (!display && !context.options.json && textKind == AllReadersText::Blocks)
        printBlocks(context.io.out, readers, outcomes);
    return reportAll(context, readers, outcomes);
}

}  // namespace

Failure chooseReaders(const Context& context, std::vector<ReaderInfo>& chosen, provision::Several several)
{
    provision::ReaderChoice choice;
    if (context.options.readerGiven) choice.selector = context.options.reader;
    choice.all = context.options.all;
    return provision::chooseReaders(context.hid, choice, context.log, chosen, several);
}

int runOnChosen(Context& context, const ReaderJob& job, AllReadersText text)
{
    // One listing for every chosen reader: each opens from it without
    // searching again.
    std::vector<ReaderInfo> readers;
    if (Failure fault = chooseReaders(context, readers)) {
        context.io.err << "corvanectl: " << fault.message << '\n';
        return code(fault.problem);
    }
    if (context.log)
        for (const ReaderInfo& reader : readers) context.log->note(reader.node, "search: chose " + reader.path);
    if (!context.options.all) return runOnOne(context, readers.front(), job);
    return runOnAll(context, readers, job, text);
}

}  // namespace corvanectl
