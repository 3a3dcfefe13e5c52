// How a listed reader and a command's outcome on it are written: the name
// a reader's lines start with, its line in `list`, and its JSON object in
// --all and the station.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "provision/steps.h"

namespace provision {

// "/dev/hidraw3 (serial SN1)", or the node alone when it has no serial.
std::string readerName(const ReaderInfo& reader);

// position, node, serial, release, USB path and access, on one line.
std::string listLine(const ReaderInfo& reader);

nlohmann::json outcomeJson(const ReaderInfo& reader, const ReaderOutcome& outcome);

}  // namespace provision
