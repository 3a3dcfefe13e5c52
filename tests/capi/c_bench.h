/* The umockdev bench for tests written in C: virtual readers attached as
 * hidraw nodes in this process (run under umockdev-wrapper), reached by
 * libcorvane and by programs this process starts. One bench at a time. */
#ifndef C_BENCH_H
#define C_BENCH_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The reader misbehaving as asked. */
enum c_bench_fault { C_BENCH_WELL, C_BENCH_REFUSES, C_BENCH_KEEPS_SETTINGS };

/* What a virtual reader holds. */
struct c_bench_settings {
    uint8_t id_formats[16];
    size_t id_count;
    uint8_t ic_formats[16];
    size_t ic_count;
    int enter;
    int mode;
    int end_format;
    uint8_t block[20];
};

/* Makes the bench; 0 when umockdev-wrapper runs this process. */
int c_bench_start(void);
void c_bench_stop(void);
/* Attaches a reader (serial NULL: none); returns its index from 0. */
int c_bench_attach(const char *serial, enum c_bench_fault fault);
/* Its node's file is removed while udev still lists it: it cannot be opened. */
int c_bench_make_unopenable(int index);
/* Pulls its cable when a request arrives after this many. */
void c_bench_unplug_after(int index, size_t requests);
/* Calls hook(user) as request number `at` (from 1) arrives, before it is answered. */
void c_bench_on_request(int index, size_t at, void (*hook)(void *), void *user);
/* Tells udev's listeners that the reader was plugged in. */
void c_bench_announce(int index);
size_t c_bench_requests(int index);
struct c_bench_settings c_bench_held(int index);
/* Its node, "/dev/hidrawN". */
const char *c_bench_node(int index);

#ifdef __cplusplus
}
#endif

#endif
