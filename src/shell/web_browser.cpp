// Opening documents and web pages with the desktop's handler.
#include <spawn.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdio>

#include "quib/list.h"
#include "quib/winglue.h"
#include "shell/window_commands.h"

extern char **environ;

int start_web_browser(const char *target) {
  debugf("start_web_browser %s", target);
  if (!target || !*target) return 0;
  // The target is one argument of xdg-open: no shell sees it.
  char program[] = "xdg-open";
  char *argv[] = {program, const_cast<char *>(target), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
    std::printf("start_web_browser: could not run xdg-open\n");
    return 0;
  }
  // Tcl reaps detached children as it goes.
  Tcl_Pid tcl_pid = (Tcl_Pid)(intptr_t)pid;
  Tcl_DetachPids(1, &tcl_pid);
  return 1;
}

// Command start_web_browser <target>.
void command_start_web_browser(char *target) { start_web_browser(target); }
