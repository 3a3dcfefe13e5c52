#include "reader_choice.h"

#include <cstdlib>
#include <cstring>

#include "reader/chosen_reader.h"
#include "reader/reader_selection.h"

namespace corvane {
namespace {

// The reader the window configures, out of those attached; nothing to say
// with one reader or none.
std::string namedReader(const reader::ReaderInfo& reader, size_t attached)
{
    if (attached < 2) return {};
    return "reader " + std::to_string(reader.position) + " of " + std::to_string(attached) + ": " +
           reader.node + (reader.serial ? ", serial " + *reader.serial : "");
}

std::string notOpened(const reader::ReaderInfo& reader, const std::string& selector)
{
    if (reader.accessible) return {};
    const int error = reader.whyNot ? reader.whyNot->systemError : 0;
    return "--reader " + selector + ": " + reader.node + " cannot be opened" +
           (error ? std::string(" (") + std::strerror(error) + ")" : "") +
           "; the window's commands would answer \"Connect Fail\"";
}

}  // namespace

ReaderChoice readerNamed(reader::platform::HidPlatform& hid, const std::string& selector)
{
    const auto readers = reader::attachedReaders(hid);
    if (!readers) return {std::nullopt, "--reader " + selector + ": the readers cannot be listed (" +
                                            readers.error().describe() + ")"};
    const std::vector<reader::ReaderInfo> matching = reader::readersMatching(*readers, selector);
    if (matching.size() == 1)
        return {matching.front().path, {}, namedReader(matching.front(), readers->size()),
                notOpened(matching.front(), selector)};
    if (matching.empty())
        return {std::nullopt, "--reader " + selector + ": no attached reader has this position, node, "
                              "sysfs path or serial number (" + std::to_string(readers->size()) +
                                  " attached)"};
    return {std::nullopt, "--reader " + selector + " fits " + std::to_string(matching.size()) +
                              " readers; name one by its node, e.g. --reader " + matching.front().node};
}

ReaderChoice readerAsked(reader::platform::HidPlatform& hid, const ReaderQuestion& ask)
{
    const auto readers = reader::attachedReaders(hid);  // numbered as corvanectl list does
    if (!readers || readers->size() < 2) return {};
    const size_t picked = ask(*readers);
    const reader::ReaderInfo& chosen = (*readers)[picked < readers->size() ? picked : 0];
    return {chosen.path, {}, namedReader(chosen, readers->size())};
}

void handToLibraries(const ReaderChoice& choice)
{
    // Without a path the variable is left as it was, so a value inherited from the environment
    // stays.
    if (choice.path) ::setenv(reader::kChosenReaderVariable, choice.path->c_str(), 1);
}

}  // namespace corvane
