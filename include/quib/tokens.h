/* Splitting a line of a text file (model files, the settings file) into
 * words. */
#ifndef QUIB_TOKENS_H
#define QUIB_TOKENS_H

/* Splits `line` in place into at most `max` tokens separated by blanks, tabs,
 * carriage returns and line feeds; `tokens` receives pointers into the line.
 * A token that begins with a double quote runs to the next double quote that
 * is not escaped by a backslash (or to the end of the line); inside it a
 * backslash is dropped and the character after it taken literally, and the
 * quotes are not part of the token. Returns the number of tokens and stores
 * it in *count; a line with more than `max` tokens gives -1 with *count set
 * to `max` (the first `max` tokens are filled in). */
int qb_get_tokens(char *line, int *count, char **tokens, int max);

#endif
