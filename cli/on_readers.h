// Runs a command's job on the readers it was given: the one chosen, or
// every attached reader at once with --all, and writes the outcomes.
#pragma once

#include "command.h"
#include "operations.h"

namespace corvanectl {

// Chooses the readers, runs the job on each and prints what came of it;
// the exit status (with --all that of the first reader in list order that
// failed).
int runOnChosen(Context& context, const ReaderJob& job);

}  // namespace corvanectl
