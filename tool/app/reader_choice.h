// Which of the attached readers the window configures, decided at start:
// the one --reader names, or, with several attached and no --reader, the
// one the person picks; handed to both libraries without a change to their
// exports (reader/chosen_reader.h). With one reader or none nothing changes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reader/reader.h"

namespace corvane {

struct ReaderChoice {
    // The chosen reader's device path; nullopt: the libraries take the
    // first reader, as always.
    std::optional<std::string> path;
    // Not empty: --reader named no single reader, and the window does not
    // open. A sentence for standard error.
    std::string refusal;
};

// The reader the selector text names, in corvanectl's reading of it.
ReaderChoice readerNamed(reader::platform::HidPlatform& hid, const std::string& selector);

// Asks which of several readers to configure; they are listed in the
// order the libraries search, so the first is the one they would take.
// Returns the index picked; Cancel picks the first.
using ReaderQuestion = std::function<size_t(const std::vector<reader::ReaderInfo>&)>;

// With several readers attached, the one the person picks; else none.
ReaderChoice readerAsked(reader::platform::HidPlatform& hid, const ReaderQuestion& ask);

// Names the chosen reader to both libraries' searches; must run before
// the first library call.
void handToLibraries(const ReaderChoice& choice);

}  // namespace corvane
