/* A program built against an installed reader library, as a developer
 * would: finds the reader and prints its firmware version. Built once per
 * library (READER_TARROW selects the LF library's header). */
#include <stdio.h>

#ifdef READER_TARROW
#include <tarrow.h>
#else
#include <pellix.h>
#endif

int main(void)
{
    uint8_t version[256] = {0}; /* the larger of the two libraries' needs */
    uint8_t length = 0;
    if (DevOpen() != 0) {
        fprintf(stderr, "consumer: no reader\n");
        return 1;
    }
    if (DevGetVersion(version, &length) != 0) {
        fprintf(stderr, "consumer: no version\n");
        DevClose();
        return 1;
    }
    printf("reader version: %.*s\n", (int)length, (const char*)version);
    DevClose();
    return 0;
}
