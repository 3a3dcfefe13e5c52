#include "provision/problem.h"

namespace provision {

const char* problemWord(Problem problem)
{
    switch (problem) {
    case Problem::None: return "";
    case Problem::BadInput: return "bad_input";
    case Problem::NoReader: return "no_reader";
    case Problem::NoAccess: return "no_access";
    case Problem::Refused: return "refused";
    case Problem::TransferFailed: return "transfer_failed";
    case Problem::Ambiguous: return "ambiguous";
    case Problem::Interrupted: return "interrupted";
    case Problem::LedgerLost: return "ledger_lost";
    }
    return "";
}

int statusNumber(Problem problem)
{
    switch (problem) {
    case Problem::None: return 0;
    case Problem::BadInput: return 1;
    case Problem::NoReader: return 2;
    case Problem::NoAccess: return 3;
    case Problem::Refused: return 4;
    case Problem::TransferFailed: return 5;
    case Problem::Ambiguous: return 6;
    case Problem::Interrupted: return 130;
    case Problem::LedgerLost: return 5;
    }
    return 5;
}

}  // namespace provision
