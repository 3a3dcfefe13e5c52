// Binds the program's imports to the two shared libraries by name.
#pragma once

#include <memory>
#include <string>

#include "reader_libraries.h"

namespace corvane {

inline constexpr char kReaderLibraryFile[] = "libpellix.so.1";
inline constexpr char kLFReaderLibraryFile[] = "libtarrow.so.1";

// Loads both libraries and resolves every function the program uses; on
// failure returns null and a message naming what is missing.
std::unique_ptr<ReaderLibraries> bindReaderLibraries(std::string& error);

}  // namespace corvane
