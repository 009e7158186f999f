# Driven by load_command_bench's subdivision rows: loads one .qb grid
# through the load_qb command of the running program, selects it, then
# changes its subdivision level as the Object menu's Subdivision entries do
# (Level Up twice, Level Down twice), each timed until every view has drawn
# the result. Writes to the file named by QUIB_BENCH_OUT:
#   levels <0 to 1 s> <1 to 2 s> <2 to 1 s> <1 to 0 s> <redraw at 2 s>
#   done
# The program exits when done, or at the first error.

bench_main {
  update
  quib load_qb $::env(QUIB_BENCH_FILE)
  quib select_all
  update
  set up1 [bench_seconds {object_subdivision_level 1; update}]
  set up2 [bench_seconds {object_subdivision_level 1; update}]
  set redraw [bench_seconds {quib redraw_all; update}]
  set down1 [bench_seconds {object_subdivision_level -1; update}]
  set down0 [bench_seconds {object_subdivision_level -1; update}]
  puts $out "levels $up1 $up2 $down1 $down0 $redraw"
}
