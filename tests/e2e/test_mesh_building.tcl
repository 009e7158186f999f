# Reduce, Extrude Along Path, Delaunay and Convex hull through their menu entries on
# small model files, the results read back through the program's commands,
# and one undo each.

proc named {name} {
    foreach o [world_children] {
        if {[quib object_get_name $o] eq $name} { return $o }
    }
    return ""
}
proc surfaces_of {o} { llength [quib object_get_surfaces $o] }
proc vertices_of {o} { llength [quib object_get_vertices $o] }

# The harness's menu_entry, once the interface has caught up with the scene.
proc menu_entry {menu tag} {
    sync_ui
    [qb_menu_widget [qb_menu_home $menu $tag]] invoke [qb_menu_find $menu $tag]
}

set fixtures [file normalize [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures qb]]
proc load {file} {
    quib clear_all
    quib load_qb [file join $::fixtures $file]
    quib clear_selection
}

# ---- Reduce: the grid's 36 vertices to half, replacing its geometry
load mesh_building.qb
set grid [named grid]
quib set_select_mode 1
quib object_select $grid
set prefs_reduce_keep_original 0
answer_dialog {50}
menu_entry object reduce
check_eq "reduce keeps half the vertices" [vertices_of $grid] 18
check_eq "reduce undo label" $undo_label "Undo reduce"
quib undo
check_eq "undo restores the grid" [list [vertices_of [named grid]] [surfaces_of [named grid]]] {36 25}
# A percentage out of range keeps the dialog open with a note (-5 kept
# nothing of the grid); Escape then leaves the grid as it was.
set grid [named grid]
quib object_select $grid
set ::reduce_note ""
proc reduce_look {d} {
    set ::reduce_still_open [winfo exists $d]
    if {$::reduce_still_open} {
        set ::reduce_note [$d.body.problem cget -text]
        key $d.body.e0 Escape
    }
}
when_shown [next_dialog] {
    set d [dialog]
    set_field $d.body.e0 -5
    key $d.body.e0 Return
    after 500 [list reduce_look $d]
}
menu_entry object reduce
wait_until {[info exists ::reduce_still_open]} "the reduce dialog looked at after Enter"
check_eq "negative percentage refused" $::reduce_still_open 1
check_match "the range is named" {*Vertices to keep*0 to 100*} $::reduce_note
check_eq "the grid is untouched" [list [vertices_of $grid] [surfaces_of $grid]] {36 25}

# ---- Extrude Along Path: profile then path
load mesh_building.qb
quib set_select_mode 1
quib object_select [named profile]
check_eq "extrude along path greyed with one object" [entry_state surface extrudepath] disabled
quib object_select [named path]
check_eq "extrude along path enabled with two objects" [entry_state surface extrudepath] normal
set before [llength [world_children]]
menu_entry surface extrudepath
set children [world_children]
check_eq "extrude along path adds one object" [llength $children] [expr {$before + 1}]
set made [lindex $children end]
check_eq "three rings of four, two rows of quads" [list [vertices_of $made] [surfaces_of $made]] {12 8}
check_eq "extrude along path undo label" $undo_label "Undo Extrude along path"
quib undo
check_eq "undo removes the swept object" [llength [world_children]] $before

# ---- Delaunay: four points, one inside the others' triangle
load delaunay_points.qb
set points [named points]
quib set_select_mode 3
quib select_all
check_eq "delaunay enabled with vertices selected" [entry_state vertex delaunayxy] normal
menu_entry vertex delaunayxy
check_eq "delaunay makes three triangles" [surfaces_of $points] 3
check_eq "delaunay undo label" $undo_label "Undo create mesh"
quib undo
check_eq "undo takes the triangles away" [surfaces_of $points] 0

# ---- Convex hull: the corners of two cubes
load two_cubes.qb
set before [llength [world_children]]
quib set_select_mode 3
quib select_all
check_eq "convex hull enabled with vertices selected" [entry_state vertex convexhull] normal
menu_entry vertex convexhull
set hull [named convexhull]
check_eq "convex hull adds one object" [llength [world_children]] [expr {$before + 1}]
check_eq "the hull is made of triangles" [expr {[surfaces_of $hull] >= 12}] 1
check_eq "convex hull undo label" $undo_label "Undo convex hull"
quib undo
check_eq "undo takes the hull away" [llength [world_children]] $before
