# Driven by load_command_bench: loads one .qb file through the load_qb
# command of the running program, waits until every view has drawn the
# loaded scene, then clears it, and repeats the load and clear a number of
# times. Writes one line per figure to the file named by QUIB_BENCH_OUT:
#   start <rss kB> <seconds>            (once every view has drawn the
#                                        empty scene: seconds since the
#                                        program started)
#   load <seconds> <rss kB> <peak kB>   (the first load, drawn)
#   redraw <seconds>                    (every view drawn again)
#   clear <rss kB> <peak kB>            (after the first clear, drawn)
#   cycle <seconds> <rss kB> <peak kB>  (each further load and clear)
#   done
# The program exits when done, or at the first error (the line says which).

proc bench_status {} {
  set f [open /proc/self/status]
  set t [read $f]
  close $f
  regexp {VmRSS:\s+(\d+)} $t -> rss
  regexp {VmHWM:\s+(\d+)} $t -> hwm
  return [list $rss $hwm]
}

# Seconds since the program started (to 10 ms): the age of this process.
proc bench_age {} {
  set f [open /proc/self/stat]
  set stat [read $f]
  close $f
  set f [open /proc/uptime]
  set up [lindex [read $f] 0]
  close $f
  # The fields after the name in parentheses; the start time is field 22.
  set fields [string range $stat [expr {[string last ")" $stat] + 2}] end]
  set ticks [exec getconf CLK_TCK]
  return [expr {$up - double([lindex $fields 19]) / $ticks}]
}

# Tk's update waits for every pending redraw and X request, and for the X
# server, so each view's picture has been put on screen when it returns.
proc bench_clear {} {
  quib clear_all
  update
}

bench_main {
  set file $::env(QUIB_BENCH_FILE)
  set cycles $::env(QUIB_BENCH_CYCLES)
  update
  puts $out "start [lindex [bench_status] 0] [bench_age]"
  set s [bench_seconds {quib load_qb $file; update}]
  puts $out "load $s [bench_status]"
  puts $out "redraw [bench_seconds {quib redraw_all; update}]"
  bench_clear
  puts $out "clear [bench_status]"
  for {set i 0} {$i < $cycles} {incr i} {
    set s [bench_seconds {quib load_qb $file; update}]
    bench_clear
    lassign [bench_status] rss hwm
    puts $out "cycle $s $rss $hwm"
  }
}
