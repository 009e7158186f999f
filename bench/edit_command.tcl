# Driven by load_command_bench's edit rows: loads one .qb grid through the
# load_qb command of the running program, selects all its surfaces, then
# runs rounds of an extrusion and a move as the Surface and Edit menus run
# them (the command, then every view drawn), each undone as the Edit menu
# does. Writes one line per round to the file named by QUIB_BENCH_OUT:
#   round <extrude s> <extrude drawn s> <undo drawn s> <move s> <move drawn s> <undo drawn s> <redraw s>
#   done
# where "drawn" is until every view has drawn the result and redraw is one
# redraw of every view. The program exits when done, or at the first error.

bench_main {
  update
  quib load_qb $::env(QUIB_BENCH_FILE)
  quib set_select_mode 2
  quib select_all
  update
  for {set i 0} {$i < $::env(QUIB_BENCH_ROUNDS)} {incr i} {
    lassign [bench_drawn {extrude_dist 0 0 1 1}] extrude extrude_drawn
    set undo1 [bench_seconds {quib undo; update}]
    lassign [bench_drawn {move 0 0 1}] move move_drawn
    set undo2 [bench_seconds {quib undo; update}]
    set redraw [bench_seconds {quib redraw_all; update}]
    puts $out "round $extrude $extrude_drawn $undo1 $move $move_drawn $undo2 $redraw"
  }
}
