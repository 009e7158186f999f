/* Saving a file without risk to the one it replaces: the one save path that
 * every writer of the program (model files, exports, settings) goes through,
 * exported so that plug-in writers use it too.
 *
 * A save writes a temporary file beside the file it replaces and renames the
 * finished file over it, so a save that fails at any point leaves the earlier
 * file exactly as it was and removes the temporary file.
 * - A file the user may not write (read-only, or not a plain file) is refused
 *   before anything is written.
 * - The new file gets the permissions (and, where allowed, the owner and
 *   group) of the file it replaces.
 * - When the name is a symbolic link, the file the link points to is
 *   replaced and the link stays.
 * - Writing past the file-size limit fails (SIGXFSZ is ignored) instead of
 *   ending the program.
 * A failed open or commit leaves the reason, as a short text for a message
 * ("the file is read-only", "the disk is full"), in qb_save_error().
 * Main thread only; several saves may be open at once. */
#ifndef QUIB_SAFE_SAVE_H
#define QUIB_SAFE_SAVE_H

#include <stdio.h>

#include <functional>

typedef struct qb_save qb_save_t;

/* Starts a save of `file_name`; null when it is refused or the temporary
 * file cannot be made (reason in qb_save_error). */
qb_save_t *qb_save_open(const char *file_name);
/* The temporary file, open for binary writing ("wb"). */
FILE *qb_save_stream(qb_save_t *save);
/* The temporary file's name, for libraries that write to a name (they may
 * truncate and rewrite it, keeping its permissions). */
const char *qb_save_temp_name(qb_save_t *save);
/* Flushes the temporary file to disk and renames it over the target; 1 on
 * success, 0 when anything failed (the earlier file is untouched, the
 * temporary file is removed). Frees the save either way. */
int qb_save_commit(qb_save_t *save);
/* Abandons the save: removes the temporary file and frees the save. */
void qb_save_cancel(qb_save_t *save);
/* The reason the last qb_save_open or qb_save_commit failed ("" when the
 * last one succeeded). Valid until the next save call. */
const char *qb_save_error(void);

/* A whole save for a writer that fills one stream, with its messages: opens
 * the save of `file_name`, calls write(stream), which answers whether
 * everything was written, and commits. When anything fails a message box
 * says so and the earlier file stays as it was: `cannot_open` when the save
 * cannot start, `cannot_write` when writing or the commit fails. In both
 * texts the first %s stands for the file name; the reason follows on a line
 * of its own where one is known (not after a failed write: the writer knows
 * what went wrong, the save does not). 1 when saved, else 0. */
int qb_save_file(const char *file_name, const char *cannot_open, const char *cannot_write,
                 const std::function<bool(FILE *stream)> &write);

#endif
