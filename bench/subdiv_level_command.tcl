# Driven by load_command_bench's subdivision rows: loads one .qb grid
# through the load_qb command of the running program, selects it, then
# changes its subdivision level as the Object menu's Subdivision entries do
# (Level Up twice, Level Down twice), each timed until every view has drawn
# the result. Writes to the file named by QUIB_BENCH_OUT:
#   levels <0 to 1 s> <1 to 2 s> <2 to 1 s> <1 to 0 s> <redraw at 2 s>
#   done
# The program exits when done, or at the first error.

proc bench_level_drawn {amount} {
  set t0 [clock microseconds]
  object_subdivision_level $amount
  update
  return [expr {([clock microseconds] - $t0) / 1e6}]
}

proc bench_run {} {
  set out [open $::env(QUIB_BENCH_OUT) w]
  fconfigure $out -buffering line
  if {[catch {
    update
    quib load_qb $::env(QUIB_BENCH_FILE)
    quib select_all
    update
    set up1 [bench_level_drawn 1]
    set up2 [bench_level_drawn 1]
    set t0 [clock microseconds]
    quib redraw_all
    update
    set redraw [expr {([clock microseconds] - $t0) / 1e6}]
    set down1 [bench_level_drawn -1]
    set down0 [bench_level_drawn -1]
    puts $out "levels $up1 $up2 $down1 $down0 $redraw"
    puts $out done
  } err]} {
    puts $out "error $err"
  }
  close $out
  exit 0
}

after 200 bench_run
