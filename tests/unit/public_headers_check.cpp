// An application's view of the core: every public header, linked to the
// core alone. The backend interface and the backends' headers are the
// core's own, out of its sight; the platform is an object it holds by a
// handle whose type it never sees whole.
#include <cstdio>

#include "reader/chosen_reader.h"
#include "reader/error.h"
#include "reader/event_text.h"
#include "reader/host.h"
#include "reader/interface_record.h"
#include "reader/observer.h"
#include "reader/reader.h"
#include "reader/reader_selection.h"
#include "reader/vocabulary.h"

namespace {

int faults = 0;

[[maybe_unused]] void visible(const char* header)
{
    std::fprintf(stderr, "%s is among the headers an application sees\n", header);
    ++faults;
}

}  // namespace

int main()
{
#if __has_include("hid_platform.h") || __has_include("reader/hid_platform.h")
    visible("the backend interface hid_platform.h");
#endif
#if __has_include("hidraw_platform.h") || __has_include("fake_platform.h") || __has_include("sysfs_tree.h")
    visible("a backend's header");
#endif
#if __has_include("discovery.h") || __has_include("exchange.h")
    visible("a header of the core's inner parts");
#endif
    // Made and destroyed through the handle alone.
    reader::PlatformHandle hid = reader::systemPlatform();
    if (!hid) ++faults;
    hid.reset();
    return faults == 0 ? 0 : 1;
}
