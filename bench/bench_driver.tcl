# Shared by the benchmark scripts load_command_bench starts in the program
# (named after this one in QUIB_USER_SCRIPTS): timing helpers and the frame
# of a run, which writes figures to the file named by QUIB_BENCH_OUT, ends
# it with "done" or with "error <message>" at the first error, and exits.

proc bench_seconds {script} {
  set t0 [clock microseconds]
  uplevel #0 $script
  return [expr {([clock microseconds] - $t0) / 1e6}]
}

# Runs `body` at global level once the program is up, with `out` the
# figures file.
proc bench_main {body} {
  after 200 [list bench_run $body]
}

proc bench_run {body} {
  set ::out [open $::env(QUIB_BENCH_OUT) w]
  fconfigure $::out -buffering line
  if {[catch {
    uplevel #0 $body
    puts $::out done
  } err]} {
    puts $::out "error $err"
  }
  close $::out
  exit 0
}
