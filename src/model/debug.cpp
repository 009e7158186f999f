// Console diagnostics: the debug switch and the debug print.
#include <cstdarg>
#include <cstdio>

#include "quib/list.h"
#include "quib/vector.h"

static int debug_mode = 0;

int qb_debug_mode(void) { return debug_mode; }
void qb_set_debug_mode(int on) { debug_mode = on ? 1 : 0; }

void debugf(const char *format, ...) {
  if (!debug_mode) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

void printp(const Point3 *p) { std::printf("point %f %f %f\n", p->x, p->y, p->z); }

void print_time(void) {}

// No allocation statistics are kept; the counters stay 0.
void report_mem(void) { std::printf("total allocated %d \ttotal allocations %d\n", 0, 0); }
