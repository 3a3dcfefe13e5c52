// What a user reads about a reader that cannot be opened, and how to grant
// access to it.
#pragma once

#include <string>
#include <vector>

#include "reader/reader.h"

namespace corvanectl {

// Why a reader cannot be opened and how to grant access.
std::string accessAdvice(const reader::ReaderInfo& reader, int systemError);

// A reader's short line where several readers are reported on and the
// advice comes once after them: "not accessible: Permission denied".
std::string notAccessible(int systemError);

// The advice given once for all these readers (at least one): which ones
// cannot be opened, and how to grant access.
std::string accessAdviceOnce(const std::vector<reader::ReaderInfo>& readers);

}  // namespace corvanectl
