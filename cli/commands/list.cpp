// corvanectl list: the attached readers, one a line or as JSON.
#include <cstring>

#include "provision/access_advice.h"
#include "command.h"
#include "output/on_readers.h"
#include "provision/reader_choice.h"
#include "provision/report.h"
#include "provision/text.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

nlohmann::json listJson(const std::vector<ReaderInfo>& readers)
{
    nlohmann::json list = nlohmann::json::array();
    for (const ReaderInfo& reader : readers) {
        nlohmann::json entry = {{"position", reader.position},
                                {"path", reader.node},
                                {"syspath", reader.path},
                                {"serial", reader.serial ? nlohmann::json(*reader.serial) : nlohmann::json()},
                                {"usb_path", reader.usbPath},
                                {"release", reader.bcdDevice},
                                {"accessible", reader.accessible}};
        if (!reader.accessible) entry["error"] = std::strerror(openErrorOf(reader));
        list.push_back(entry);
    }
    return list;
}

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
            context.io.out << jsonText(listJson(listed.value()), 2) << '\n';
        else
            printList(context.io.out, listed.value());
        return code(ExitStatus::Success);
    }
};

}  // namespace

std::unique_ptr<Command> makeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace corvanectl
