// The attached readers as the core lists them and numbers them, and the one
// a --reader text names: the core's reading, shared with the window.
#pragma once

#include "reader/reader.h"
#include "reader/reader_selection.h"

namespace provision {

using reader::ReaderInfo;
using reader::attachedReaders;
using reader::findReader;
using reader::readersMatching;

// The system error behind a reader that cannot be opened (0: none known).
int openErrorOf(const ReaderInfo& reader);

}  // namespace provision
