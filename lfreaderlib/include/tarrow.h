/*
 * Tarrow: the LF reader library for the USB HID RFID card reader (vendor
 * 0xFFFF, product 0x0035), over the reader's older command set.
 *
 * No DevOpen is needed before a command: each command searches for the
 * reader, opens it, makes one exchange (at least 250 ms), and closes it
 * again, whatever was open before. The library keeps one process-wide
 * state and writes nothing to any output. Calls from several threads are
 * serialised: a call blocks until the one running in another thread has
 * returned, its search and waits included. The library may still be called
 * from exit handlers and destructors of global objects; once loaded, it
 * stays loaded until the process ends (dlclose does not unload it).
 *
 * Results of the commands: 0 success; -1 the exchange failed or the answer
 * was refused; -2 no reader could be opened (nothing sent). Outputs are
 * written only on success. Byte arguments: only the low byte counts.
 * A null pointer where the library must read or write bytes gives -1
 * before any search, with nothing sent and nothing written (DevSetFeature
 * with length 0 reads nothing and sends a zero report).
 */
#ifndef TARROW_H
#define TARROW_H

#include <stdint.h>

#if defined(_WIN32)
#define TARROW_API __declspec(dllexport)
#else
#define TARROW_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Searches for the reader and opens it for DevSetFeature/DevGetFeature.
 * 0 opened; -1 no reader (or no permission to open it); -2 the HID
 * interfaces could not be listed. */
TARROW_API int32_t DevOpen(void);
TARROW_API void DevClose(void);
/* Sends length bytes (report id first, at most 256), zero-padded to the
 * reader's feature report length. 0 or -1. */
TARROW_API int32_t DevSetFeature(const uint8_t* data, uint32_t length);
/* Fetches one feature report into the library's buffer (not handed out).
 * 0 or -1. */
TARROW_API int32_t DevGetFeature(void);

/* data: room for the reader's feature report length less 5 bytes (at most
 * 251); length receives the count. Not terminated. */
TARROW_API int32_t DevGetVersion(uint8_t* data, uint8_t* length);
TARROW_API int32_t DevSetIDFormat(uint8_t code);
TARROW_API int32_t DevGetIDFormat(uint8_t* code);
TARROW_API int32_t DevSetICFormat(uint8_t code);
TARROW_API int32_t DevGetICFormat(uint8_t* code);
TARROW_API int32_t DevSetICFormat2(uint8_t code);
TARROW_API int32_t DevGetICFormat2(uint8_t* code);
TARROW_API int32_t DevSetEndFormat(uint8_t code);
TARROW_API int32_t DevSetMode(uint8_t mode);
/* Hands back every mode byte, 0 included. */
TARROW_API int32_t DevGetMode(uint8_t* mode);

/* The reader's 20-byte data block: exactly 20 bytes are read from, or
 * written to, data. */
TARROW_API int32_t DevWriteData(const uint8_t* data);
TARROW_API int32_t DevReadData(uint8_t* data);

/* Boilerplate kept for compatibility; unrelated to the reader. */
TARROW_API int32_t fnQuillon(void); /* returns 42 */
TARROW_API extern int32_t nQuillon; /* 0 */

#ifdef __cplusplus
}

class TARROW_API CQuillon {
public:
    CQuillon();
    CQuillon& operator=(const CQuillon&);
};
#endif

#endif /* TARROW_H */
