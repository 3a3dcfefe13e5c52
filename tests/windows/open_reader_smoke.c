/* Calls DevOpen of pellix.dll, bound at load time by name as its callers
 * bind it, and prints the result after the library's trace. */
#include <stdio.h>

#include "pellix.h"

int main(void)
{
    const int32_t status = DevOpen();
    DevClose();
    printf("DevOpen returned %d\n", (int)status);
    return 0;
}
