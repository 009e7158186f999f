#!/usr/bin/env bash
# Runs one end-to-end test: the real quib under Xvfb, with a fresh user
# folder, a copy of the build's home folder and the harness as the user's
# script. The run leaves the build's home folder as it found it (plug-ins
# keep their option files beside themselves, in the copy).
# usage: run_e2e.sh <quib> <home folder> <test script.tcl>
set -u
quib=$1 home=$2 script=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
# What the home folder holds, through its links: names, kinds, sizes, times.
home_state() { (cd "$1" && find -L . -printf '%p %y %s %T@\n' 2>/dev/null | LC_ALL=C sort); }
home_before=$(home_state "$home")
# The copy keeps the links (scripts, libraries, textures) as links.
cp -a "$home" "$work/quib-home" || exit 1
# The settings file lives in $HOME; start-up tips would cover the views, so
# they are off unless a test turns them on.
unset USERPROFILE
printf 'QBPR 12\nshow_startup_tips FALSE\n' >"$work/home/quibprefs8.txt"
log=$work/console.log
# A script may name files for the command line ("# e2e-args: name ..."),
# relative to the test fixtures folder, from which the program then starts.
args=$(sed -n 's/^# e2e-args: //p' "$script")
if [ -n "$args" ]; then cd "$here/../fixtures" || exit 1; fi
# A script may run the program under a file-size limit ("# e2e-ulimit-f:
# <KiB>"), as a user's shell may set one.
fsize=$(sed -n 's/^# e2e-ulimit-f: //p' "$script")
if [ -n "$fsize" ]; then ulimit -f "$fsize"; fi

HOME=$work/home QUIB_HOME=$work/quib-home QUIB_E2E_SCRIPT=$script QUIB_E2E_WORK=$work \
  QUIB_USER_SCRIPTS=$here/harness.tcl ${E2E_QUIB_ARGS_ENV:-} \
  timeout -k 5 100 xvfb-run -a -s "-screen 0 1280x1024x24" "$quib" ${E2E_QUIB_ARGS:-} $args >"$log" 2>&1
rc=$?
cat "$log"
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  echo "e2e: stopped at the run's time limit (100 s); the harness's last lines above name the step"
fi
if [ $rc -eq 0 ] && ! grep -q 'allow-tcl-errors' "$script" && grep -q 'TCL ERROR' "$log"; then
  echo "e2e: a Tcl error reached the console"
  rc=1
fi
if [ $rc -eq 0 ] && ! grep -q 'E2E-FINISHED' "$log"; then
  echo "e2e: the test script never finished"
  rc=1
fi
if [ "$(home_state "$home")" != "$home_before" ]; then
  echo "e2e: the run changed the build's home folder $home:"
  diff <(echo "$home_before") <(home_state "$home") | head -20
  rc=1
fi
exit $rc
