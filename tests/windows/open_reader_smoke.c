/* Calls DevOpen of pellix.dll, bound at load time by name as its callers
 * bind it, and prints the result after the library's trace. Standard
 * output is switched to binary first, so the trace arrives byte for byte
 * as the library wrote it, "\r\n" line ends included, not with the "\r"
 * the C run time's text mode adds before each "\n". */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "pellix.h"

int main(void)
{
    _setmode(_fileno(stdout), _O_BINARY);
    const int32_t status = DevOpen();
    DevClose();
    printf("DevOpen returned %d\n", (int)status);
    return 0;
}
