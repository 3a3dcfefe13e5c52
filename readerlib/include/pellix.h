/*
 * Pellix: configuration of the USB HID RFID card reader (vendor 0xFFFF,
 * product 0x0035) over its newer command set.
 *
 * Call DevOpen first: it finds the reader among the machine's HID interfaces
 * and keeps it open for every later call until DevClose. Each command makes
 * one request/response exchange of at least 200 ms and blocks the caller.
 * The library keeps one process-wide state. Calls from several threads are
 * serialised: a call blocks until the one running in another thread has
 * returned, its waits included. The library may still be called from exit
 * handlers and destructors of global objects; once loaded, it stays loaded
 * until the process ends (dlclose does not unload it).
 *
 * Results: 0 success; -1 the exchange failed or the reader refused;
 * -2 an argument out of range (nothing sent); -3 a format code above the
 * list's limit (nothing sent). Outputs are written only on success.
 * A null pointer where the library must read or write bytes gives -1 with
 * nothing sent and nothing written (a list count out of range still gives
 * -2 first; DevSetFeature with len 0 reads nothing and sends a zero report).
 * The library writes progress lines to standard output.
 */
#ifndef PELLIX_H
#define PELLIX_H

#include <stdint.h>

#if defined(_WIN32)
#define PELLIX_API __declspec(dllexport)
#else
#define PELLIX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Searches for the reader and opens it, closing any reader opened before.
 * 0 opened; -1 no reader (or it could not be opened for reading and writing,
 * e.g. no permission on its hidraw node); -2 the HID interfaces could not be
 * listed. */
PELLIX_API int32_t DevOpen(void);
/* Closes the reader; harmless when none is open. */
PELLIX_API void DevClose(void);

/* Sends len bytes (report id first, at most 33) as one feature report,
 * zero-padded to the reader's feature report length. 0 or -1. */
PELLIX_API int32_t DevSetFeature(const uint8_t* data, uint32_t len);
/* Reads one feature report (the id asked for is the first byte of the last
 * report sent or read) into data, which needs room for 33 bytes. 0 or -1. */
PELLIX_API int32_t DevGetFeature(uint8_t* data);

/* List getters: data needs room for 26 bytes; length receives the count.
 * 0 or -1. An answer carrying more than 26 bytes is refused with -1 and
 * nothing is written to data or length. */
PELLIX_API int32_t DevGetVersion(uint8_t* data, uint8_t* length);
PELLIX_API int32_t DevGetICFormat(uint8_t* data, uint8_t* length);
PELLIX_API int32_t DevGetICFormat2(uint8_t* data, uint8_t* length);
PELLIX_API int32_t DevGetIDFormat(uint8_t* data, uint8_t* length);

/* List setters: count codes, in order. 4-byte-UID IC formats: 1..7 codes of
 * 0..7; 7-byte-UID IC formats: 1..4 codes of 0..4; ID formats: 1..9 codes of
 * 0..9. 0, -1, -2 (count), -3 (a code). */
PELLIX_API int32_t DevSetICFormat(const uint8_t* codes, uint8_t count);
PELLIX_API int32_t DevSetICFormat2(const uint8_t* codes, uint8_t count);
PELLIX_API int32_t DevSetIDFormat(const uint8_t* codes, uint8_t count);

/* Enter (prefix) setting: any byte. 0 or -1. */
PELLIX_API int32_t DevSetEnter(uint8_t value);
PELLIX_API int32_t DevGetEnter(uint8_t* value);

/* Working mode: 1 LF only, 2 HF only, 3 both. DevSetMode: 0, -1, -2 (mode).
 * DevGetMode: 0, or -1 (a reported mode of 0 is stored and gives -1). */
PELLIX_API int32_t DevSetMode(uint8_t mode);
PELLIX_API int32_t DevGetMode(uint8_t* mode);

/* Boilerplate kept for compatibility; unrelated to the reader. */
PELLIX_API int32_t fnQuillon(void); /* returns 42 */
PELLIX_API extern int32_t nQuillon; /* 0 */

#ifdef __cplusplus
}

class PELLIX_API CQuillon {
public:
    CQuillon();
    CQuillon& operator=(const CQuillon&);
};
#endif

#endif /* PELLIX_H */
