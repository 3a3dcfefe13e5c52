/*
 * Supplies the system error number behind a reader's inaccessibility, 0 when no reason is
 * recorded.
 */
#include "provision/reader_list.h"

namespace provision {

int openErrorOf(const ReaderInfo& reader)
{
    return reader.whyNot ? reader.whyNot->systemError : 0;
}

}  // namespace provision
