# Dragging the selection in the front view with real button and motion
# events: a move by half a unit, the axis lock's dead zone, a rotation by
# the preference's degrees per pixel and a resize from a box corner; each
# drag is one undo step. Then the Edit and Surface menu entries of the
# clipboard, deletion and division.
#
# The fixture: a unit cube "front cube" at z 0.5..1.5 centred on the z axis,
# and a smaller "back cube" behind it.

load $env(QUIB_E2E_VIEWPROBE) Viewprobe
set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures]
wm geometry . 1200x1000
update
set prefs_undo_levels2 10000
set prefs_gridsnap 0
quib load_qb [file join $fixtures qb two_cubes.qb]
quib reset_views
update

set widget [qb_view_widget front]
proc at {x y z} { e2e_view_xy 1 $x $y $z }

proc drag {p q {state 0}} {
    lassign $p x1 y1
    lassign $q x2 y2
    event generate $::widget <Motion> -x $x1 -y $y1 -state $state
    event generate $::widget <ButtonPress-1> -x $x1 -y $y1 -state $state
    set held [expr {$state | 256}]
    event generate $::widget <Motion> -x [expr {($x1 + $x2) / 2}] -y [expr {($y1 + $y2) / 2}] -state $held
    event generate $::widget <Motion> -x $x2 -y $y2 -state $held
    event generate $::widget <ButtonRelease-1> -x $x2 -y $y2 -state $held
    update
}

proc rounded {numbers} {
    set out {}
    foreach v $numbers { lappend out [format %g [expr {round($v * 1000) / 1000.0}]] }
    return $out
}
proc centre {} { rounded [quib get_selection_centre] }
proc size {} { rounded [quib get_selection_size] }

proc select_front_cube {} {
    quib set_select_mode 1
    quib clear_selection
    quib select_by_name "front cube"
    update
}

# ---------------------------------------------------------------- move

select_front_cube
quib set_draw_mode move
set before $undo_count
set start [at 0 0 0]
drag $start [at 0.5 0 0]
check_eq "move: the centre follows the pointer" [centre] {0.5 0 1}
check_eq "move: one undo step" [expr {$undo_count - $before}] 1
quib undo
check_eq "move undone" [centre] {0 0 1}

# Vertex mode moves through pending offsets and records one step too.
quib set_select_mode 2
quib clear_selection
quib select_by_name "front cube"
quib set_select_mode 3
set before $undo_count
drag [at 0 0 0] [at 0 0.5 0]
check_eq "vertex move: centre" [centre] {0 0.5 1}
check_eq "vertex move: one undo step" [expr {$undo_count - $before}] 1
quib undo
select_front_cube

# Control locks the axis: a drag inside the dead zone moves nothing, and
# the release records a move by nothing.
set before $undo_count
lassign $start x y
drag $start [list [expr {$x + 2}] [expr {$y + 1}]] 4
check_eq "locked drag under the threshold" [centre] {0 0 1}
check_eq "locked drag: one undo step" [expr {$undo_count - $before}] 1
# Mostly sideways with the lock: only x changes.
drag $start [list [lindex [at 0.5 0 0] 0] [expr {$y - 6}]] 4
check_eq "locked drag keeps y" [lindex [centre] 1] 0
quib undo
quib undo

# ---------------------------------------------------------------- rotate

set prefs_mouse_rotate_degs 5.0
quib set_draw_mode rotate
set before $undo_count
drag $start [list [expr {$x + 9}] $y]
check_eq "rotate by 45 degrees: the box widens" [size] {1.414 1.414 1}
check_eq "rotate: one undo step" [expr {$undo_count - $before}] 1
quib undo
check_eq "rotate undone" [size] {1 1 1}

# ---------------------------------------------------------------- resize

# The box's top-right corner handle, dragged half a unit further out.
quib set_draw_mode move
set corner [at 0.5 0.5 0]
set before $undo_count
lassign $corner cx cy
set found 0
# The handles sit on the box drawn prefs_boundbox_space pixels out.
for {set d [expr {$prefs_boundbox_space + 2}]} {$d >= 0} {incr d -1} {
    set p [list [expr {$cx + $d}] [expr {$cy - $d}]]
    drag $p [list [expr {[lindex $p 0] + [lindex [at 0.5 0 0] 0] - [lindex [at 0 0 0] 0]}] [lindex $p 1]]
    if {$undo_count > $before && [lindex [size] 0] > 1.2} { set found 1; break }
    while {$undo_count > $before} { quib undo }
}
check "resize from the corner handle" $found
if {$found} {
    check_eq "resize: one undo step" [expr {$undo_count - $before}] 1
    check "resize: wider" [expr {[lindex [size] 0] > 1.4 && [lindex [size] 0] < 1.6}]
    quib undo
}
check_eq "resize undone" [size] {1 1 1}

# ---------------------------------------------------------------- menus

proc world_count {} { llength [quib object_get_children [quib get_world]] }
select_front_cube
set n [world_count]
qb_menu_invoke edit copy
qb_menu_invoke edit paste
check_eq "Copy, Paste: one more object" [world_count] [expr {$n + 1}]
qb_menu_invoke edit delete
check_eq "Delete: the pasted one goes" [world_count] $n
select_front_cube
qb_menu_invoke edit cut
check_eq "Cut" [world_count] [expr {$n - 1}]
qb_menu_invoke edit paste
check_eq "Paste after Cut" [world_count] $n
quib set_select_mode 2
quib clear_selection
quib select_by_name "front cube"
qb_menu_invoke surface divide
check_eq "Divide: 24 surfaces selected" [quib selection_get_num_surfaces] 24


# ---------------------------------------------------------------- nested

# A vertex drag over a parent and its child, both with selected vertices:
# every vertex moves by the drag's offset, once. The fixture: a unit cube
# "nest parent" at x 2.5..3.5, z 0.5..1.5 holding a half-unit cube
# "nest child" at z -1.25..-0.75.
set n [world_count]
quib load_qb [file join $fixtures qb nested_cubes.qb]
check_eq "nested: one object under the world" [world_count] [expr {$n + 1}]
quib set_draw_mode move
quib set_select_mode 2
quib clear_selection
quib select_by_name "nest*"
quib set_select_mode 3
update
check_eq "nested: the vertices of both" [quib selection_get_num_vertices] 16
check_eq "nested: box before" [list [centre] [size]] {{3 0 0.125} {1 1 2.75}}
set before $undo_count
drag [at 3 0 0] [at 3 0.5 0]
lassign [centre] moved_x moved_y moved_z
check_eq "nested vertex move: the box keeps its size" [size] {1 1 2.75}
check "nested vertex move: the box follows the pointer" \
    [expr {$moved_x == 3 && $moved_z == 0.125 && abs($moved_y - 0.5) < 0.01}]
check_eq "nested vertex move: one undo step" [expr {$undo_count - $before}] 1
quib set_select_mode 1
quib clear_selection
quib select_by_name "nest child"
update
check_eq "nested vertex move: the child moved as far" [centre] [list 3 $moved_y -1]
while {$undo_count > $before} { quib undo }
quib clear_selection
quib select_by_name "nest child"
update
check_eq "nested vertex move undone" [centre] {3 0 -1}
finish
