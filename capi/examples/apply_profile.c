/* Applies a profile to a reader through libcorvane, as
 * `corvanectl --reader SELECTOR apply PROFILE` does: lists the attached
 * readers, opens the one chosen (the only one without SELECTOR), applies
 * the profile file and prints the report.
 *
 *   apply_profile PROFILE [SELECTOR]
 *
 * Build it against an installed libcorvane:
 *   cc apply_profile.c $(pkg-config --cflags --libs corvane)
 */
#include <stdio.h>
#include <stdlib.h>

#include <corvane/corvane.h>

/* The file's text, or NULL. */
static char *read_file(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (!file) return NULL;
    char *text = NULL;
    size_t length = 0;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        char *grown = realloc(text, length + got + 1);
        if (!grown) {
            free(text);
            fclose(file);
            return NULL;
        }
        text = grown;
        for (size_t i = 0; i < got; ++i) text[length + i] = chunk[i];
        length += got;
        text[length] = '\0';
    }
    fclose(file);
    return text;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s PROFILE [SELECTOR]\n", argv[0]);
        return 1;
    }
    char *profile = read_file(argv[1]);
    if (!profile) {
        perror(argv[1]);
        return 1;
    }
    corvane_context *ctx = NULL;
    int status = corvane_context_new(&ctx);
    if (status != CORVANE_OK) {
        fprintf(stderr, "%s\n", corvane_strerror(status));
        free(profile);
        return 1;
    }
    char *list = NULL;
    corvane_reader *reader = NULL;
    char *report = NULL;
    if ((status = corvane_list_json(ctx, &list)) == CORVANE_OK) {
        printf("attached readers:\n%s", list);
        corvane_free(list);
        status = corvane_open(ctx, argc == 3 ? argv[2] : NULL, &reader);
    }
    if (status == CORVANE_OK) {
        status = corvane_apply_json(reader, profile, NULL, &report);
        if (report) printf("report:\n%s", report);
        corvane_free(report);
        corvane_close(reader);
    }
    if (status != CORVANE_OK)
        fprintf(stderr, "apply_profile: %s (%s)\n", corvane_context_error(ctx), corvane_strerror(status));
    corvane_context_free(ctx);
    free(profile);
    return status == CORVANE_OK ? 0 : -status;
}
