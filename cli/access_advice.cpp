/*
 * Builds the messages for readers that cannot be opened, in a form for one reader, a short line
 * and a summary for several; the two longer forms end in the same udev advice.
 */
#include "access_advice.h"

#include <cstring>

namespace corvanectl {

namespace {

std::string grantingAdvice(const reader::ReaderInfo& reader)
{
    return "Install the udev rule that grants the user at the seat access to the reader:\n"
           "  " + reader::accessHint(reader) +
           "\n(the rule 70-rfid-reader.rules ships in the library package and in packaging/ of "
           "the sources)";
}

}  // namespace

std::string accessAdvice(const reader::ReaderInfo& reader, int systemError)
{
    // A zero systemError means no error number is known; strerror would describe it as a success.
    return reader.node + " cannot be opened for reading and writing (" +
           (systemError ? std::strerror(systemError) : "no access") + "). " + grantingAdvice(reader);
}

std::string notAccessible(int systemError)
{
    return std::string("not accessible: ") + (systemError ? std::strerror(systemError) : "no access");
}

std::string accessAdviceOnce(const std::vector<reader::ReaderInfo>& readers)
{
    std::string nodes;
    for (const reader::ReaderInfo& reader : readers) nodes += (nodes.empty() ? "" : ", ") + reader.node;
    // The hint is taken from the first reader, so the list must not be empty.
    return nodes + " cannot be opened for reading and writing. " + grantingAdvice(readers.front());
}

}  // namespace corvanectl
