#include "access_advice.h"

#include <cstring>

namespace corvanectl {

std::string accessAdvice(const reader::ReaderInfo& reader, int systemError)
{
    return reader.node + " cannot be opened for reading and writing (" +
           (systemError ? std::strerror(systemError) : "no access") +
           "). Install the udev rule that grants the user at the seat access to the reader:\n"
           "  " + reader::accessHint(reader) +
           "\n(the rule 70-rfid-reader.rules ships in the library package and in packaging/ of "
           "the sources)";
}

}  // namespace corvanectl
