# How often the views draw the scene: a command followed by the redraw the
# menus ask for, an undo, a command run from a script that asks for no
# redraw, and one motion step of a drag each leave every view with one new
# picture (drawn no more than once, and not left out).

load $env(QUIB_E2E_VIEWPROBE) Viewprobe
set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures]
wm geometry . 1200x1000
update
set prefs_gridsnap 0
quib load_qb [file join $fixtures qb two_cubes.qb]
quib reset_views
quib set_select_mode 1
quib select_by_name "front cube"
quib set_select_mode 2
update

# Scene passes per view for what the script does, once every pending
# event and idle call has run.
proc passes_for {script} {
    update
    e2e_scene_passes
    uplevel #0 $script
    update
    return [e2e_scene_passes]
}

# One picture of every view: the passes a picture takes, per view.
set one [passes_for {quib redraw_all}]
check "every view draws" {[llength $one] >= 8}
foreach {id n} $one { check "view $id draws the scene" {$n > 0} }

# A picture per view for each of these, as counted above.
set cases {
    "move from the menu" {qb_edit_run move 0 0 0.25}
    "undo from the menu" {quib undo}
    "redo" {quib redo}
    "move without a redraw" {quib move 0 0.25 0}
}
foreach {name script} $cases {
    check_eq "$name: one picture per view" [passes_for $script] $one
}

# An extrusion of a single quad (surfaces with open edges), with its
# progress and status messages.
quib clear_all
quib load_qb [file join $fixtures qb startup_quad.qb]
quib set_select_mode 1
quib object_select [lindex [quib object_get_children [quib get_world]] 0]
quib set_select_mode 2
set before [llength [quib object_get_surfaces [lindex [quib object_get_children [quib get_world]] 0]]]
check_eq "extrude with the menu's redraw: one picture per view" \
    [passes_for {qb_edit_run extrude_dist 0 0 0.5 1}] $one
check_eq "the quad was extruded" \
    [llength [quib object_get_surfaces [lindex [quib object_get_children [quib get_world]] 0]]] [expr {$before + 4}]
check_eq "undo of the extrude: one picture per view" [passes_for {quib undo}] $one

quib clear_all
quib load_qb [file join $fixtures qb two_cubes.qb]
quib reset_views
quib set_select_mode 1
quib select_by_name "front cube"
quib set_select_mode 2

# A drag in the front view: each motion step draws every view once.
set widget [qb_view_widget front]
quib set_draw_mode move
lassign [e2e_view_xy 1 0 0 0] x y
event generate $widget <Motion> -x $x -y $y
event generate $widget <ButtonPress-1> -x $x -y $y
update
set step [passes_for {event generate $widget <Motion> -x [expr {$x + 20}] -y $y -state 256}]
check_eq "a drag step: one picture per view" $step $one
set step [passes_for {event generate $widget <Motion> -x [expr {$x + 40}] -y $y -state 256}]
check_eq "the next drag step: one picture per view" $step $one
event generate $widget <ButtonRelease-1> -x [expr {$x + 40}] -y $y -state 256
update
check "the drag moved the cube" {[lindex [quib get_selection_centre] 0] > 0.01}
finish
