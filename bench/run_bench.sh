#!/bin/sh
# Runs the benchmark program given with its arguments and says how long the
# whole run took. Without a display it runs under Xvfb (when installed): the
# benchmarks that draw need an X display with GLX, and would otherwise be
# skipped. The program itself prints each row's wall and CPU time.
start=$(date +%s)
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
else
  "$@"
fi
status=$?
end=$(date +%s)
echo "Benchmark run: $((end - start)) s wall in all ($(( (end - start) / 60 )) min $(( (end - start) % 60 )) s), exit status $status"
exit $status
