/*
 * Lets a plug-in register once; `started` is set before the version test, so refusal happens once
 * too.
 */
#include "msh_plugin.h"

#include <cstdio>

#include "quib.h"

bool msh_plugin_first_start(bool &started, int *refuse) {
  *refuse = 0;
  if (started) return false;
  started = true;
  if (qb_get_version_number() < 3.7) {
    std::printf("ERROR - msh importer requires Quib 3.7 or later\n");
    *refuse = -1;
    return false;
  }
  return true;
}
