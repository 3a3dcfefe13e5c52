// The settings on a reader: read them all, write a change, and read the
// change back. show reads; set, apply and the station write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations.h"
#include "settings.h"

namespace corvanectl {

// The reader's version bytes as text, up to the first zero.
std::string versionText(const std::vector<uint8_t>& bytes);

Fault readSettings(Steps& steps, Settings& settings, std::string& version);
Fault writeSettings(Steps& steps, const Settings& change);
// Reads back what the change sets and compares; a Fault when they differ.
// readBack, when given, receives what was read.
Fault verifySettings(Steps& steps, const Settings& change, Settings* readBack = nullptr);

// Writes the change and, when verify, reads it back.
ReaderJob writeSettingsJob(Settings change, bool verify);

}  // namespace corvanectl
