// The attached readers as `list --json` prints them, one object a reader in
// list order: its position, node, sysfs path, serial, USB path, release and
// access, and why it cannot be opened when it cannot.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "provision/reader_list.h"

namespace provision {

nlohmann::json readerListJson(const std::vector<ReaderInfo>& readers);

}  // namespace provision
