/* Calls every export of pellix.dll and then of tarrow.dll on the reader
 * the program finds, and prints each call as reader_dlls.h describes.
 * Setters come before their getters, so that each getter hands back what
 * was written. The reader library's trace lines come in between. */
#include <stdint.h>

#include "reader_dlls.h"

/* The boilerplate's C++ members take their object as a hidden first
 * argument. In a 32-bit build they are thiscall: the object in ECX, the
 * rest on the stack, popped by the member. C says that as fastcall, which
 * passes the first two arguments in ECX and EDX, with EDX left unused. */
#if defined(__i386__)
#define MEMBER __attribute__((fastcall))
#define UNUSED_EDX_PARAMETER int unusedEdx,
#define UNUSED_EDX 0,
#else
#define MEMBER
#define UNUSED_EDX_PARAMETER
#define UNUSED_EDX
#endif
typedef void(MEMBER* Constructor)(void* self);
typedef void*(MEMBER* Assignment)(void* self, UNUSED_EDX_PARAMETER const void* other);

static void callBoilerplate(const ReaderDll* dll)
{
    printStatus(dll, "fnQuillon", "", ((Status)exportOf(dll, "fnQuillon"))());
    const int32_t* n = (const int32_t*)(uintptr_t)exportOf(dll, "nQuillon");
    printStatus(dll, "nQuillon", "", *n);
    unsigned char object[8], other[8];
    ((Constructor)exportOf(dll, "_ZN8CQuillonC1Ev"))(object);
    printCall(dll, "CQuillon::CQuillon()", "complete object", "constructed");
    ((Constructor)exportOf(dll, "_ZN8CQuillonC2Ev"))(object);
    printCall(dll, "CQuillon::CQuillon()", "base object", "constructed");
    const void* assigned = ((Assignment)exportOf(dll, "_ZN8CQuillonaSERKS_"))(object, UNUSED_EDX other);
    printCall(dll, "CQuillon::operator=(CQuillon const&)", "",
              assigned == object ? "*this" : "another object");
}

static void callThePellixExports(void)
{
    static const uint8_t ic[] = {1, 7}, ic2[] = {1, 4}, id[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    static const uint8_t getMode[] = {0x01, 0xA5, 0x0B, 0x00, 0x0B, 0x5A};
    const ReaderDll pellix = loadReaderDll("pellix", "pellix.dll");
    callBoilerplate(&pellix);
    openReader(&pellix);
    getList(&pellix, "DevGetVersion");
    setList(&pellix, "DevSetICFormat", ic, sizeof ic);
    getList(&pellix, "DevGetICFormat");
    setList(&pellix, "DevSetICFormat2", ic2, sizeof ic2);
    getList(&pellix, "DevGetICFormat2");
    setList(&pellix, "DevSetIDFormat", id, sizeof id);
    getList(&pellix, "DevGetIDFormat");
    setValue(&pellix, "DevSetEnter", 1);
    getValue(&pellix, "DevGetEnter");
    setValue(&pellix, "DevSetMode", 1);
    getValue(&pellix, "DevGetMode");
    setFeature(&pellix, getMode, sizeof getMode);
    getBytes(&pellix, "DevGetFeature", 33);
    closeReader(&pellix);
    getValue(&pellix, "DevGetMode");  /* nothing open: nothing sent */
}

static void callTheTarrowExports(void)
{
    static const uint8_t getMode[] = {0x01, 0xA5, 0x24, 0x00, 0x24, 0x5A};
    uint8_t block[20];
    for (int i = 0; i < 20; ++i) block[i] = (uint8_t)(i + 1);
    const ReaderDll tarrow = loadReaderDll("tarrow", "tarrow.dll");
    callBoilerplate(&tarrow);
    openReader(&tarrow);
    setFeature(&tarrow, getMode, sizeof getMode);
    printStatus(&tarrow, "DevGetFeature", "", ((Status)exportOf(&tarrow, "DevGetFeature"))());
    closeReader(&tarrow);
    setFeature(&tarrow, getMode, sizeof getMode);  /* nothing open: nothing sent */
    /* Each command finds and opens the reader itself. */
    getList(&tarrow, "DevGetVersion");
    setValue(&tarrow, "DevSetIDFormat", 5);
    getValue(&tarrow, "DevGetIDFormat");
    setValue(&tarrow, "DevSetICFormat", 2);
    getValue(&tarrow, "DevGetICFormat");
    setValue(&tarrow, "DevSetICFormat2", 3);
    getValue(&tarrow, "DevGetICFormat2");
    setValue(&tarrow, "DevSetEndFormat", 1);
    setValue(&tarrow, "DevSetMode", 2);
    getValue(&tarrow, "DevGetMode");
    char arguments[3 * 20];
    hexBytes(arguments, block, sizeof block);
    printStatus(&tarrow, "DevWriteData", arguments,
                ((PutBytes)exportOf(&tarrow, "DevWriteData"))(block));
    getBytes(&tarrow, "DevReadData", 20);
}

int main(void)
{
    callThePellixExports();
    callTheTarrowExports();
    return 0;
}
