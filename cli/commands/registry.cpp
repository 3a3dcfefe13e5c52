#include "commands/registry.h"

#include "commands/command_list.h"
#include "exit_status.h"

namespace corvanectl {

#define CORVANECTL_DECLARE(Name) std::unique_ptr<Command> make##Name##Command();
CORVANECTL_EACH_COMMAND(CORVANECTL_DECLARE)
#undef CORVANECTL_DECLARE

std::vector<std::unique_ptr<Command>> allCommands()
{
    std::vector<std::unique_ptr<Command>> commands;
#define CORVANECTL_MAKE(Name) commands.push_back(make##Name##Command());
    CORVANECTL_EACH_COMMAND(CORVANECTL_MAKE)
#undef CORVANECTL_MAKE
    return commands;
}

}  // namespace corvanectl
