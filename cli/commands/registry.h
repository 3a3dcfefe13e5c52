// The commands of corvanectl, made afresh for each command line.
#pragma once

#include <memory>
#include <vector>

#include "command.h"
#include "exit_status.h"

namespace corvanectl {

std::vector<std::unique_ptr<Command>> allCommands();

}  // namespace corvanectl
