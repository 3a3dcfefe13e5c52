// Every command, in the order --help lists them. A new command is a file in
// this folder that defines make<Name>Command() and one line here.
#pragma once

#define CORVANECTL_EACH_COMMAND(X) \
    X(List)                        \
    X(Show)                        \
    X(Set)                         \
    X(Apply)                       \
    X(Data)                        \
    X(Raw)                         \
    X(Scan)                        \
    X(Doctor)                      \
    X(Ledger)
