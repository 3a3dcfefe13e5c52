#include "pellix_library.h"

namespace reader {

PellixLibrary::PellixLibrary(platform::HidPlatform& hid, TraceSink* trace)
    : hid_(hid), trace_(trace)
{
    commands_.setObserver(&trace_);
}

int32_t PellixLibrary::open()
{
    return openFirstReader(hid_, &trace_, connection_);
}

void PellixLibrary::close()
{
    connection_.close();
    trace_.search({.step = SearchStep::Closed});
}

}  // namespace reader
