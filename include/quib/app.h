/* The program: version, platform and home folder. */
#ifndef QUIB_APP_H
#define QUIB_APP_H

#define QUIB_VERSION_TITLE "Quib 8.5.55"
#define QUIB_VERSION_NUMBER 8.5
#define QUIB_VERSION_REVISION 5.55
#define QUIB_PLATFORM "Linux"

const char *qb_get_quib_homedir(void);
/* The program's title and version, "Quib 8.5.55" (a constant text). */
const char *qb_get_version_string(void);
double qb_get_version_number(void);
double qb_get_version_revision(void);
const char *qb_get_platform(void);
const char *qb_exception_get_message(unsigned int code);
int get_total_mem(void);
int windows_key_press(int code, int key, long flags);

#endif
