/* An LF reader library that lacks DevSetIDFormat: the program must refuse
 * to start with it. */
#include <stdint.h>

__attribute__((visibility("default"))) int32_t DevGetIDFormat(uint8_t* code)
{
    (void)code;
    return -1;
}
