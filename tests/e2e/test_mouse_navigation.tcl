# The mouse steering the views by real button and motion events: panning
# and zooming the orthographic and 3D views by the pixels dragged, the
# swapped middle and right buttons, spinning and walking the 3D camera, the
# wheel, presses of a second button during a drag; the tools as the tool bar
# and the command set them; the selection box's handles and faces under the
# pointer, and the cursor over them.

load $env(QUIB_E2E_VIEWPROBE) Viewprobe
set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures]
wm geometry . 1200x1000
update
quib load_qb [file join $fixtures qb two_cubes.qb]
quib clear_selection
quib reset_views
update

set front [qb_view_widget front]
set threed [qb_view_widget 3d]
set front_id 1
set id3d 3

array set mods {none 0 shift 1 ctrl 4 alt 8}

# Press at (x, y), move by (dx, dy) in `steps` equal motions, release.
proc drag_by {w x y dx dy {button 1} {mod none} {steps 2}} {
    set state $::mods($mod)
    event generate $w <ButtonPress-$button> -x $x -y $y -state $state
    set held [expr {$state | (128 << $button)}]
    for {set i 1} {$i <= $steps} {incr i} {
        event generate $w <Motion> -x [expr {$x + $dx * $i / $steps}] \
            -y [expr {$y + $dy * $i / $steps}] -state $held
    }
    event generate $w <ButtonRelease-$button> -x [expr {$x + $dx}] -y [expr {$y + $dy}] -state $held
    update
}

proc mapping {id} {
    set m {}
    foreach v [e2e_view_mapping $id] { lappend m [format %.4g $v] }
    return $m
}

proc camera_value {id name} {
    quib entity_get_value [quib view_get_camera $id] $name
}

proc near {a b} { expr {abs($a - $b) < 1e-4} }

proc reset {} {
    quib reset_views
    set ::prefs_swap_middle_right_mbs 0
    update
}

# ---------------------------------------------------------------- panning, zooming

# Orthographic: the middle button pans by the pixels dragged (front view:
# right moves the model right, down moves it down); the right button zooms
# by one zoom_accelerated_factor step per pixel, upwards in.
reset
drag_by $front 200 150 30 20 2
check_eq "middle drag pans the front view" [mapping $front_id] {100 30 -20 0}
check_eq "the tool comes back" [e2e_draw_mode] {0 1}
reset
drag_by $front 200 150 0 10 3
check "right drag downwards zooms out" {[near [lindex [e2e_view_mapping $front_id] 0] [expr {100 / pow(1.01, 10)}]]}
reset
drag_by $front 200 150 0 -10 3
check "right drag upwards zooms in" {[near [lindex [e2e_view_mapping $front_id] 0] [expr {100 * pow(1.01, 10)}]]}
# Control with the zoom button pans instead.
reset
drag_by $front 200 150 -12 8 3 ctrl
check_eq "control right drag pans" [mapping $front_id] {100 -12 -8 0}
# Swapped: the right button pans, the middle button zooms.
reset
set prefs_swap_middle_right_mbs 1
drag_by $front 200 150 30 20 3
check_eq "swapped: right drag pans" [mapping $front_id] {100 30 -20 0}
reset
set prefs_swap_middle_right_mbs 1
drag_by $front 200 150 0 10 2
check "swapped: middle drag zooms" {[near [lindex [e2e_view_mapping $front_id] 0] [expr {100 / pow(1.01, 10)}]]}
# Alt with the left button pans an orthographic view.
reset
drag_by $front 200 150 5 5 1 alt
check_eq "alt left drag pans" [mapping $front_id] {100 5 -5 0}

# 3D: the middle button moves the camera's offset by pixels / 100 / scale,
# the right button scales the camera, Alt with the left button spins it by
# one degree a pixel.
reset
drag_by $threed 200 150 30 -20 2
lassign [camera_value $id3d offset] ox oy oz
check "3D pan" {[near $ox -0.3] && [near $oy -0.2] && [near $oz 0]}
reset
drag_by $threed 200 150 0 -5 3
check "3D zoom" {[near [camera_value $id3d scale] [expr {pow(1.01, 5)}]]}
reset
lassign [camera_value $id3d rotation] rx0 ry0
drag_by $threed 200 150 15 -7 1 alt
lassign [camera_value $id3d rotation] rx ry
check "3D spin" {[near $rx [expr {$rx0 - 7}]] && [near $ry [expr {$ry0 + 15}]]}

# Walking: with the camera in walk mode, Alt and the left button set the
# walk rates from the offset to the press point (10 pixels up: moverate
# 10 * walk_move_speed); the release sets every rate back to 0.
reset
quib view_camera_set_walk $id3d 1
set view3d [quib viewid_to_entity $id3d]
event generate $threed <ButtonPress-1> -x 200 -y 150 -state 8
event generate $threed <Motion> -x 200 -y 140 -state [expr {8 | 256}]
check "walking forward" {[near [quib entity_get_value $view3d moverate] 0.2]}
check "turning none" {[near [quib entity_get_value $view3d turnrate] 0]}
event generate $threed <ButtonRelease-1> -x 200 -y 140 -state [expr {8 | 256}]
update
set rates {}
foreach r {moverate turnrate uprate siderate tiltrate} {
    lappend rates [expr {[quib entity_get_value $view3d $r] == 0}]
}
check_eq "release stops the walk" $rates {1 1 1 1 1}
quib view_camera_set_walk $id3d 0

# ---------------------------------------------------------------- one button at a time

# A second button pressed during a pan changes nothing and its release ends
# nothing; the pan goes on until the first button comes up.
reset
event generate $front <ButtonPress-2> -x 200 -y 150
event generate $front <Motion> -x 210 -y 150 -state 512
event generate $front <ButtonPress-3> -x 210 -y 150 -state 512
event generate $front <Motion> -x 220 -y 150 -state [expr {512 | 1024}]
event generate $front <ButtonRelease-3> -x 220 -y 150 -state [expr {512 | 1024}]
event generate $front <Motion> -x 230 -y 150 -state 512
check_eq "still panning" [lindex [e2e_draw_mode] 0] 105
event generate $front <ButtonRelease-2> -x 230 -y 150 -state 512
update
check_eq "panned by the whole drag" [mapping $front_id] {100 30 0 0}
check_eq "the tool is back" [e2e_draw_mode] {0 1}

# The wheel zooms the view under the pointer by mousewheel_factor steps and
# starts no interaction.
reset
set prefs_mousewheel_factor 4.0
event generate $front <ButtonPress-4> -x 200 -y 150
event generate $front <ButtonRelease-4> -x 200 -y 150
update
check "wheel up zooms in" {[near [lindex [e2e_view_mapping $front_id] 0] [expr {100 * pow(1.01, 4)}]]}
event generate $front <ButtonPress-5> -x 200 -y 150
event generate $front <ButtonRelease-5> -x 200 -y 150
update
check "wheel down zooms back" {[near [lindex [e2e_view_mapping $front_id] 0] 100]}
check_eq "no interaction from the wheel" [e2e_draw_mode] {0 1}

# ---------------------------------------------------------------- tools

# The tool bar's buttons and the command name the tools; the interface
# follows every change (qb_draw_mode); a name without a row changes nothing.
set draw_buttons [winfo children .tools.draw]
check_eq "tool buttons" [lmap b $draw_buttons {$b cget -text}] {Move Rotate Extrude}
[lindex $draw_buttons 1] invoke
check_eq "rotate button" [list [e2e_draw_mode] $qb_draw_mode] {{1 2} rotate}
quib set_draw_mode extrude
check_eq "extrude by command" [list [e2e_draw_mode] $qb_draw_mode] {{2 3} extrude}
quib set_draw_mode Move
check_eq "a name without a row changes nothing" [list [e2e_draw_mode] $qb_draw_mode] {{2 3} extrude}
quib set_draw_mode submove
check_eq "submove is told by its first name" [list [e2e_draw_mode] $qb_draw_mode] {{100 0} subselect}
quib set_draw_mode move
check_eq "move" [list [e2e_draw_mode] $qb_draw_mode] {{0 1} move}

# ---------------------------------------------------------------- the selection box

# The front cube selected in the front view at scale 100: its box is
# enlarged by boundbox_space (20) pixels, 0.2 model units, on every side.
# Handles sit inside the enlarged box's corners and edge middles.
quib set_select_mode 1
quib clear_selection
reset
lassign [e2e_view_xy $front_id 0 0 1.5] cx cy
event generate $front <ButtonPress-1> -x $cx -y $cy
event generate $front <ButtonRelease-1> -x $cx -y $cy
update
check_eq "front cube selected" [quib selection_get_num_objects] 1
quib redraw_all
update
lassign [e2e_view_xy $front_id -0.7 0.7 0] left top
lassign [e2e_view_xy $front_id 0.7 -0.7 0] right bottom
set places [list \
    "upper left corner"  [expr {$left + 3}] [expr {$top + 3}]        5 \
    "lower left corner"  [expr {$left + 3}] [expr {$bottom - 3}]     6 \
    "upper right corner" [expr {$right - 3}] [expr {$top + 3}]       9 \
    "lower right corner" [expr {$right - 3}] [expr {$bottom - 3}]   10 \
    "top middle"         $cx [expr {$top + 3}]                      17 \
    "bottom middle"      $cx [expr {$bottom - 3}]                   18 \
    "left middle"        [expr {$left + 3}] $cy                     20 \
    "right middle"       [expr {$right - 3}] $cy                    24 \
    "inside the face"    [expr {$cx + 30}] [expr {$cy + 30}]        -1 \
]
foreach {place x y want} $places {
    lassign [e2e_box_pick $front_id $x $y] handle face
    check_eq "handle at the $place" $handle $want
    check_eq "front face under the $place" $face 0
}
check_eq "outside the box" [e2e_box_pick $front_id [expr {$left - 20}] $cy] {-1 -1}

# The cursor follows what lies under the pointer: a handle (move tool), a
# face (the tool's own cursor), nothing (the view's parent's).
proc cursor_at {x y} {
    event generate $::front <Motion> -x $x -y $y
    update
    $::front cget -cursor
}
check_eq "cursor over a handle" [cursor_at [expr {$left + 3}] [expr {$top + 3}]] cross
check_eq "cursor over the face, move tool" [cursor_at [expr {$cx + 30}] [expr {$cy + 30}]] fleur
quib set_draw_mode rotate
check_eq "cursor over the face, rotate tool" [cursor_at [expr {$cx + 30}] [expr {$cy + 30}]] exchange
check_eq "cursor off the box" [cursor_at [expr {$left - 20}] $cy] ""
quib set_draw_mode move

# Shift and a band starting on the box still selects (the back cube joins).
lassign [e2e_view_xy $front_id -0.3 -0.3 0] x1 y1
lassign [e2e_view_xy $front_id 0.3 0.3 0] x2 y2
event generate $front <ButtonPress-1> -x $x1 -y $y1 -state 1
event generate $front <Motion> -x $x2 -y $y2 -state 257
event generate $front <ButtonRelease-1> -x $x2 -y $y2 -state 257
update
check_eq "shift band over the box adds" [quib selection_get_num_objects] 2

# A view that goes away while its button is held ends the interaction (no
# release will come for it): the other views take presses again.
quib clear_selection
reset
event generate $front <ButtonPress-2> -x 200 -y 150
check_eq "panning the front view" [lindex [e2e_draw_mode] 0] 105
quib view_destroy $front_id
check_eq "the interaction ended with its view" [e2e_draw_mode] {0 1}
drag_by [qb_view_widget top] 200 150 10 0 2
check_eq "the top view pans" [mapping 0] {100 10 0 0}
