// Runs a command's job on the readers it was given: the one chosen, or
// every attached reader at once with --all, and writes the outcomes.
#pragma once

#include "command.h"
#include "provision/reader_choice.h"
#include "provision/steps.h"
#include "exit_status.h"

namespace corvanectl {

// What --all prints for people where no live display runs (a pipe, a
// file): a line per reader as it finishes, or, for outcomes of several
// lines, a block per reader under a line naming it, in list order.
enum class AllReadersText { Lines, Blocks };

// Chooses the readers, runs the job on each and prints what came of it;
// the exit status (with --all that of the first reader in list order that
// failed, or 130 when Ctrl-C stopped one).
int runOnChosen(Context& context, const ReaderJob& job, AllReadersText text = AllReadersText::Lines);

// The readers the command runs on, as --reader and --all choose them, or a
// failure.
Failure chooseReaders(const Context& context, std::vector<ReaderInfo>& chosen,
                      provision::Several several = provision::Several::OneOrAll);

}  // namespace corvanectl
