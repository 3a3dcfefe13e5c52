// What show reads of a reader: the newer command set's version and
// settings, and on request what the older command set reports with the
// data block. Its result is what `show --json` prints (a profile apply
// takes back), its text what show prints for people.
#pragma once

#include "provision/steps.h"

namespace provision {

ReaderJob showJob(bool withOlder);

}  // namespace provision
