/*
 * Gives the system error recorded for an unopened reader, or 0.
 */
#include "reader_list.h"

namespace corvanectl {

int openErrorOf(const ReaderInfo& reader)
{
    return reader.whyNot ? reader.whyNot->systemError : 0;
}

}  // namespace corvanectl
