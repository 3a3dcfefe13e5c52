// What a user reads about a reader that cannot be opened, and how to grant
// access to it.
#pragma once

#include <string>

#include "reader/reader.h"

namespace corvanectl {

// Why a reader cannot be opened and how to grant access.
std::string accessAdvice(const reader::ReaderInfo& reader, int systemError);

}  // namespace corvanectl
