/* libcorvane from C on the umockdev bench: every call of corvane.h, each
 * failure status, and the JSON beside what corvanectl prints on the same
 * readers. Runs under umockdev-wrapper; one test a run:
 *   corvane_c_tests TEST */
#define _GNU_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <corvane/corvane.h>

#include "c_bench.h"

/* Counts failed checks instead of stopping at the first, so one run shows them all; main turns any
   count above zero into exit status 1. */
static int failures;

/* A failed check does not leave the test, so code after it must cope with the value that failed.
   The do-while makes the macro one statement, which lets it stand as the body of a loop without
   braces. */
#define CHECK(condition)                                                                   \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);        \
            ++failures;                                                                    \
        }                                                                                  \
    } while (0)
/* Copies each argument into a local first, because many arguments are calls that send requests and
   must run only once. Widening both to long long lets a size_t count be compared with a plain int. */
#define CHECK_INT(actual, expected)                                                        \
    do {                                                                                   \
        long long got_ = (long long)(actual), wanted_ = (long long)(expected);            \
        if (got_ != wanted_) {                                                             \
            fprintf(stderr, "%s:%d: %s is %lld, not %lld\n", __FILE__, __LINE__, #actual, \
                    got_, wanted_);                                                        \
            ++failures;                                                                    \
        }                                                                                  \
    } while (0)
/* A null actual text counts as a failure and is printed as (null); the expected text must not be
   null, since strcmp and fprintf use it directly. */
#define CHECK_STR(actual, expected)                                                              \
    do {                                                                                         \
        const char *got_ = (actual), *wanted_ = (expected);                                      \
        if (!got_ || strcmp(got_, wanted_) != 0) {                                               \
            fprintf(stderr, "%s:%d: %s is\n\"%s\"\nnot\n\"%s\"\n", __FILE__, __LINE__, #actual, \
                    got_ ? got_ : "(null)", wanted_);                                            \
            ++failures;                                                                          \
        }                                                                                        \
    } while (0)

/* An array and not a pointer to a literal, because mkdtemp writes the folder's real name over the
   X's. The helpers that build paths from it work only after main has made that call. */
static char work_dir[] = "/tmp/corvane-c-test-XXXXXX";

/* ---- helpers ---- */

/* A file in the work folder holding text; its path (static, one at a time per slot). */
static const char *write_file(const char *name, const char *text)
{
    /* Four paths can be in use at once; the fifth call writes over the first one, so a caller
       needing a path for longer has to copy it. */
    static char paths[4][256];
    static int slot;
    char *path = paths[slot++ % 4];
    snprintf(path, sizeof paths[0], "%s/%s", work_dir, name);
    FILE *file = fopen(path, "w");
    fputs(text, file);
    fclose(file);
    return path;
}

/* Reads the stream to its end into a growing buffer and ends it with a zero byte. The caller frees
   the text. */
static char *read_all(FILE *stream)
{
    size_t length = 0, room = 4096;
    char *text = malloc(room);
    size_t got;
    /* One byte is kept back for the terminator. From 4096 bytes of room the first read takes at
       most 4095; that leaves 1, so the room doubles to 8192 and the next read may take 4096.
       Without the doubling the next read would ask for 0 bytes and the loop would end with the
       text cut short. */
    while ((got = fread(text + length, 1, room - length - 1, stream)) > 0) {
        length += got;
        if (room - length < 2) text = realloc(text, room *= 2);
    }
    text[length] = '\0';
    return text;
}

/* Runs corvanectl with these arguments (a shell's words) on this process's
 * bench; its standard output into *out, standard error into *err (when
 * given). Returns its exit status. */
static int corvanectl(const char *arguments, char **out, char **err)
{
    char command[2048];
    /* popen hands over standard output alone, so standard error goes through a file in the work
       folder, which each run overwrites. */
    snprintf(command, sizeof command, "%s %s 2>%s/err", CORVANECTL_PROGRAM, arguments, work_dir);
    FILE *pipe = popen(command, "r");
    *out = read_all(pipe);
    /* pclose waits for the program to end, so the error file is complete before it is opened
       below. */
    const int status = pclose(pipe);
    if (err) {
        char path[300];
        snprintf(path, sizeof path, "%s/err", work_dir);
        FILE *file = fopen(path, "r");
        *err = read_all(file);
        fclose(file);
    }
    /* A program ended by a signal has no exit status; -1 cannot be mistaken for one, as those run
       from 0 to 255. */
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* JSON without the blanks outside its strings: the same value however it
 * is indented. */
static char *squeezed(const char *json)
{
    /* Blanks are only ever dropped, so the result is never longer than the input. The caller frees
       it. */
    char *out = malloc(strlen(json) + 1), *at = out;
    int in_string = 0;
    for (const char *c = json; *c; ++c) {
        /* A backslash and the character after it are copied as a pair, so an escaped quote does
           not end the string. In "a\" b" the blank after the escaped quote is therefore kept. */
        if (in_string && *c == '\\' && c[1]) {
            *at++ = *c++;
            *at++ = *c;
            continue;
        }
        /* The flag flips on the opening and on the closing quote alike; the quote itself is copied
           either way, since only blanks are skipped below. */
        if (*c == '"') in_string = !in_string;
        if (!in_string && (*c == ' ' || *c == '\n' || *c == '\t')) continue;
        *at++ = *c;
    }
    *at = '\0';
    return out;
}

/* Returns NULL, with the failure counted, when no context could be made. The caller frees the
   context after closing the readers opened from it. */
static corvane_context *new_context(void)
{
    corvane_context *ctx = NULL;
    CHECK_INT(corvane_context_new(&ctx), CORVANE_OK);
    return ctx;
}

/* Opens the reader and counts a failure without ending the test. Tests with a single reader
   attached pass a null selector; with two attached that would be ambiguous. */
static corvane_reader *open_reader(corvane_context *ctx, const char *selector)
{
    corvane_reader *reader = NULL;
    const int status = corvane_open(ctx, selector, &reader);
    CHECK_INT(status, CORVANE_OK);
    /* CHECK_INT shows only the number, so the context's own words are added before another call
       can replace them. */
    if (status) fprintf(stderr, "  (%s)\n", corvane_context_error(ctx));
    return reader;
}

/* ---- tests ---- */

static void test_version_and_statuses(void)
{
    CHECK_STR(corvane_version(), EXPECTED_VERSION);
    CHECK_STR(corvane_strerror(CORVANE_OK), "success");
    /* Each failure has its own text; a number that is none says so. */
    for (int status = -1; status >= -9; --status) {
        CHECK(strcmp(corvane_strerror(status), "unknown status") != 0);
        /* Starting at status - 1 compares each pair once: -1 with -2 to -9, then -2 with -3 to -9,
           down to -8 with -9. */
        for (int other = status - 1; other >= -9; --other)
            CHECK(strcmp(corvane_strerror(status), corvane_strerror(other)) != 0);
    }
    /* The numbers just outside the range on both sides, so a new status -10 means changing this
       line and the bounds of the loops above. */
    CHECK_STR(corvane_strerror(-10), "unknown status");
    CHECK_STR(corvane_strerror(1), "unknown status");
    /* These calls return nothing to check; they pass by not crashing on a null pointer. */
    corvane_context_free(NULL);
    corvane_close(NULL);
    corvane_free(NULL);
    corvane_interrupt(NULL);
    CHECK_STR(corvane_context_error(NULL), "");
}

/* Declared here because the table of null arguments below passes it before its definition further
   down. */
static void on_hotplug(int event, const char *node, const char *path, void *user);

/* Each call given a null pointer where one is required: -1, nothing sent,
 * nothing written. */
static void test_null_arguments_are_bad_input(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    /* Counted after the open, so that only requests sent by the calls in the table could make a
       difference. */
    const size_t sent = c_bench_requests(0);
    /* The text and the 99s are marks: a call that writes its result before checking its arguments
       would change them. */
    char *text = (char *)"untouched";
    uint8_t codes[4];
    size_t count = 99;
    int value = 99, fd = 99;
    const char *profile = "{\"mode\": \"hf\"}";
    /* C does not fix the order in which the calls in an initializer run, so no entry may depend on
       what another one did. Beside the null under test, the other arguments are usable ones
       wherever they matter, as in the three apply calls on a null reader, profile and report. */
    const int statuses[] = {
        corvane_context_new(NULL),
        corvane_list_json(NULL, &text),
        corvane_list_json(ctx, NULL),
        corvane_open(NULL, NULL, &reader),
        corvane_open(ctx, NULL, NULL),
        corvane_show_json(NULL, &text),
        corvane_show_json(reader, NULL),
        corvane_apply_json(NULL, profile, NULL, &text),
        corvane_apply_json(reader, NULL, NULL, &text),
        corvane_apply_json(reader, profile, NULL, NULL),
        corvane_get_version(NULL, &text),
        corvane_get_version(reader, NULL),
        corvane_lf_get_version(reader, NULL),
        corvane_get_formats(NULL, CORVANE_ID_FORMATS, codes, 4, &count),
        corvane_get_formats(reader, CORVANE_ID_FORMATS, NULL, 4, &count),
        corvane_get_formats(reader, CORVANE_ID_FORMATS, codes, 4, NULL),
        corvane_set_formats(NULL, CORVANE_ID_FORMATS, codes, 1),
        corvane_set_formats(reader, CORVANE_ID_FORMATS, NULL, 2),
        corvane_get_prefix(reader, NULL),
        corvane_set_prefix(NULL, 1),
        corvane_get_mode(reader, NULL),
        corvane_set_mode(NULL, 2),
        corvane_lf_get(reader, CORVANE_LF_MODE, NULL),
        corvane_lf_set(NULL, CORVANE_LF_MODE, 1),
        corvane_read_data(reader, NULL),
        corvane_write_data(reader, NULL),
        corvane_set_log_callback(NULL, NULL, NULL),
        corvane_hotplug_start(NULL, on_hotplug, NULL, &fd),
        corvane_hotplug_start(ctx, NULL, NULL, &fd),
        corvane_hotplug_start(ctx, on_hotplug, NULL, NULL),
        corvane_hotplug_dispatch(NULL),
    };
    for (size_t i = 0; i < sizeof statuses / sizeof statuses[0]; ++i) {
        /* The check below can only name statuses[i], so the index is printed to tell which call of
           the table went wrong. */
        if (statuses[i] != CORVANE_E_BAD_INPUT) fprintf(stderr, "call %zu of the table:\n", i);
        CHECK_INT(statuses[i], CORVANE_E_BAD_INPUT);
    }
    CHECK_INT(c_bench_requests(0), sent);
    CHECK_STR(text, "untouched");
    CHECK_INT(count, 99);
    CHECK_INT(value, 99);
    CHECK_INT(fd, 99);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* list: the same bytes as `corvanectl list --json`, with a reader without
 * a serial and one that cannot be opened among them; and with none. */
static void test_list_json_is_corvanectls(void)
{
    /* The first round runs before any reader is attached: both sides have to give an empty array
       and a newline, not an empty text. */
    corvane_context *ctx = new_context();
    char *json = NULL, *printed = NULL;
    CHECK_INT(corvane_list_json(ctx, &json), CORVANE_OK);
    CHECK_INT(corvanectl("list --json", &printed, NULL), 0);
    CHECK_STR(json, printed);
    CHECK_STR(json, "[]\n");
    corvane_free(json);
    free(printed);

    c_bench_attach("SN1", C_BENCH_WELL);
    c_bench_attach(NULL, C_BENCH_WELL);
    c_bench_attach("SN3", C_BENCH_WELL);
    /* Index 2 is the reader with serial SN3. It has to appear in the list all the same, marked as
       not accessible. */
    CHECK_INT(c_bench_make_unopenable(2), 0);
    CHECK_INT(corvane_list_json(ctx, &json), CORVANE_OK);
    CHECK_INT(corvanectl("list --json", &printed, NULL), 0);
    CHECK_STR(json, printed);
    /* Equal output alone could mean that both sides left out the same thing, so each kind of
       reader is looked for by itself. */
    CHECK(strstr(json, "\"serial\": \"SN1\"") && strstr(json, "\"serial\": null") &&
          strstr(json, "\"accessible\": false"));
    /* A reader that cannot be opened is part of the answer, not a failure of the listing, so no
       message may remain. */
    CHECK_STR(corvane_context_error(ctx), "");
    corvane_free(json);
    free(printed);
    corvane_context_free(ctx);
}

/* show: the same bytes as `corvanectl show --json`, after a change. */
static void test_show_json_is_corvanectls(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    char *printed = NULL;
    /* The change is made by corvanectl in its own process, so the library can know of it only by
       asking the reader. Mode lf differs from the dual mode a reader starts in, which makes the
       change visible below. */
    CHECK_INT(corvanectl("set --mode lf --prefix on --id-formats 3,5", &printed, NULL), 0);
    free(printed);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    char *json = NULL;
    CHECK_INT(corvane_show_json(reader, &json), CORVANE_OK);
    CHECK_INT(corvanectl("show --json", &printed, NULL), 0);
    CHECK_STR(json, printed);
    CHECK(strstr(json, "\"mode\": \"lf\"") != NULL);
    corvane_free(json);
    free(printed);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* apply: the report is what `corvanectl --json --all apply` prints for the
 * reader, on success and on each failure after the start, and the status
 * is corvanectl's exit status, negated. Each case runs on a bench of its
 * own, once through the library and once through corvanectl. */
static void test_apply_report_is_corvanectls(void)
{
    static const struct {
        const char *name;
        enum c_bench_fault fault;
        /* With 2, two requests are answered and the cable is pulled when the third arrives, after
           apply has begun. */
        size_t unplug_after; /* 0: stays */
        int status;
    } cases[] = {
        {"configured and verified", C_BENCH_WELL, 0, CORVANE_OK},
        {"refused", C_BENCH_REFUSES, 0, CORVANE_E_REFUSED},
        {"read back differs", C_BENCH_KEEPS_SETTINGS, 0, CORVANE_E_REFUSED},
        {"pulled out midway", C_BENCH_WELL, 2, CORVANE_E_TRANSFER_FAILED},
    };
    const char *profile = "{\"id_formats\": [\"A\", \"V\"], \"prefix\": true, \"mode\": \"hf\"}";
    const char *file = write_file("profile.json", profile);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        fprintf(stderr, "case: %s\n", cases[i].name);
        /* Run 0 fills report through the library and run 1 fills printed through corvanectl; both
           outlive the inner loop to be compared after it. */
        char *report = NULL, *printed = NULL, arguments[512];
        for (int run = 0; run < 2; ++run) {
            /* A new bench gives each run a reader in its first state with no requests counted.
               Without it, corvanectl would meet a reader the library had already configured, and
               the unplug count would not start from 0. The stop comes first because main, or the
               run before, left a bench standing. */
            c_bench_stop();
            CHECK_INT(c_bench_start(), 0);
            c_bench_attach("SN1", cases[i].fault);
            if (cases[i].unplug_after) c_bench_unplug_after(0, cases[i].unplug_after);
            if (run == 1) {
                snprintf(arguments, sizeof arguments, "--json --all apply %s", file);
                /* The same case gives a negative status from the library and the positive one from
                   the program: -4 there is exit status 4 here, and 0 stays 0. */
                CHECK_INT(corvanectl(arguments, &printed, NULL), -cases[i].status);
                continue;
            }
            corvane_context *ctx = new_context();
            corvane_reader *reader = open_reader(ctx, NULL);
            CHECK_INT(corvane_apply_json(reader, profile, NULL, &report), cases[i].status);
            /* Checked in both directions: success leaves the message empty, and each failure
               leaves one. */
            CHECK((cases[i].status == CORVANE_OK) == (corvane_context_error(ctx)[0] == '\0'));
            /* Only success fixes what the reader holds: mode 2 for "hf", and two codes for the two
               letters in the profile. */
            if (cases[i].status == CORVANE_OK) {
                struct c_bench_settings held = c_bench_held(0);
                CHECK_INT(held.mode, 2);
                CHECK_INT(held.id_count, 2);
            }
            corvane_close(reader);
            corvane_context_free(ctx);
        }
        CHECK(report != NULL);
        /* Either text missing makes a comparison impossible; a missing report has been counted as
           a failure just above. */
        if (!report || !printed) continue;
        /* With --all corvanectl prints an array, while the library gives the single element.
           Squeezing both takes away the different indentation, and the brackets added below make
           up the rest. */
        char *element = squeezed(report), *array = squeezed(printed);
        char wanted[8192];
        /* The room takes a squeezed report of up to 8189 characters beside the two brackets and
           the terminator; a longer one would be cut and the comparison would fail. */
        snprintf(wanted, sizeof wanted, "[%s]", element);
        CHECK_STR(array, wanted);
        free(element);
        free(array);
        corvane_free(report);
        free(printed);
    }
}

/* Gives corvane_interrupt the form of a bench hook, with the reader passed as the hook's user
   pointer. */
static void interrupt_reader(void *reader) { corvane_interrupt(reader); }

/* A stop asked for while the first setting is in flight: that setting is
 * written, the next one not, -7 with the report saying so. */
static void test_interrupt_stops_after_the_setting_in_flight(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    /* Set before apply starts, and the checks below count on request 1 being the write of the ID
       formats. The reader must stay open for as long as the hook can still be called with it. */
    c_bench_on_request(0, 1, interrupt_reader, reader);
    char *report = NULL;
    CHECK_INT(corvane_apply_json(reader, "{\"id_formats\": [3, 5], \"mode\": \"lf\"}", NULL, &report),
              CORVANE_E_INTERRUPTED);
    struct c_bench_settings held = c_bench_held(0);
    /* Both codes arrived, so the write in flight was finished whole and not cut off at the stop. */
    CHECK_INT(held.id_count, 2);
    CHECK_INT(held.id_formats[1], 5);
    CHECK_INT(held.mode, 3); /* left as it was: dual */
    char *flat = report ? squeezed(report) : NULL;
    /* The report gives 130 although the call returns -7, so here the one is not the other negated.
       The blanks in "the mode not written" survive the squeezing because they stand inside a
       string. */
    CHECK(flat && strstr(flat, "\"exit_status\":130") && strstr(flat, "the mode not written"));
    free(flat);
    corvane_free(report);
    /* The stop was used up: the next apply runs to its end. */
    CHECK_INT(corvane_apply_json(reader, "{\"mode\": \"lf\"}", NULL, &report), CORVANE_OK);
    CHECK_INT(c_bench_held(0).mode, 1);
    corvane_free(report);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* Runs one statement for one step and copies the first column of its first row into value, when
   given. Further rows, and further statements in sql, are not run. Any failure comes back as
   SQLite's own status. */
static int sqlite_exec(const char *path, const char *sql, char *value, size_t room)
{
    sqlite3 *db = NULL;
    int status = sqlite3_open(path, &db);
    sqlite3_stmt *statement = NULL;
    if (status == SQLITE_OK) status = sqlite3_prepare_v2(db, sql, -1, &statement, NULL);
    if (status == SQLITE_OK) {
        /* The column's text belongs to the statement, so it has to be copied out before the
           finalize below. */
        status = sqlite3_step(statement);
        if (status == SQLITE_ROW && value)
            snprintf(value, room, "%s", (const char *)sqlite3_column_text(statement, 0));
        /* A query that found a row and a statement that finished without one both count as
           success, so callers compare with SQLITE_OK alone. */
        if (status == SQLITE_ROW || status == SQLITE_DONE) status = SQLITE_OK;
    }
    /* Reached after a failure too: finalizing a null statement does nothing, and a handle from a
       failed open still has to be closed. */
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return status;
}

/* With a ledger: the row names the profile and station given, holds the
 * asset number written; "once" leaves a reader configured with the
 * profile alone, sending nothing. */
static void test_apply_records_the_reader_in_the_ledger(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    char ledger[300], options[700], *report = NULL, row[512] = "";
    snprintf(ledger, sizeof ledger, "%s/ledger.sqlite", work_dir);
    snprintf(options, sizeof options,
             "{\"ledger\": \"%s\", \"station\": \"line-1\", \"asset_number\": 1000, "
             "\"profile_name\": \"line.json\", \"verify\": true}", ledger);
    /* The work folder is new, so the ledger file does not exist yet and this apply has to create
       it. */
    CHECK_INT(corvane_apply_json(reader, "{\"mode\": \"hf\"}", options, &report), CORVANE_OK);
    char *flat = report ? squeezed(report) : NULL;
    CHECK(flat && strstr(flat, "\"asset_number\":1000") && strstr(flat, "\"verified\":true"));
    free(flat);
    corvane_free(report);
    /* sqlite_exec returns one column, so the five values are joined into one text. No condition is
       needed, as one apply on a new ledger leaves a single row. */
    CHECK_INT(sqlite_exec(ledger, "SELECT station || ' ' || profile_name || ' ' || serial || ' ' || outcome || ' ' "
                                  "|| asset_number FROM provisioning", row, sizeof row), SQLITE_OK);
    CHECK_STR(row, "line-1 line.json SN1 configured 1000");

    /* Neither the asset number nor the profile name is given again, so recognising the reader must
       not depend on either of them being repeated. */
    snprintf(options, sizeof options, "{\"ledger\": \"%s\", \"station\": \"line-1\", \"once\": true}", ledger);
    /* Taken after the first apply; an equal count at the end shows that not even a read was sent
       to find out that nothing was left to do. */
    const size_t sent = c_bench_requests(0);
    CHECK_INT(corvane_apply_json(reader, "{\"mode\": \"hf\"}", options, &report), CORVANE_OK);
    flat = report ? squeezed(report) : NULL;
    CHECK(flat && strstr(flat, "\"already_provisioned\":true"));
    free(flat);
    corvane_free(report);
    CHECK_INT(c_bench_requests(0), sent);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* The ledger stops taking rows after the reader was configured: -8, with
 * the report written. */
static void test_a_ledger_lost_midway_is_minus_eight(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    char ledger[300], options[600], *report = NULL;
    snprintf(ledger, sizeof ledger, "%s/ledger.sqlite", work_dir);
    snprintf(options, sizeof options, "{\"ledger\": \"%s\", \"station\": \"line-1\"}", ledger);
    /* This first apply succeeds and creates the provisioning table, without which the trigger
       below could not be made. */
    CHECK_INT(corvane_apply_json(reader, "{\"mode\": \"hf\"}", options, &report), CORVANE_OK);
    corvane_free(report);
    /* Cleared so that the checks below cannot mistake the freed report for one written by the
       second apply. */
    report = NULL;
    /* The trigger fails only updates of the outcome. Adding the row still works, so the ledger
       gives way late, at the point where the result is to be written down. */
    CHECK_INT(sqlite_exec(ledger, "CREATE TRIGGER full BEFORE UPDATE OF outcome ON provisioning "
                                  "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END", NULL, 0), SQLITE_OK);
    CHECK_INT(corvane_apply_json(reader, "{\"mode\": \"lf\"}", options, &report), CORVANE_E_LEDGER_LOST);
    /* Mode 1 is "lf", so the reader did take the new setting although the call as a whole failed. */
    CHECK_INT(c_bench_held(0).mode, 1);
    char *flat = report ? squeezed(report) : NULL;
    /* SQLite's own words have to reach the report, while the context's message, checked below,
       speaks of the ledger. */
    CHECK(flat && strstr(flat, "\"ok\":false") && strstr(flat, "database or disk is full"));
    free(flat);
    corvane_free(report);
    CHECK(strstr(corvane_context_error(ctx), "the ledger stopped taking rows") != NULL);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* A profile or options that cannot be used: -1, nothing sent, no report. */
static void test_bad_profiles_and_options_send_nothing(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    const size_t sent = c_bench_requests(0);
    /* Stands in for a null profile in the table, so that in those rows the options alone are at
       fault. */
    const char *good = "{\"mode\": \"hf\"}";
    /* The rows with a profile are wrong in the profile, the others in the options: broken JSON, an
       unknown key, a value of the wrong type or range, or a station or "once" without a ledger to
       apply to. A 1 for "verify" is refused as well, so a number does not pass for true. */
    static const struct {
        const char *profile;
        const char *options;
    } cases[] = {
        {"{", NULL},
        {"{}", NULL},
        {"{\"mode\": \"sideways\"}", NULL},
        {NULL, "{\"colour\": true}"},
        {NULL, "{\"verify\": \"yes\"}"},
        {NULL, "{\"verify\": 1}"},
        {NULL, "{\"ledger\": 5}"},
        {NULL, "{\"ledger\": \" \"}"},
        {NULL, "{\"station\": \"line-1\"}"},
        {NULL, "{\"once\": true}"},
        {NULL, "{\"ledger\": \"/nonexistent/folder/ledger.sqlite\"}"},
        {NULL, "{\"ledger\": \"x.sqlite\", \"asset_number\": -1}"},
        {NULL, "{\"ledger\": \"x.sqlite\", \"asset_number\": 1.5}"},
        {NULL, "{\"ledger\": \"x.sqlite\", \"once\": \"no\"}"},
        {NULL, "{\"profile_name\": \"\"}"},
        {NULL, "[]"},
        {NULL, "{\"verify\": tru"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* Null again for each row, so a report left by one row cannot hide behind the next. */
        char *report = NULL;
        const int status =
            corvane_apply_json(reader, cases[i].profile ? cases[i].profile : good, cases[i].options, &report);
        if (status != CORVANE_E_BAD_INPUT) fprintf(stderr, "case %zu of the table:\n", i);
        CHECK_INT(status, CORVANE_E_BAD_INPUT);
        CHECK(report == NULL);
        CHECK(corvane_context_error(ctx)[0] != '\0');
    }
    /* One count for the whole table: any request sent by any row would show here. */
    CHECK_INT(c_bench_requests(0), sent);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* Which reader a selector opens, and the status and message of each that
 * opens none, in corvanectl's words. */
static void test_selectors_open_the_reader_they_name(void)
{
    /* The context is made before any reader is attached and then finds those added later, so a
       selector has to be looked up at each open. */
    corvane_context *ctx = new_context();
    corvane_reader *reader = NULL;
    CHECK_INT(corvane_open(ctx, NULL, &reader), CORVANE_E_NO_READER);
    c_bench_attach("SN1", C_BENCH_WELL);
    c_bench_attach("SN2", C_BENCH_WELL);
    /* A number counts from 1, so "2" opens the reader at index 1 and "3" is one past the end. The
       node /dev/hidraw1 is index 1 as well, since the nodes of a new bench count from 0. With two
       readers attached a null selector is ambiguous, whereas an empty or blank one is bad input. */
    static const struct {
        const char *selector;
        int status;
        int opens; /* the reader's index, or -1 */
    } cases[] = {
        {NULL, CORVANE_E_AMBIGUOUS, -1},  {"", CORVANE_E_BAD_INPUT, -1}, {" \t", CORVANE_E_BAD_INPUT, -1},
        {"2", CORVANE_OK, 1},             {"SN1", CORVANE_OK, 0},        {"/dev/hidraw1", CORVANE_OK, 1},
        {"NOPE", CORVANE_E_NO_READER, -1}, {"3", CORVANE_E_NO_READER, -1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        fprintf(stderr, "selector \"%s\"\n", cases[i].selector ? cases[i].selector : "(null)");
        reader = NULL;
        CHECK_INT(corvane_open(ctx, cases[i].selector, &reader), cases[i].status);
        if (cases[i].opens < 0) {
            CHECK(reader == NULL);
            CHECK(corvane_context_error(ctx)[0] != '\0');
            continue;
        }
        CHECK_STR(corvane_context_error(ctx), "");
        /* A write shows which reader was really opened. For selector "2" the reader at index 1
           must now hold mode 1, while the one at 1 - 1 = 0 keeps 3. Mode 3 is put back afterwards,
           because the next row expects both readers to start from it. */
        CHECK_INT(corvane_set_mode(reader, 1), CORVANE_OK);
        CHECK_INT(c_bench_held(cases[i].opens).mode, 1);
        CHECK_INT(c_bench_held(1 - cases[i].opens).mode, 3);
        CHECK_INT(corvane_set_mode(reader, 3), CORVANE_OK);
        corvane_close(reader);
    }
    /* The messages are corvanectl's. */
    char *out = NULL, *err = NULL, wanted[1024];
    CHECK_INT(corvane_open(ctx, "NOPE", &reader), CORVANE_E_NO_READER);
    CHECK_INT(corvanectl("--reader NOPE show", &out, &err), 2);
    /* The wanted text is built before the next library call, which would clear or replace the
       context's message. corvanectl adds its name in front and a newline after. */
    snprintf(wanted, sizeof wanted, "corvanectl: %s\n", corvane_context_error(ctx));
    CHECK_STR(err, wanted);
    free(out);
    free(err);
    CHECK_INT(corvane_open(ctx, "", &reader), CORVANE_E_BAD_INPUT);
    CHECK_STR(corvane_context_error(ctx), "selector: an empty text names no reader");
    CHECK_INT(corvane_open(ctx, NULL, &reader), CORVANE_E_AMBIGUOUS);
    /* 48 is the length of the text compared, so whatever follows it in the message is left open.
       Changing the text means changing the number with it. */
    CHECK(strncmp(corvane_context_error(ctx), "2 readers are attached; choose one with --reader", 48) == 0);
    /* One that cannot be opened: -3, nothing sent. */
    const size_t sent = c_bench_requests(1);
    /* The count was taken just before, and the reader goes on being listed, so the open finds SN2
       and then fails on its node. */
    CHECK_INT(c_bench_make_unopenable(1), 0);
    CHECK_INT(corvane_open(ctx, "SN2", &reader), CORVANE_E_NO_ACCESS);
    CHECK_INT(c_bench_requests(1), sent);
    corvane_context_free(ctx);
}

/* Each setting of both command sets and the data block: written into the
 * reader and read back from it. */
static void test_each_setting_reaches_the_reader(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    const uint8_t codes[] = {3, 5};
    uint8_t got[4] = {0};
    size_t count = 0;
    CHECK_INT(corvane_set_formats(reader, CORVANE_ID_FORMATS, codes, 2), CORVANE_OK);
    struct c_bench_settings held = c_bench_held(0);
    CHECK_INT(held.id_count, 2);
    CHECK_INT(held.id_formats[0], 3);
    CHECK_INT(held.id_formats[1], 5);
    CHECK_INT(corvane_get_formats(reader, CORVANE_ID_FORMATS, got, 4, &count), CORVANE_OK);
    CHECK_INT(count, 2);
    CHECK_INT(got[1], 5);
    /* Two codes do not fit in a room of 1: the call fails, and count must give the 2 that are
       held, not the 1 that would fit. */
    CHECK_INT(corvane_get_formats(reader, CORVANE_ID_FORMATS, got, 1, &count), CORVANE_E_BAD_INPUT);
    CHECK_INT(count, 2);
    /* Passes the second code alone, so the IC formats begin with 5 where the ID formats begin with
       3; a mix-up of the two sets would show. */
    CHECK_INT(corvane_set_formats(reader, CORVANE_IC_FORMATS, codes + 1, 1), CORVANE_OK);
    CHECK_INT(c_bench_held(0).ic_formats[0], 5);
    CHECK_INT(corvane_set_formats(reader, 7, codes, 1), CORVANE_E_BAD_INPUT);

    int value = -1;
    CHECK_INT(corvane_set_prefix(reader, 1), CORVANE_OK);
    CHECK_INT(corvane_get_prefix(reader, &value), CORVANE_OK);
    CHECK_INT(value, 1);
    /* Only on or off is compared, so the test does not depend on the value the reader keeps for
       "on". */
    CHECK(c_bench_held(0).enter != 0);
    CHECK_INT(corvane_set_mode(reader, 2), CORVANE_OK);
    CHECK_INT(c_bench_held(0).mode, 2);
    CHECK_INT(corvane_get_mode(reader, &value), CORVANE_OK);
    CHECK_INT(value, 2);
    /* The refusals below must come before anything is sent. Cut down to one byte, 257 would become
       mode 1, 256 would become 0 and -1 would become 255, so the range has to be checked on the
       whole int. The end format is refused for reading, though writing it works below. */
    const size_t sent = c_bench_requests(0);
    CHECK_INT(corvane_set_mode(reader, 4), CORVANE_E_BAD_INPUT);
    CHECK_INT(corvane_set_mode(reader, 257), CORVANE_E_BAD_INPUT); /* not mode 1 */
    CHECK_INT(corvane_lf_set(reader, CORVANE_LF_ID_FORMAT, -1), CORVANE_E_BAD_INPUT);
    CHECK_INT(corvane_lf_set(reader, CORVANE_LF_MODE, 256), CORVANE_E_BAD_INPUT);
    CHECK_INT(corvane_lf_get(reader, CORVANE_LF_END_FORMAT, &value), CORVANE_E_BAD_INPUT);
    CHECK_INT(c_bench_requests(0), sent);

    CHECK_INT(corvane_lf_set(reader, CORVANE_LF_END_FORMAT, 4), CORVANE_OK);
    CHECK_INT(c_bench_held(0).end_format, 4);
    /* The LF command set writes the first of the same ID format codes that corvane_set_formats
       filled with 3 above, so 7 has to replace it. */
    CHECK_INT(corvane_lf_set(reader, CORVANE_LF_ID_FORMAT, 7), CORVANE_OK);
    CHECK_INT(c_bench_held(0).id_formats[0], 7);
    CHECK_INT(corvane_lf_get(reader, CORVANE_LF_ID_FORMAT, &value), CORVANE_OK);
    CHECK_INT(value, 7);
    CHECK_INT(corvane_lf_set(reader, CORVANE_LF_MODE, 1), CORVANE_OK);
    CHECK_INT(c_bench_held(0).mode, 1);

    uint8_t block[CORVANE_DATA_BLOCK_SIZE], back[CORVANE_DATA_BLOCK_SIZE] = {0};
    /* Each byte differs from its neighbours, byte 3 being 0xA3, so a block that is shifted, cut
       short or turned round cannot pass. The buffer read into starts as zeros for the same reason. */
    for (int i = 0; i < CORVANE_DATA_BLOCK_SIZE; ++i) block[i] = (uint8_t)(0xA0 + i);
    CHECK_INT(corvane_write_data(reader, block), CORVANE_OK);
    /* The settings come back by value and last only to the end of this expression, which is enough
       for memcmp; a pointer to the block kept for later would dangle. */
    CHECK(memcmp(c_bench_held(0).block, block, sizeof block) == 0);
    CHECK_INT(corvane_read_data(reader, back), CORVANE_OK);
    CHECK(memcmp(back, block, sizeof block) == 0);

    char *version = NULL;
    CHECK_INT(corvane_get_version(reader, &version), CORVANE_OK);
    CHECK_STR(version, "VR-1.0.0");
    corvane_free(version);
    /* Cleared after the free, so the check below sees only what the second version call wrote. */
    version = NULL;
    CHECK_INT(corvane_lf_get_version(reader, &version), CORVANE_OK);
    CHECK(version && version[0]);
    corvane_free(version);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* A refused write gives its own status and a message naming the setting, and the reader remains
   usable afterwards. */
static void test_a_refused_setting_is_minus_four(void)
{
    c_bench_attach("SN1", C_BENCH_REFUSES);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    CHECK_INT(corvane_set_mode(reader, 1), CORVANE_E_REFUSED);
    CHECK(strstr(corvane_context_error(ctx), "refused or answered wrongly when setting the mode") != NULL);
    /* A call that succeeds clears the message. */
    int mode = 0;
    /* This fault refuses settings but still answers reads, so the same open reader can show that a
       success wipes the earlier message. */
    CHECK_INT(corvane_get_mode(reader, &mode), CORVANE_OK);
    CHECK_STR(corvane_context_error(ctx), "");
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* Losing the reader while it is open makes each later call fail with the transfer status and
   leaves the results unwritten; closing it afterwards still has to work. */
static void test_a_reader_pulled_out_is_minus_five(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    corvane_context *ctx = new_context();
    corvane_reader *reader = open_reader(ctx, NULL);
    /* With 0 the very first request from here pulls the cable. It is set after the open, so the
       open itself cannot be what fails. */
    c_bench_unplug_after(0, 0);
    int mode = 0;
    CHECK_INT(corvane_get_mode(reader, &mode), CORVANE_E_TRANSFER_FAILED);
    CHECK_INT(mode, 0);
    char *json = NULL;
    /* A second call on the lost reader must fail in the same way and hand out no half-written
       JSON. */
    CHECK_INT(corvane_show_json(reader, &json), CORVANE_E_TRANSFER_FAILED);
    CHECK(json == NULL);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* The callback's user data: the node to look for, filled in before the callback is set, and the
   frames counted in each direction. */
struct lines {
    int sent, received;
    char node[64];
};

/* Each comparison gives 0 or 1, so a line adds at most one to each count. The blank before the
   node and the colon after it keep /dev/hidraw1 from matching /dev/hidraw10. Lines of other kinds
   are passed over. */
static void on_line(const char *line, void *user)
{
    struct lines *lines = user;
    char sent[80], received[80];
    snprintf(sent, sizeof sent, " %s: \xe2\x86\x92 ", lines->node);     /* → */
    snprintf(received, sizeof received, " %s: \xe2\x86\x90 ", lines->node); /* ← */
    lines->sent += strstr(line, sent) != NULL;
    lines->received += strstr(line, received) != NULL;
}

/* The log callback is told each frame as corvanectl -v writes it. */
static void test_the_log_callback_sees_each_frame(void)
{
    c_bench_attach("SN1", C_BENCH_WELL);
    corvane_context *ctx = new_context();
    struct lines lines = {0, 0, ""};
    snprintf(lines.node, sizeof lines.node, "%s", c_bench_node(0));
    CHECK_INT(corvane_set_log_callback(ctx, on_line, &lines), CORVANE_OK);
    corvane_reader *reader = open_reader(ctx, NULL);
    /* Taken after the open although the callback is already listening, so the comparison below
       holds only as long as opening sends no frame. */
    const size_t before = c_bench_requests(0);
    int mode = 0;
    CHECK_INT(corvane_get_mode(reader, &mode), CORVANE_OK);
    CHECK_INT(corvane_set_mode(reader, 1), CORVANE_OK);
    /* Without this, a callback that was never called would pass wherever both counts are 0. */
    CHECK(lines.sent > 0);
    CHECK_INT(lines.sent, c_bench_requests(0) - before);
    CHECK_INT(lines.received, lines.sent);
    /* Without it, nothing more is told. */
    CHECK_INT(corvane_set_log_callback(ctx, NULL, NULL), CORVANE_OK);
    /* Remembered after the callback was taken away; the read that follows still sends a frame, yet
       the count must not move. */
    const int told = lines.sent;
    CHECK_INT(corvane_get_mode(reader, &mode), CORVANE_OK);
    CHECK_INT(lines.sent, told);
    corvane_close(reader);
    corvane_context_free(ctx);
}

/* The callback's user data: the node waited for, and how often it was told as added. */
struct plugged {
    int added;
    char node[64];
};

/* Counts only the arrival of the awaited node, so events for other devices or of other kinds do
   not end the wait. */
static void on_hotplug(int event, const char *node, const char *path, void *user)
{
    struct plugged *plugged = user;
    (void)path;
    if (event == CORVANE_READER_ADDED && strcmp(node, plugged->node) == 0) plugged->added++;
}

/* A reader plugged in is told through the hotplug callback. */
static void test_the_hotplug_callback_sees_a_reader_plugged_in(void)
{
    corvane_context *ctx = new_context();
    /* Dispatching before the start is refused, as there is no callback to tell yet. */
    CHECK_INT(corvane_hotplug_dispatch(ctx), CORVANE_E_BAD_INPUT);
    struct plugged plugged = {0, ""};
    int fd = -1;
    /* Listening has to begin before the reader is attached, or its arrival could pass unheard. */
    CHECK_INT(corvane_hotplug_start(ctx, on_hotplug, &plugged, &fd), CORVANE_OK);
    const int index = c_bench_attach("SN1", C_BENCH_WELL);
    /* The node is known only once the reader is attached, and has to be filled in before the first
       dispatch, since the callback compares against it. */
    snprintf(plugged.node, sizeof plugged.node, "%s", c_bench_node(index));
    /* Waits for the event, not for a time: the bound only ends a hang. */
    for (int round = 0; round < 600 && !plugged.added; ++round) {
        /* Each wait lasts at most 100 ms, so 600 rounds give up after about a minute. An event
           that is not the awaited one merely leads to another round. */
        struct pollfd ready = {fd, POLLIN, 0};
        if (fd >= 0) poll(&ready, 1, 100);
        CHECK(corvane_hotplug_dispatch(ctx) >= 0);
    }
    /* Exactly one: an arrival told twice within the same dispatch would give 2. */
    CHECK_INT(plugged.added, 1);
    /* The context was given a pointer to plugged on this function's stack, so it is freed before
       the function returns. */
    corvane_context_free(ctx);
}

/* The names are the words accepted on the command line and printed by --list. A new test has to be
   entered here, or it can be neither listed nor run. */
static const struct {
    const char *name;
    void (*run)(void);
} tests[] = {
    {"version_and_statuses", test_version_and_statuses},
    {"null_arguments_are_bad_input", test_null_arguments_are_bad_input},
    {"list_json_is_corvanectls", test_list_json_is_corvanectls},
    {"show_json_is_corvanectls", test_show_json_is_corvanectls},
    {"apply_report_is_corvanectls", test_apply_report_is_corvanectls},
    {"interrupt_stops_after_the_setting_in_flight", test_interrupt_stops_after_the_setting_in_flight},
    {"apply_records_the_reader_in_the_ledger", test_apply_records_the_reader_in_the_ledger},
    {"a_ledger_lost_midway_is_minus_eight", test_a_ledger_lost_midway_is_minus_eight},
    {"bad_profiles_and_options_send_nothing", test_bad_profiles_and_options_send_nothing},
    {"selectors_open_the_reader_they_name", test_selectors_open_the_reader_they_name},
    {"each_setting_reaches_the_reader", test_each_setting_reaches_the_reader},
    {"a_refused_setting_is_minus_four", test_a_refused_setting_is_minus_four},
    {"a_reader_pulled_out_is_minus_five", test_a_reader_pulled_out_is_minus_five},
    {"the_log_callback_sees_each_frame", test_the_log_callback_sees_each_frame},
    {"the_hotplug_callback_sees_a_reader_plugged_in", test_the_hotplug_callback_sees_a_reader_plugged_in},
};

/* Runs the one test named, in a process of its own, so the bench, the failure count and the work
   folder start afresh each time. Exit status 0 is a pass, 1 failed checks, 2 wrong use or no work
   folder, and 77 that the bench could not be used. */
int main(int argc, char **argv)
{
    /* Answered before the bench is started, so the names can be listed without umockdev-wrapper. */
    if (argc == 2 && strcmp(argv[1], "--list") == 0) {
        for (size_t i = 0; i < sizeof tests / sizeof tests[0]; ++i) puts(tests[i].name);
        return 0;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: %s TEST | --list\n", argv[0]);
        return 2;
    }
    for (size_t i = 0; i < sizeof tests / sizeof tests[0]; ++i) {
        if (strcmp(argv[1], tests[i].name) != 0) continue;
        /* Tried before the work folder is made, so that leaving here leaves no folder behind. */
        if (c_bench_start() != 0) {
            fprintf(stderr, "needs umockdev-wrapper\n");
            return 77;
        }
        if (!mkdtemp(work_dir)) return 2;
        tests[i].run();
        /* The bench is taken down before the folder is removed, after the test has closed its
           readers and contexts. */
        c_bench_stop();
        char command[300];
        snprintf(command, sizeof command, "rm -rf %s", work_dir);
        /* A folder left behind is reported but does not change the result of the test. */
        if (system(command) != 0) fprintf(stderr, "could not remove %s\n", work_dir);
        if (failures) fprintf(stderr, "%s: %d failed\n", tests[i].name, failures);
        /* The count is not used as the exit status itself: only its low 8 bits would reach the
           parent process, so 256 failures would look like a pass. */
        return failures ? 1 : 0;
    }
    fprintf(stderr, "no test %s\n", argv[1]);
    return 2;
}
