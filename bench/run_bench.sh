#!/bin/sh
# Runs the benchmark program given with its arguments. Without a display it
# runs under Xvfb (when installed): the benchmarks that draw need an X
# display with GLX, and would otherwise be skipped.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
fi
exec "$@"
