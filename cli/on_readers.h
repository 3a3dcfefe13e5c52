// Runs a command's job on the readers it was given: the one chosen, or
// every attached reader at once with --all, and writes the outcomes.
#pragma once

#include "command.h"
#include "operations.h"

namespace corvanectl {

// What --all prints for people where no live display runs (a pipe, a
// file): a line per reader as it finishes, or, for outcomes of several
// lines, a block per reader under a line naming it, in list order.
enum class AllReadersText { Lines, Blocks };

// Chooses the readers, runs the job on each and prints what came of it;
// the exit status (with --all that of the first reader in list order that
// failed, or 130 when Ctrl-C stopped one).
int runOnChosen(Context& context, const ReaderJob& job, AllReadersText text = AllReadersText::Lines);

// What list and show add when no reader is attached: how to find out why,
// in the manual page the package installs.
inline constexpr const char* kNoReaderHint =
    "`corvanectl doctor` tells why none is found (see also PERMISSIONS in `man corvanectl`)";

}  // namespace corvanectl
