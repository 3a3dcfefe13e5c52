/* libcorvane: the USB HID RFID card reader's configuration as a C library.
 *
 * A context lists the attached readers and opens them; a reader applies a
 * profile (what `corvanectl show --json` prints), reads and writes single
 * settings of both command sets and the data block, and records what it
 * applied in a provisioning ledger. The JSON the calls hand out comes from
 * corvanectl's own code: corvane_list_json() and corvane_show_json() give
 * the bytes corvanectl prints, corvane_apply_json() the reader's object of
 * `corvanectl --json --all apply`.
 *
 * Statuses: every call that can fail returns 0 on success or one of the
 * negative CORVANE_E_* statuses below; corvane_strerror() names each one and
 * corvane_context_error() gives the last failure on a context in
 * corvanectl's words. A call that fails writes nothing into its output
 * parameters unless its description says otherwise, and a null pointer
 * where one is required is CORVANE_E_BAD_INPUT with nothing sent.
 *
 * Memory: text handed out through a char ** parameter belongs to the
 * caller, who frees it with corvane_free().
 *
 * Threads: a context and the readers opened on it are used by one thread
 * at a time; contexts are independent, so each thread of use has its own
 * context (and its readers), and several contexts may work at the same
 * time, each on its own readers. corvane_version(), corvane_strerror() and
 * corvane_interrupt() may be called from any thread; corvane_interrupt()
 * also from a signal handler. Callbacks run on the thread of the call that
 * caused them and must not call into the same context.
 *
 * No C++ exception and no abort leaves the library: a failure inside is a
 * status.
 */
#ifndef CORVANE_CORVANE_H
#define CORVANE_CORVANE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CORVANE_API __attribute__((visibility("default")))
#else
#define CORVANE_API
#endif

/* The statuses: -1 to -6 are corvanectl's exit statuses 1 to 6. */
#define CORVANE_OK 0
#define CORVANE_E_BAD_INPUT (-1)       /* bad input (a ledger that cannot be used included); nothing sent */
#define CORVANE_E_NO_READER (-2)       /* no reader attached, or none fits the selector */
#define CORVANE_E_NO_ACCESS (-3)       /* a reader is there but cannot be opened (the udev rule) */
#define CORVANE_E_REFUSED (-4)         /* the reader refused or answered wrongly */
#define CORVANE_E_TRANSFER_FAILED (-5) /* a transfer failed or the reader went away */
#define CORVANE_E_AMBIGUOUS (-6)       /* several readers and none chosen */
#define CORVANE_E_INTERRUPTED (-7)     /* stopped by corvane_interrupt() (corvanectl: 130) */
#define CORVANE_E_LEDGER_LOST (-8)     /* the ledger stopped taking rows midway (corvanectl: 5) */
#define CORVANE_E_NO_MEMORY (-9)       /* out of memory */

/* The format lists of the newer command set. */
#define CORVANE_ID_FORMATS 0  /* ID cards (125 kHz) */
#define CORVANE_IC_FORMATS 1  /* IC cards with 4-byte UIDs */
#define CORVANE_IC7_FORMATS 2 /* IC cards with 7-byte UIDs */

/* The settings of the older command set, one value each. */
#define CORVANE_LF_ID_FORMAT 0
#define CORVANE_LF_IC_FORMAT 1
#define CORVANE_LF_IC7_FORMAT 2
#define CORVANE_LF_END_FORMAT 3 /* written only: the older set does not report it */
#define CORVANE_LF_MODE 4

/* The older command set's data block, in bytes. */
#define CORVANE_DATA_BLOCK_SIZE 20

/* What a hotplug callback is told. */
#define CORVANE_READER_ADDED 1
#define CORVANE_READER_REMOVED 2

typedef struct corvane_context corvane_context;
typedef struct corvane_reader corvane_reader;

/* The library's version, "1.0.0": a static text, never freed. */
CORVANE_API const char *corvane_version(void);

/* A static text for a status ("no reader", ...); "unknown status" for a
 * number that is none. Never freed. */
CORVANE_API const char *corvane_strerror(int status);

/* Makes a context.
 *   ctx: receives the context, which the caller frees with
 *        corvane_context_free() once its readers are closed.
 * Returns 0, CORVANE_E_BAD_INPUT (ctx null) or CORVANE_E_NO_MEMORY; *ctx is
 * written on success only. */
CORVANE_API int corvane_context_new(corvane_context **ctx);

/* Frees a context and what it holds (a hotplug watch). Its readers must be
 * closed first. NULL is ignored. */
CORVANE_API void corvane_context_free(corvane_context *ctx);

/* The message of the last failure of a call on ctx or on one of its
 * readers, as corvanectl words it after "corvanectl: "; "" when the last
 * call succeeded or none failed yet, and "" for a null ctx. The text
 * belongs to the context and stays valid until the next call on it. */
CORVANE_API const char *corvane_context_error(const corvane_context *ctx);

/* The attached readers as JSON, what `corvanectl list --json` prints
 * (an array, "[]" with none attached).
 *   json: receives the text (freed with corvane_free()).
 * Returns 0, CORVANE_E_BAD_INPUT (an argument null), CORVANE_E_NO_READER
 * (the readers cannot be listed) or CORVANE_E_NO_MEMORY. */
CORVANE_API int corvane_list_json(corvane_context *ctx, char **json);

/* Opens a reader.
 *   selector: as corvanectl's --reader: a position ("2"), a node
 *             ("/dev/hidraw3"), a sysfs path or a serial number; NULL for
 *             the only reader attached. An empty or blank text names none:
 *             CORVANE_E_BAD_INPUT, as `--reader ''` is.
 *   reader:   receives the open reader, closed with corvane_close() before
 *             its context is freed.
 * Returns 0; CORVANE_E_BAD_INPUT; CORVANE_E_NO_READER with none attached or
 * none fitting the selector; CORVANE_E_AMBIGUOUS when NULL was given with
 * several attached or the selector fits several; CORVANE_E_NO_ACCESS when
 * the reader cannot be opened; CORVANE_E_NO_MEMORY. Nothing is sent. */
CORVANE_API int corvane_open(corvane_context *ctx, const char *selector, corvane_reader **reader);

/* Closes a reader. NULL is ignored. */
CORVANE_API void corvane_close(corvane_reader *reader);

/* What the reader holds, what `corvanectl show --json` prints: its version
 * and settings, a profile corvane_apply_json() takes back.
 *   json: receives the text (freed with corvane_free()).
 * Returns 0 or a negative status (-1, -4, -5, -9). */
CORVANE_API int corvane_show_json(corvane_reader *reader, char **json);

/* Applies a profile: writes its settings one after the other and, unless
 * told not to, reads them back, as `corvanectl apply`.
 *   profile: the profile's JSON text, what `corvanectl apply` takes.
 *   options: NULL or a JSON object of these keys, each optional:
 *              "verify"       true or false: read the settings back (true)
 *              "ledger"       text: record the reader in this ledger (an
 *                             SQLite file or a postgresql:// string)
 *              "station"      text: the station's name in the ledger (the
 *                             host name)
 *              "once"         true or false: leave a reader the ledger holds
 *                             as configured with this profile (false)
 *              "asset_number" a whole number from 0: write the ledger's next
 *                             asset number, at least this, into the data block
 *              "profile_name" text: what the ledger row names the profile by,
 *                             as apply's file name ("profile")
 *            "station", "once" and "asset_number" need "ledger". An unknown
 *            key or a value of another type is CORVANE_E_BAD_INPUT with
 *            nothing sent.
 *   report:  receives this reader's object of what
 *            `corvanectl --json --all apply` prints: "path", "serial", "ok"
 *            and "exit_status" (corvanectl's), with "result" on success or
 *            "error" (corvanectl's message) on failure; freed with
 *            corvane_free(). Written on success and on every failure once
 *            the profile, the options and the ledger were taken (the apply
 *            started); left as it was otherwise.
 * Returns 0 or a negative status: CORVANE_E_BAD_INPUT for a profile or
 * options that cannot be used (nothing sent), CORVANE_E_INTERRUPTED when
 * corvane_interrupt() stopped it after the setting in flight,
 * CORVANE_E_LEDGER_LOST when the ledger stopped taking rows, else the
 * reader's failure. */
CORVANE_API int corvane_apply_json(corvane_reader *reader, const char *profile, const char *options,
                                   char **report);

/* Asks the apply running on the reader to stop after the setting in
 * flight, as Ctrl-C stops `corvanectl apply`: it then fails with
 * CORVANE_E_INTERRUPTED, its report naming what was written and what was
 * not. Asked while no apply runs, it stops the next one before its first
 * setting. The request ends with the apply it was made for (whether that
 * stopped or had already written everything). Safe from any thread and
 * from a signal handler. NULL is ignored. */
CORVANE_API void corvane_interrupt(corvane_reader *reader);

/* The reader's firmware version text.
 *   version: receives the text (freed with corvane_free()).
 * Returns 0 or a negative status. */
CORVANE_API int corvane_get_version(corvane_reader *reader, char **version);

/* A format list of the newer command set.
 *   list:     CORVANE_ID_FORMATS, CORVANE_IC_FORMATS or CORVANE_IC7_FORMATS.
 *   codes:    receives up to capacity codes, in the reader's order; may be
 *             NULL when capacity is 0.
 *   count:    receives how many codes the reader holds, also when that is
 *             more than capacity (then CORVANE_E_BAD_INPUT, codes unwritten).
 * Returns 0 or a negative status. */
CORVANE_API int corvane_get_formats(corvane_reader *reader, int list, uint8_t *codes, size_t capacity,
                                    size_t *count);

/* Writes a format list; codes may be NULL when count is 0 (an empty list).
 * A code the list does not have is CORVANE_E_BAD_INPUT with nothing sent.
 * Returns 0 or a negative status. */
CORVANE_API int corvane_set_formats(corvane_reader *reader, int list, const uint8_t *codes, size_t count);

/* The prefix before each card number: *on receives 1 (on) or 0 (off).
 * Returns 0 or a negative status. */
CORVANE_API int corvane_get_prefix(corvane_reader *reader, int *on);

/* Switches the prefix on (on non-zero) or off. Returns 0 or a negative status. */
CORVANE_API int corvane_set_prefix(corvane_reader *reader, int on);

/* The radio frequencies: *mode receives 1 (LF), 2 (HF) or 3 (both), or
 * another code the reader holds. Returns 0 or a negative status. */
CORVANE_API int corvane_get_mode(corvane_reader *reader, int *mode);

/* Sets the mode: 1 (LF), 2 (HF) or 3 (both); another value is
 * CORVANE_E_BAD_INPUT with nothing sent. Returns 0 or a negative status. */
CORVANE_API int corvane_set_mode(corvane_reader *reader, int mode);

/* The older command set's version text (freed with corvane_free()).
 * Returns 0 or a negative status. */
CORVANE_API int corvane_lf_get_version(corvane_reader *reader, char **version);

/* A setting of the older command set: CORVANE_LF_ID_FORMAT,
 * CORVANE_LF_IC_FORMAT, CORVANE_LF_IC7_FORMAT or CORVANE_LF_MODE (not
 * CORVANE_LF_END_FORMAT, which the reader does not report). *value receives
 * its code. Returns 0 or a negative status. */
CORVANE_API int corvane_lf_get(corvane_reader *reader, int setting, int *value);

/* Writes a setting of the older command set (any CORVANE_LF_*); a value
 * out of 0..255 is CORVANE_E_BAD_INPUT with nothing sent. Returns 0 or a
 * negative status. */
CORVANE_API int corvane_lf_set(corvane_reader *reader, int setting, int value);

/* The data block: block receives CORVANE_DATA_BLOCK_SIZE bytes.
 * Returns 0 or a negative status. */
CORVANE_API int corvane_read_data(corvane_reader *reader, uint8_t block[CORVANE_DATA_BLOCK_SIZE]);

/* Writes the data block of CORVANE_DATA_BLOCK_SIZE bytes (no read-back).
 * Returns 0 or a negative status. */
CORVANE_API int corvane_write_data(corvane_reader *reader, const uint8_t block[CORVANE_DATA_BLOCK_SIZE]);

/* Told each line corvanectl -v writes on standard error for the readers
 * of the context: each frame sent and received in hex and the search's
 * decisions, each line with its time stamp and the reader's node, without
 * its line end; and the ledger's notices. */
typedef void (*corvane_log_fn)(const char *line, void *user);

/* Sets the log callback of ctx and the pointer it is given (NULL: none),
 * for readers opened before as after. Returns 0 or CORVANE_E_BAD_INPUT
 * (ctx null). */
CORVANE_API int corvane_set_log_callback(corvane_context *ctx, corvane_log_fn fn, void *user);

/* Told a hidraw interface added (CORVANE_READER_ADDED) or removed
 * (CORVANE_READER_REMOVED), as the system reports it: its node ("" on
 * removal where the system no longer knows it) and sysfs path, as
 * corvane_list_json() gives them ("path" and "syspath"). Whether an added
 * interface is a reader, corvane_list_json() or corvane_open() tells. */
typedef void (*corvane_hotplug_fn)(int event, const char *node, const char *path, void *user);

/* Starts watching for readers plugged in and pulled out on ctx; a second
 * call replaces the callback.
 *   fd: receives a descriptor that polls readable when events may be
 *       waiting (-1 where the system has none); it belongs to the context.
 * Returns 0, CORVANE_E_BAD_INPUT or CORVANE_E_NO_ACCESS when the system's
 * device events cannot be watched. */
CORVANE_API int corvane_hotplug_start(corvane_context *ctx, corvane_hotplug_fn fn, void *user, int *fd);

/* Calls the hotplug callback for each event waiting, on the calling
 * thread, without blocking. Returns how many were told (0 or more),
 * CORVANE_E_BAD_INPUT when no watch was started, or
 * CORVANE_E_TRANSFER_FAILED when the watch ended. */
CORVANE_API int corvane_hotplug_dispatch(corvane_context *ctx);

/* Frees what the calls above hand out through char **. NULL is ignored. */
CORVANE_API void corvane_free(void *p);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_CORVANE_H */
