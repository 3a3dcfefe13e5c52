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
    // With several readers attached, the one configured for the window's
    // title: "reader 2 of 3: /dev/hidraw1, serial VR0002"; empty with one
    // reader or none.
    std::string named;
    // Not empty: the reader --reader names cannot be opened now. A sentence
    // for standard error: which, why, and what the window would answer.
    std::string notOpened;
};

// The reader the selector text names, in corvanectl's reading of it.
ReaderChoice readerNamed(reader::platform::HidPlatform& hid, const std::string& selector);

// Asks which of several readers to configure; they are listed as
// corvanectl list numbers them, which --reader's positions refer to.
// Returns the index picked.
using ReaderQuestion = std::function<size_t(const std::vector<reader::ReaderInfo>&)>;

// With several readers attached, the one the person picks; else none.
ReaderChoice readerAsked(reader::platform::HidPlatform& hid, const ReaderQuestion& ask);

// Names the chosen reader to both libraries' searches; must run before
// the first library call.
void handToLibraries(const ReaderChoice& choice);

}  // namespace corvane
