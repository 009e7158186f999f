# The editing operations through their menu entries and dialogs: each entry
# on a small scene, the result read back through the program's commands and
# the views' pixels, and an undo that restores it.

proc only_object {} { lindex [world_children] 0 }
proc surfaces_of {o} { llength [quib object_get_surfaces $o] }
proc vertices_of {o} { llength [quib object_get_vertices $o] }
# Numbers rounded to four places (rotations leave rounding noise).
proc rounded {numbers} {
    set out {}
    foreach v $numbers { lappend out [format %g [expr {round($v * 10000) / 10000.0}]] }
    return $out
}
# The object's bound (max, then min).
proc bound_of {o} { rounded [quib object_find_bound $o] }

# ---------------------------------------------------------------- pixels

# Whether the view shows something other than background at the model
# point (a, b) of its two screen axes (100 pixels a unit, the origin at the
# centre; the second axis is tried both ways up).
proc shows {view a b} {
    set img [view_image $view]
    set w [image width $img]
    set h [image height $img]
    set x [expr {$w / 2 + int(round($a * 100))}]
    set found 0
    foreach y [list [expr {$h / 2 - int(round($b * 100))}] [expr {$h / 2 + int(round($b * 100))}]] {
        if {![is_background [$img get $x $y]]} { set found 1 }
    }
    image delete $img
    return $found
}

set prefs_show_drawgrid 0
set prefs_show_orth_axis 0
set prefs_show_axis 0
set prefs_grid3d_show 0
quib reset_views

set fixtures [file normalize [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures qb]]

# A quad of the plane z = 0 from (0, 0) to (1, 1), facing +z, selected as
# an object.
proc fresh_quad {} {
    quib clear_all
    quib load_qb [file join $::fixtures startup_quad.qb]
    set o [only_object]
    quib set_select_mode 1
    quib object_select $o
    return $o
}

# ---------------------------------------------------------------- extrude

check "extrude entry present" {[qb_menu_find surface extrude] ne ""}
check "extrude along normals entry present" {[qb_menu_find surface extrudenormals] ne ""}
quib clear_all
check_eq "extrude greyed without a selection" [entry_state surface extrude] disabled

set quad [fresh_quad]
check_eq "extrude enabled with a selection" [entry_state surface extrude] normal
check "top view shows no wall yet" {![shows top 0.5 0.5]}
answer_dialog {0 0 1 2}
menu_entry surface extrude
check_eq "extrude dialog filled with the last values" $seen_fields {0 1 0 1}
check_eq "extrude: two rows of four walls and a cap" [surfaces_of $quad] 9
check_eq "extrude: a row of vertices per section" [vertices_of $quad] 12
check_eq "extrude leaves the cap selected in surface mode" \
    [list [quib selection_get_num_surfaces] $qb_select_mode] {1 surface}
check_eq "extrude bound" [bound_of $quad] "1 1 1 0 0 0"
check "top view shows the walls" {[shows top 0.5 0.5]}
check_eq "undo label" $undo_label "Undo extrude"
quib undo
check_eq "undo restores the quad" [list [surfaces_of $quad] [vertices_of $quad]] {1 4}
check "undo clears the top view" {![shows top 0.5 0.5]}
check_eq "undo restores object mode" $qb_select_mode object
quib redo
check_eq "redo extrudes again" [surfaces_of $quad] 9

# The dialog remembers; Escape records nothing.
set quad [fresh_quad]
set before $undo_count
answer_dialog escape
menu_entry surface extrude
check_eq "extrude dialog remembers" $seen_fields {0 0 1 2}
check_eq "escape records nothing" [list $undo_count [surfaces_of $quad]] [list $before 1]

# Too many sections: a message box, nothing recorded.
e2e_messages
answer_dialog {- - - 5000}
menu_entry surface extrude
check_match "too many sections refused" "*sections*1000*" [lindex [e2e_messages] 0]
check_eq "refused extrude records nothing" [list $undo_count [surfaces_of $quad]] [list $before 1]

# Along the normals: the quad faces +z, so its cap lies one unit above.
set quad [fresh_quad]
answer_dialog {1 1}
menu_entry surface extrudenormals
check_eq "extrude along normals: four walls and a cap" [surfaces_of $quad] 5
check_eq "extrude along normals bound" [bound_of $quad] "1 1 1 0 0 0"
check "top view shows the walls" {[shows top 0.5 0.5]}
quib undo
check_eq "undo restores the quad" [surfaces_of $quad] 1

# ---------------------------------------------------------------- Object menu

# A unit cube at the origin, selected as an object.
proc fresh_cube {} {
    quib clear_all
    set c [quib new_cube]
    quib set_select_mode 1
    quib object_select $c
    return $c
}

set unit_bound {0.5 0.5 0.5 -0.5 -0.5 -0.5}
# entry, dialog answers, the fields the dialog showed first ("" unchecked),
# the cube's bound afterwards, the undo label.
set object_table {
    move {1.5 0 0} {} {2 0.5 0.5 1 -0.5 -0.5} "move selection"
    moveto {1 1 0} {0 0 0} {1.5 1.5 0.5 0.5 0.5 -0.5} "move selection"
    rotate {0 0 45} {} {0.7071 0.7071 0.5 -0.7071 -0.7071 -0.5} "rotate selection"
    rotateabout {0 0 180 1 0 0} {} {2.5 0.5 0.5 1.5 -0.5 -0.5} "rotate about"
    rotateaxis {1 45} {} {0.7071 0.5 0.7071 -0.7071 -0.5 -0.7071} "rotate selected"
    rotatefull {0 0 1 1 0 0 180} {} {2.5 0.5 0.5 1.5 -0.5 -0.5} "rotate about axis"
    scale {2 1 1} {} {1 0.5 0.5 -1 -0.5 -0.5} "scale selection"
    sizeto {3 1 1} {1 1 1} {1.5 0.5 0.5 -1.5 -0.5 -0.5} "size to"
}
foreach {tag answers shown bound label} $object_table {
    check "$tag entry present" {[qb_menu_find object $tag] ne ""}
    set cube [fresh_cube]
    answer_dialog $answers
    menu_entry object $tag
    if {$shown ne ""} { check_eq "$tag dialog starts from the selection" [rounded $seen_fields] $shown }
    check_eq "$tag result" [bound_of $cube] $bound
    check_eq "$tag undo label" $undo_label "Undo $label"
    quib undo
    check_eq "$tag undone" [bound_of $cube] $unit_bound
}

# What the views show: the moved and the scaled cube.
set cube [fresh_cube]
check "front view: nothing at x 1.5 yet" {![shows front 1.5 0.2]}
answer_dialog {1.5 0 0}
menu_entry object move
check "front view: the moved cube at x 1.5" {[shows front 1.5 0.2]}
check "front view: nothing left at the origin" {![shows front 0.2 0.2]}
set cube [fresh_cube]
answer_dialog {2 1 1}
menu_entry object scale
check "front view: the scaled cube reaches x 0.8" {[shows front 0.8 0.2]}
quib undo
check "front view: undone" {![shows front 0.8 0.2]}

# Align Objects: greyed for one object; the second cube lines up on x.
set a [fresh_cube]
check_eq "align greyed for one object" [entry_state object align] disabled
set b [quib new_cube]
quib clear_selection
quib object_select $b
quib move 3 2 0
quib clear_selection
quib object_select $a
quib object_select $b
check_eq "align enabled for two" [entry_state object align] normal
answer_dialog {1 0 0 3}
menu_entry object align
check_eq "align dialog: x checked, by location" $seen_fields {1 0 0 3}
check_eq "aligned on x only" [rounded [quib object_get_centre $b]] {0 2 0}
check_eq "align undo label" $undo_label "Undo align objects"
quib undo
check_eq "align undone" [rounded [quib object_get_centre $b]] {3 2 0}

# Object centres move without the geometry.
set cube [fresh_cube]
menu_entry object mincentre
check_eq "centre at minimum corner" [rounded [quib object_get_centre $cube]] {-0.5 -0.5 -0.5}
check_eq "geometry stays" [bound_of $cube] $unit_bound
quib undo
check_eq "centre undone" [rounded [quib object_get_centre $cube]] {0 0 0}
quib move 1 0 0
menu_entry object recentre
check_eq "centre at middle" [rounded [quib object_get_centre $cube]] {1 0 0}

# ---------------------------------------------------------------- Vertex menu

# A cube squashed flat on x has its vertices in coincident pairs: weld
# joins each pair.
set cube [fresh_cube]
quib scale 0 1 1
e2e_messages
menu_entry vertex weld
check_eq "weld joins the pairs" [vertices_of $cube] 4
check_eq "weld reports" [e2e_messages] {{Removed 4 vertices}}
check_eq "weld undo label" $undo_label "Undo weld vertices"
quib undo
check_eq "weld undone" [vertices_of $cube] 8

set cube [fresh_cube]
answer_dialog {2}
menu_entry vertex flatten
check_eq "flatten dialog offers the last axis" $seen_fields {2}
check_eq "vertices flattened onto z = 0" [bound_of $cube] {0.5 0.5 0 -0.5 -0.5 0}
quib undo
check_eq "flatten undone" [bound_of $cube] $unit_bound

# ---------------------------------------------------------------- reshaping

# Spike, hole and spline take their preference from the dialog.
set quad [fresh_quad]
answer_dialog {0.5}
menu_entry surface spike
check_eq "spike: a fan of four triangles" [list [surfaces_of $quad] [vertices_of $quad]] {4 5}
check_eq "spike raises the apex" [bound_of $quad] "1 1 0.5 0 0 0"
check_eq "spike undo label" $undo_label "Undo spike surfaces"
quib undo
check_eq "spike undone" [surfaces_of $quad] 1

set quad [fresh_quad]
answer_dialog {50}
menu_entry surface makehole
check_eq "make hole: a ring of four quads" [list [surfaces_of $quad] [vertices_of $quad]] {4 8}
check "the hole leaves the middle open" {![shows top 0.5 0.5]}
quib undo

set quad [fresh_quad]
answer_dialog {0}
menu_entry surface spline
check_eq "spline refuses no steps" [e2e_messages] \
    {{spline: the setting 'spline steps' must be 1 or more}}
answer_dialog {2}
menu_entry surface spline
check_eq "spline: two points per segment" [vertices_of $quad] 8
check_eq "spline undo label" $undo_label "Undo spline"

# Mirror asks for the axis; a quad flipped on x about its own centre keeps
# its place.
set quad [fresh_quad]
answer_dialog {0}
menu_entry object mirror
check_eq "mirror undo label" $undo_label "Undo flip X"
check_eq "mirror keeps the box" [bound_of $quad] "1 1 0 0 0 0"

# Revolve: the quad's outline a full turn about y in 8 steps, linked by a
# quad per edge and step, its own polygon kept and the last step's as a cap.
set quad [fresh_quad]
answer_dialog {1}
answer_dialog {360 8 0} 2
menu_entry object revolve
check_eq "revolve: links, the quad and its cap" [surfaces_of $quad] [expr {8 * 4 + 2}]
check_eq "revolve undo label" $undo_label "Undo revolve"

# Optimize joins what a copy on top of the quad adds, and says how many.
set quad [fresh_quad]
quib load_qb [file join $::fixtures startup_quad.qb]
quib select_all
menu_entry object merge
set merged [only_object]
check_eq "merge: one object" [list [llength [world_children]] [vertices_of $merged]] {1 8}
e2e_messages
menu_entry object optimize
check_eq "optimize joins the copies" [vertices_of $merged] 4
check_eq "optimize reports" [e2e_messages] {{Vertex optimization finished - vertices removed = 4}}
menu_entry object optimizesurfaces
check_eq "optimize surfaces drops the repeated quad" [surfaces_of $merged] 1

finish
