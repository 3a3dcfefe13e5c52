// Reading a profile (what `show --json` prints) from a file or standard
// input, before any reader is looked at.
#pragma once

#include <istream>
#include <string>

namespace provision {

// The text of the profile at path ("-": standard input); InputError when it
// cannot be read or is too large to be one.
std::string readProfile(const std::string& path, std::istream& in);

}  // namespace provision
