# Driven by load_command_bench's step rows: loads one .qb grid through the
# load_qb command of the running program, selects everything in the select
# mode QUIB_BENCH_MODE, then runs rounds of an undoable step as a user runs
# it (QUIB_BENCH_STEP, a script: for instance a menu entry invoked with
# bench_menu), after an optional script that prepares it (QUIB_BENCH_PREP,
# for instance Edit > Copy before Edit > Paste; empty for none), then
# Edit > Undo, Redo and Undo again (the last one leaves the scene as the
# round found it). Writes one line per round to the file named by
# QUIB_BENCH_OUT, each script timed twice: the program's commands it ran
# alone, and until every view has drawn the result:
#   round <prep> <prep drawn> <step> <step drawn> <undo> <undo drawn> <redo> <redo drawn> <undo again> <undo again drawn>
#   done
# in seconds. The program exits when done, or at the first error.

bench_main {
  update
  quib load_qb $::env(QUIB_BENCH_FILE)
  quib set_select_mode $::env(QUIB_BENCH_MODE)
  quib select_all
  update
  for {set i 0} {$i < $::env(QUIB_BENCH_ROUNDS)} {incr i} {
    set prep {0 0}
    if {$::env(QUIB_BENCH_PREP) ne ""} { set prep [bench_timed $::env(QUIB_BENCH_PREP)] }
    set steps $::undo_count
    set step [bench_timed $::env(QUIB_BENCH_STEP)]
    if {$::undo_count != $steps + 1} { error "the step recorded no undo step" }
    set undo [bench_timed {quib undo}]
    set redo [bench_timed {quib redo}]
    set undo2 [bench_timed {quib undo}]
    puts $::out "round $prep $step $undo $redo $undo2"
  }
}
