/*
 * Calls the exports of a loaded reader DLL and prints one line for each call. A helper looks its
 * export up by name, casts it to the call type and runs it; getters first fill their buffers with
 * CANARY, so that what the call wrote can be told from what it left. The status and any bytes then
 * pass through printStatus or printStatusAndOutput to printCall, which writes the line.
 * loadReaderDll must come first, since its ReaderDll supplies both the module and the line's first
 * word. A library or export that cannot be found ends the program with exit code 1.
 */
#include "reader_dlls.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

ReaderDll loadReaderDll(const char* name, const char* file)
{
    ReaderDll dll = {name, LoadLibraryA(file)};
    if (!dll.module) {
        printf("cannot load %s: error %lu\n", file, (unsigned long)GetLastError());
        exit(1);
    }
    return dll;
}

AnyFunction exportOf(const ReaderDll* dll, const char* name)
{
    /* The type is lost here, so the caller must cast the result back to the export's exact
       signature before calling it. */
    const FARPROC address = GetProcAddress(dll->module, name);
    if (!address) {
        printf("%s exports no %s\n", dll->name, name);
        exit(1);
    }
    return (AnyFunction)address;
}

void hexBytes(char* text, const uint8_t* bytes, size_t count)
{
    /* Terminated at once, so a count of 0 yields an empty string. */
    char* end = text;
    *end = '\0';
    /* sprintf returns what it wrote, 2 characters for the first byte and 3 for each later one, so
       end stays on the terminator: 01 A5 takes 5 characters. */
    for (size_t i = 0; i < count; ++i) end += sprintf(end, i ? " %02X" : "%02X", bytes[i]);
}

void listResult(char* text, const uint8_t* data, size_t room, uint8_t length)
{
    size_t untouched = 0;
    while (untouched < room && data[untouched] == CANARY) ++untouched;
    /* Both must be untouched: a length of 0xEE (238) beside changed data is still printed as a
       list. */
    if (length == CANARY && untouched == room) {
        strcpy(text, "nothing written");
    } else if (length >= room) {
        /* With no room for that many bytes, the length is printed alone, which also keeps
           data[length] below inside the buffer. */
        sprintf(text, "length %u", (unsigned)length);
    } else {
        const int prefix = sprintf(text, "%u: ", (unsigned)length);
        hexBytes(text + prefix, data, length);
        if (data[length] != CANARY) strcat(text, " and more");
    }
}

void printCall(const ReaderDll* dll, const char* function, const char* arguments,
               const char* result)
{
    /* The extra space appears only with arguments: "pellix DevOpen: -> 0", but "pellix DevSetMode:
       01 -> 0". */
    printf("%s %s: %s%s-> %s\n", dll->name, function, arguments, *arguments ? " " : "", result);
    /* Pushes the line out before the next call, so that it keeps its place among the library's own
       trace lines. */
    fflush(stdout);
}

void printStatus(const ReaderDll* dll, const char* function, const char* arguments,
                 int32_t status)
{
    char result[16];
    sprintf(result, "%d", (int)status);
    printCall(dll, function, arguments, result);
}

void printStatusAndOutput(const ReaderDll* dll, const char* function, const char* arguments,
                          int32_t status, const char* output)
{
    char result[1024];
    snprintf(result, sizeof result, "%d, %s", (int)status, output);
    printCall(dll, function, arguments, result);
}

/* Room for any list a getter hands back (the LF library's version: the
 * feature report length less 5, at most 251). */
enum { kListRoom = 256 };

void openReader(const ReaderDll* dll)
{
    printStatus(dll, "DevOpen", "", ((Status)exportOf(dll, "DevOpen"))());
}

void closeReader(const ReaderDll* dll)
{
    ((Procedure)exportOf(dll, "DevClose"))();
    printCall(dll, "DevClose", "", "done");
}

void setList(const ReaderDll* dll, const char* name, const uint8_t* codes, uint8_t count)
{
    /* A uint8_t count is at most 255, which needs 765 characters with the terminator. */
    char arguments[3 * 256];
    hexBytes(arguments, codes, count);
    printStatus(dll, name, arguments, ((SetList)exportOf(dll, name))(codes, count));
}

void getList(const ReaderDll* dll, const char* name)
{
    uint8_t data[kListRoom];
    uint8_t length = CANARY;
    memset(data, CANARY, sizeof data);
    const int32_t status = ((GetList)exportOf(dll, name))(data, &length);
    char output[3 * kListRoom + 32];
    /* The room of 256 exceeds any uint8_t length, so data[length] always exists. */
    listResult(output, data, sizeof data, length);
    printStatusAndOutput(dll, name, "", status, output);
}

void setValue(const ReaderDll* dll, const char* name, uint8_t value)
{
    char argument[4];
    hexBytes(argument, &value, 1);
    printStatus(dll, name, argument, ((SetValue)exportOf(dll, name))(value));
}

void getValue(const ReaderDll* dll, const char* name)
{
    /* A value the call leaves alone is printed as EE. */
    uint8_t value = CANARY;
    const int32_t status = ((GetValue)exportOf(dll, name))(&value);
    char output[4];
    hexBytes(output, &value, 1);
    printStatusAndOutput(dll, name, "", status, output);
}

void setFeature(const ReaderDll* dll, const uint8_t* report, uint32_t length)
{
    /* Holds the text of up to 64 bytes; a longer report needs a larger array. */
    char arguments[3 * 64];
    hexBytes(arguments, report, length);
    printStatus(dll, "DevSetFeature", arguments,
                ((SetFeature)exportOf(dll, "DevSetFeature"))(report, length));
}

/* The count bytes a call writes into the caller's buffer, and " and more"
 * when it wrote past them. */
void getBytes(const ReaderDll* dll, const char* name, size_t count)
{
    /* count must stay below 64, because the byte after the expected ones is checked too. */
    uint8_t data[64];
    memset(data, CANARY, sizeof data);
    const int32_t status = ((GetBytes)exportOf(dll, name))(data);
    char output[3 * 64 + 16];
    hexBytes(output, data, count);
    if (data[count] != CANARY) strcat(output, " and more");
    printStatusAndOutput(dll, name, "", status, output);
}
