# Shared by the benchmark scripts load_command_bench starts in the program
# (named after this one in QUIB_USER_SCRIPTS): timing helpers and the frame
# of a run, which writes figures to the file named by QUIB_BENCH_OUT, ends
# it with "done" or with "error <message>" at the first error, and exits.

proc bench_seconds {script} {
  set t0 [clock microseconds]
  uplevel #0 $script
  return [expr {([clock microseconds] - $t0) / 1e6}]
}

# The command as a menu entry runs it, timed alone and until every view
# has drawn it (Tk's update waits for the X server too).
proc bench_drawn {command} {
  set t0 [clock microseconds]
  quib {*}$command
  set alone [expr {([clock microseconds] - $t0) / 1e6}]
  object_redraw
  update
  return [list $alone [expr {([clock microseconds] - $t0) / 1e6}]]
}

# Invokes the entry of a menu (a key of qb_menu_widget: edit, tools...)
# with the label, as a click on it does.
proc bench_menu {menu label} {
  set m [qb_menu_widget $menu]
  for {set i 0} {$i <= [$m index end]} {incr i} {
    if {[$m type $i] ni {separator tearoff} && [$m entrycget $i -label] eq $label} {
      $m invoke $i
      return
    }
  }
  error "no entry \"$label\" in the menu $menu"
}

# Runs a script as the interface does, then lets every view draw: the
# seconds spent in the program's commands (the outermost calls of quib,
# but for those that only draw the views), and the seconds until drawn.
proc bench_timed {script} {
  set ::bench_quib_us 0
  set ::bench_quib_depth 0
  trace add execution quib {enter leave} bench_quib_trace
  set t0 [clock microseconds]
  uplevel #0 $script
  update
  set drawn [expr {([clock microseconds] - $t0) / 1e6}]
  trace remove execution quib {enter leave} bench_quib_trace
  return [list [expr {$::bench_quib_us / 1e6}] $drawn]
}

proc bench_quib_trace {command args} {
  if {[lindex $args end] eq "enter"} {
    if {[incr ::bench_quib_depth] == 1} { set ::bench_quib_t0 [clock microseconds] }
  } elseif {[incr ::bench_quib_depth -1] == 0 && [lindex $command 1] ni {redraw_all redraw_3d redraw_orth}} {
    incr ::bench_quib_us [expr {[clock microseconds] - $::bench_quib_t0}]
  }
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
