#!/usr/bin/env bash
# Command-line behaviour of quib, checked without a display.
# usage: check_cli.sh <quib> <home folder> <case>
set -u
quib=$1 home=$2 case=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
fail() { echo "FAIL ($case): $*"; echo "--- output:"; cat "$out"; exit 1; }

# No display: the program never gets as far as opening a window.
run() { env -u DISPLAY HOME=$work "$@" >"$out" 2>&1; }

case $case in
help)
  run env QUIB_HOME="$home" timeout 20 "$quib" -help
  rc=$?
  [ $rc -eq 0 ] || fail "exit code $rc, want 0"
  grep -qx 'Quib 8.5.55' "$out" || fail "no version title"
  grep -q '^Build ' "$out" || fail "no build line"
  grep -qF "usage: $quib [-debug] [-debugmem] [-dynamic] [-fullscreen] [file ...] " "$out" \
    || fail "no usage line"
  grep -q 'QUIB_HOME is' "$out" && fail "looked for the home folder before -help ended"
  ;;
unknown-option)
  # -Debug is not -debug: reported, ignored, debug mode stays off. The same
  # run with -debug shows what debug mode prints.
  run env QUIB_HOME="$home" timeout 20 "$quib" -Debug
  grep -qx "unknown argument '-Debug'" "$out" || fail "no unknown-argument line"
  grep -q 'DEBUG mode enabled' "$out" && fail "debug mode switched on"
  grep -q '^current directory ' "$out" && fail "debug output printed"
  run env QUIB_HOME="$home" timeout 20 "$quib" -debug
  grep -q 'DEBUG mode enabled' "$out" || fail "-debug did not enable debug mode"
  grep -q '^current directory ' "$out" || fail "-debug printed no debug output"
  ;;
missing-home)
  mkdir "$work/emptyhome"
  run env QUIB_HOME="$work/emptyhome" timeout 20 "$quib"
  rc=$?
  [ $rc -ne 0 ] || fail "exit code 0 with an empty home folder"
  grep -q "^Can't find lib/tcl8.6.  Please set the environment variable QUIB_HOME" "$out" \
    || fail "no home-folder help text"
  grep -q 'export QUIB_HOME=/home/me/quib' "$out" || fail "help text incomplete"
  ;;
relative-home)
  # A relative home folder is taken from the folder the program starts in,
  # before the program moves into it.
  parent=$(cd "$(dirname "$home")" && pwd)
  (cd "$parent" && run env QUIB_HOME="$(basename "$home")" timeout 20 "$quib")
  grep -qx "QUIB_HOME is $parent/$(basename "$home")" "$out" || fail "home folder not made absolute"
  ;;
*)
  echo "unknown case $case"; exit 2 ;;
esac
echo "ok: $case"
