// The settings on a reader: read them all, write a change, and read the
// change back. show reads; set, apply and the station write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "provision/steps.h"
#include "provision/settings.h"

namespace provision {

// The reader's version bytes as text, up to the first zero.
std::string versionText(const std::vector<uint8_t>& bytes);

// Whether the command is to stop (Ctrl-C); asked before each setting.
using StopCheck = std::function<bool()>;

Failure readSettings(Steps& steps, Settings& settings, std::string& version);
// Writes the change, one setting after the other, into `written` as each
// is written; stops before the next setting once stop says so.
Failure writeSettings(Steps& steps, const Settings& change, const StopCheck& stop, Settings& written);
// Reads back what the change sets and compares; a Failure when they differ.
// readBack, when given, receives what was read.
Failure verifySettings(Steps& steps, const Settings& change, Settings* readBack = nullptr);

// Writes the change and, when verify, reads back what was written (into
// readBack when given). Stopped midway, it fails with Interrupted, naming
// what was written and what was not. writtenAfter names what the caller
// writes once the settings are in (the data block): it is among what was
// not written, and a stop that comes after the last setting stops before it.
Failure applySettings(Steps& steps, const Settings& change, bool verify, const StopCheck& stop,
                    Settings* readBack = nullptr, const std::string& writtenAfter = "");

// What a reader the change was applied to says: {"configured": true,
// "verified": ...} and "configured and verified", the end format named
// apart as written, not verified.
nlohmann::json configuredResult(const Settings& change, bool verify);
std::string configuredText(const Settings& change, bool verify);

// applySettings as a job for one reader.
ReaderJob writeSettingsJob(Settings change, bool verify, StopCheck stop = {});

}  // namespace provision
