/* Both reader DLLs in one program, bound by name at run time: they export
 * the same names, so a program that uses both cannot link them both at
 * load time. The programs print one line per call for the scripts to
 * compare:
 *
 *     LIBRARY EXPORT: ARGUMENTS -> RESULT
 *
 * RESULT is the status, then what the call handed back, in hexadecimal. */
#ifndef READER_DLLS_H
#define READER_DLLS_H

#include <stddef.h>
#include <stdint.h>

#include <windows.h>

/* What a caller's buffer holds before a call, so that bytes it wrote show. */
#define CANARY 0xEE

typedef struct {
    const char* name; /* "pellix" or "tarrow", the first word of each line */
    HMODULE module;
} ReaderDll;

/* Loads FILE as Windows programs do, beside the program first; exits the
 * program when it cannot. */
ReaderDll loadReaderDll(const char* name, const char* file);
/* The address of an export, to be cast to its type; exits the program
 * when it is missing. */
typedef void (*AnyFunction)(void);
AnyFunction exportOf(const ReaderDll* dll, const char* name);

/* Writes count bytes as "01 A5 ..." into text (room for 3 * count + 1). */
void hexBytes(char* text, const uint8_t* bytes, size_t count);
/* "LENGTH: BYTES" for a list handed back with its length, followed by
 * " and more" when the call wrote past that length; "nothing written" when
 * the call left both alone. */
void listResult(char* text, const uint8_t* data, size_t room, uint8_t length);

void printCall(const ReaderDll* dll, const char* function, const char* arguments,
               const char* result);
void printStatus(const ReaderDll* dll, const char* function, const char* arguments,
                 int32_t status);
void printStatusAndOutput(const ReaderDll* dll, const char* function, const char* arguments,
                          int32_t status, const char* output);

/* The call types of the exports both programs call. */
typedef int32_t (*Status)(void);
typedef void (*Procedure)(void);
typedef int32_t (*SetList)(const uint8_t* codes, uint8_t count);
typedef int32_t (*GetList)(uint8_t* data, uint8_t* length);
typedef int32_t (*SetValue)(uint8_t value);
typedef int32_t (*GetValue)(uint8_t* value);
typedef int32_t (*SetFeature)(const uint8_t* data, uint32_t length);
typedef int32_t (*GetBytes)(uint8_t* data);
typedef int32_t (*PutBytes)(const uint8_t* data);

/* One call each, printed: the arguments as given, what it handed back
 * after the status. */
void openReader(const ReaderDll* dll);
void closeReader(const ReaderDll* dll);
void setList(const ReaderDll* dll, const char* name, const uint8_t* codes, uint8_t count);
void getList(const ReaderDll* dll, const char* name);
void setValue(const ReaderDll* dll, const char* name, uint8_t value);
void getValue(const ReaderDll* dll, const char* name);
void setFeature(const ReaderDll* dll, const uint8_t* report, uint32_t length);
/* The count bytes a call writes into the caller's buffer, and " and more"
 * when it wrote past them. */
void getBytes(const ReaderDll* dll, const char* name, size_t count);

#endif
