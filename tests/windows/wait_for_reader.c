/* Waits until Wine offers the reader as a HID interface, for at most the
 * seconds given (default 30): Wine's HID bus adds the hidraw nodes it found
 * at start after Wine has started, so a program run at once may search
 * before the reader is there. Exits 0 once it is there, 1 when it never
 * came. Uses SetupAPI directly, not the libraries, so that the search
 * traced by a test is the library's first. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <hidsdi.h>
#include <setupapi.h>

/* How Wine's HID class names the reader's interface in its device path. */
static const char kReaderInPath[] = "vid_ffff&pid_0035";

static int readerOffered(void)
{
    GUID hid;
    HidD_GetHidGuid(&hid);
    const HDEVINFO set = SetupDiGetClassDevsA(&hid, NULL, NULL, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;
    int found = 0;
    SP_DEVICE_INTERFACE_DATA data = {sizeof data};
    for (DWORD i = 0; !found && SetupDiEnumDeviceInterfaces(set, NULL, &hid, i, &data); ++i) {
        union {
            SP_DEVICE_INTERFACE_DETAIL_DATA_A detail;
            char room[1024];
        } record;
        record.detail.cbSize = sizeof record.detail;
        if (!SetupDiGetDeviceInterfaceDetailA(set, &data, &record.detail, sizeof record, NULL, NULL))
            continue;
        CharLowerA(record.detail.DevicePath);
        found = strstr(record.detail.DevicePath, kReaderInPath) != NULL;
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? atoi(argv[1]) : 30;
    for (int waited = 0; waited < seconds * 20; ++waited) {
        if (readerOffered()) return 0;
        Sleep(50);
    }
    printf("Wine offered no reader within %d seconds\n", seconds);
    return 1;
}
