// Searches for the reader with the library and prints what DevOpen says:
// its trace on standard output, then the result.
#include <cstdio>

#include "pellix.h"

int main()
{
    const int32_t status = DevOpen();
    std::printf("DevOpen returned %d", int(status));
    switch (status) {
    case 0: std::printf(" (reader opened)\n"); break;
    case -1: std::printf(" (no reader found, or it could not be opened for reading and writing)\n"); break;
    case -2: std::printf(" (the HID interfaces could not be listed)\n"); break;
    default: std::printf("\n"); break;
    }
    DevClose();
    return status == 0 ? 0 : 1;
}
