// corvanectl list: the attached readers, one a line or as JSON.
#include "provision/access_advice.h"
#include "command.h"
#include "output/on_readers.h"
#include "provision/reader_choice.h"
#include "provision/reader_list_json.h"
#include "provision/report.h"
#include "provision/text.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

// The access advice comes once, after the last line, however many readers are inaccessible.
void printList(std::ostream& out, const std::vector<ReaderInfo>& readers)
{
    if (readers.empty()) out << "No reader attached.\n" << kNoReaderHint << ".\n";
    bool inaccessible = false;
    for (const ReaderInfo& reader : readers) {
        out << listLine(reader) << '\n';
        inaccessible = inaccessible || !reader.accessible;
    }
    if (inaccessible) out << accessAdvice();
}

class ListCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override { return line.add_subcommand("list", "the attached readers"); }

    int run(Context& context) override
    {
        const auto listed = listAttached(context.hid, context.log);
        if (!listed) {
            context.io.err << "corvanectl: " << listed.error().describe() << '\n';
            return code(ExitStatus::NoReader);
        }
        if (context.options.json)
            context.io.out << jsonText(readerListJson(listed.value()), 2) << '\n';
        else
            printList(context.io.out, listed.value());
        return code(ExitStatus::Success);
    }
};

}  // namespace

std::unique_ptr<Command> makeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace corvanectl
