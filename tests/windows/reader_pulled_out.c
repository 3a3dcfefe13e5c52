/* Both libraries on a reader that is pulled out after two requests
 * (reader-sim --unplug-after 2): the reader library opens it and sets the
 * mode, the LF library sets the mode, and the reader is gone when the
 * next request arrives. The LF library's command that meets it gone, and
 * the reader library's next command on the connection it holds, fail
 * without waiting for a reader that will not answer. Each call is printed
 * as reader_dlls.h describes. */
#include "reader_dlls.h"

int main(void)
{
    const ReaderDll pellix = loadReaderDll("pellix", "pellix.dll");
    const ReaderDll tarrow = loadReaderDll("tarrow", "tarrow.dll");
    openReader(&pellix);
    setValue(&pellix, "DevSetMode", 1);
    setValue(&tarrow, "DevSetMode", 2);
    getValue(&tarrow, "DevGetMode");
    getValue(&pellix, "DevGetMode");
    closeReader(&pellix);
    return 0;
}
