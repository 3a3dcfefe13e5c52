/* Calls every C function of one shipped library on the reader, in one
 * order, and prints what each returns and hands back: the program a
 * recording of both libraries is made with and replayed against
 * (recording_round_trip.sh). Built once against each header (TARROW
 * chooses the LF library). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifdef TARROW
#include "tarrow.h"
#else
#include "pellix.h"
#endif

/* Turns each library call into one line of text: its name, its status and, where a length is
   given, the bytes in hex. DevOpen comes first, and if it fails the run ends there with exit
   status 1. Later failures do not stop the run: they show only in their own line, and the exit
   status is still 0. Setters run before the getters that match them, so reordering calls can
   change the printed text. */
static void show(const char* call, int32_t status, const uint8_t* data, size_t length)
{
    printf("%s -> %d", call, (int)status);
    /* " : " goes before the first byte and a space before the others, so status 0 with bytes 02 05
       ends in "-> 0 : 02 05"; length 0 adds nothing. */
    for (size_t i = 0; i < length; ++i) printf("%s%02X", i ? " " : " : ", data[i]);
    printf("\n");
}

int main(void)
{
    uint8_t data[256];
    uint8_t length = 0;
    const uint8_t request[] = {0x01, 0xA5, 0x01, 0x00, 0x01, 0x5A};
    int32_t status = DevOpen();
    /* Length 0 matters here: data is not yet initialised and must not be read. */
    show("DevOpen", status, data, 0);
    if (status != 0) return 1;

    /* A known fill makes bytes a call leaves untouched print as EE, not as stack contents that
       vary between runs. */
    memset(data, 0xEE, sizeof data);
    show("DevGetVersion", DevGetVersion(data, &length), data, length);
    show("DevSetFeature", DevSetFeature(request, sizeof request), data, 0);
#ifdef TARROW
    uint8_t code = 0;
    show("DevGetFeature", DevGetFeature(), data, 0);
    show("DevSetIDFormat", DevSetIDFormat(3), data, 0);
    show("DevGetIDFormat", DevGetIDFormat(&code), &code, 1);
    show("DevSetICFormat", DevSetICFormat(2), data, 0);
    show("DevGetICFormat", DevGetICFormat(&code), &code, 1);
    show("DevSetICFormat2", DevSetICFormat2(4), data, 0);
    show("DevGetICFormat2", DevGetICFormat2(&code), &code, 1);
    show("DevSetEndFormat", DevSetEndFormat(1), data, 0);
    show("DevSetMode", DevSetMode(2), data, 0);
    show("DevGetMode", DevGetMode(&code), &code, 1);
    uint8_t block[20];
    /* Twenty different bytes, 0x30 to 0x43, so a shifted or swapped byte would show. */
    for (size_t i = 0; i < sizeof block; ++i) block[i] = (uint8_t)(0x30 + i);
    show("DevWriteData", DevWriteData(block), block, 0);
    /* Clears the written pattern, so it cannot pass for bytes DevReadData handed back. */
    memset(block, 0, sizeof block);
    show("DevReadData", DevReadData(block), block, sizeof block);
#else
    const uint8_t codes[] = {2, 5};
    uint8_t value = 0;
    /* Filled again because DevGetVersion was given the same buffer, and all 33 bytes are printed
       whatever the status. */
    memset(data, 0xEE, sizeof data);
    show("DevGetFeature", DevGetFeature(data), data, 33);
    show("DevSetIDFormat", DevSetIDFormat(codes, 2), data, 0);
    length = 0;
    show("DevGetIDFormat", DevGetIDFormat(data, &length), data, length);
    show("DevSetICFormat", DevSetICFormat(codes, 1), data, 0);
    length = 0;
    show("DevGetICFormat", DevGetICFormat(data, &length), data, length);
    /* Passes only the second code, 5, where the call before passed only 2. */
    show("DevSetICFormat2", DevSetICFormat2(codes + 1, 1), data, 0);
    length = 0;
    show("DevGetICFormat2", DevGetICFormat2(data, &length), data, length);
    show("DevSetEnter", DevSetEnter(1), data, 0);
    show("DevGetEnter", DevGetEnter(&value), &value, 1);
    show("DevSetMode", DevSetMode(1), data, 0);
    show("DevGetMode", DevGetMode(&value), &value, 1);
#endif
    show("fnQuillon", fnQuillon(), data, 0);
    DevClose();
    /* The 0 is a constant, not a result of DevClose. */
    show("DevClose", 0, data, 0);
    return 0;
}
