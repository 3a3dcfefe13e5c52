// corvanectl show [--lf]: what the reader holds, by name; --lf adds what
// the older command set reports.
#include "command.h"
#include "output/on_readers.h"
#include "provision/show.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

class ShowCommand final : public Command {
public:
    CLI::App* define(CLI::App& line) override
    {
        CLI::App* show = line.add_subcommand("show", "what the reader holds");
        show->add_flag("--lf", withOlder_, "also what the older command set reports");
        return show;
    }

    int run(Context& context) override
    {
        return runOnChosen(context, showJob(withOlder_), AllReadersText::Blocks);
    }

private:
    bool withOlder_ = false;
};

}  // namespace

std::unique_ptr<Command> makeShowCommand() { return std::make_unique<ShowCommand>(); }

}  // namespace corvanectl
