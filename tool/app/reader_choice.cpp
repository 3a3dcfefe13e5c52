/*
 * Settles on at most one device path and passes it to the libraries through an environment
 * variable. A selector must match exactly one attached reader, or the result carries a refusal
 * instead of a path. Without a selector, the question is put only when there is a real choice.
 */
#include "reader_choice.h"

#include <cstdlib>

#include "reader/chosen_reader.h"
#include "reader/reader_selection.h"

namespace corvane {

ReaderChoice readerNamed(reader::platform::HidPlatform& hid, const std::string& selector)
{
    const auto readers = reader::attachedReaders(hid);
    if (!readers) return {std::nullopt, "--reader " + selector + ": the readers cannot be listed (" +
                                            readers.error().describe() + ")"};
    const std::vector<reader::ReaderInfo> matching = reader::readersMatching(*readers, selector);
    if (matching.size() == 1) return {matching.front().path, {}};
    if (matching.empty())
        return {std::nullopt, "--reader " + selector + ": no attached reader has this position, node, "
                              "sysfs path or serial number (" + std::to_string(readers->size()) +
                                  " attached)"};
    return {std::nullopt, "--reader " + selector + " fits " + std::to_string(matching.size()) +
                              " readers; name one by its node, e.g. --reader " + matching.front().node};
}

ReaderChoice readerAsked(reader::platform::HidPlatform& hid, const ReaderQuestion& ask)
{
    const auto readers = reader::listReaders(hid);
    // A failed listing is treated like no choice: no path and no refusal, so the start goes on.
    if (!readers || readers->size() < 2) return {};
    const size_t picked = ask(*readers);
    // An index out of range falls back to the first reader: with two readers, 5 becomes 0.
    return {(*readers)[picked < readers->size() ? picked : 0].path, {}};
}

void handToLibraries(const ReaderChoice& choice)
{
    // Without a path the variable is left as it was, so a value inherited from the environment
    // stays.
    if (choice.path) ::setenv(reader::kChosenReaderVariable, choice.path->c_str(), 1);
}

}  // namespace corvane
