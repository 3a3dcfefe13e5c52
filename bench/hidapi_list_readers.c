/* The readers as a program built on hidapi lists them: hidapi's search
 * filtered by the reader's vendor and product, each interface found
 * printed as its node and serial number. The benchmarks time it as a
 * whole process beside `corvanectl list`. */
#include <hidapi/hidapi.h>
#include <stdio.h>

enum { kReaderVendor = 0xFFFF, kReaderProduct = 0x0035 };

int main(void)
{
    if (hid_init() != 0) {
        fputs("hid_init failed\n", stderr);
        return 1;
    }
    struct hid_device_info* readers = hid_enumerate(kReaderVendor, kReaderProduct);
    for (const struct hid_device_info* reader = readers; reader; reader = reader->next)
        printf("%s  serial %ls\n", reader->path,
               reader->serial_number ? reader->serial_number : L"-");
    hid_free_enumeration(readers);
    hid_exit();
    return 0;
}
