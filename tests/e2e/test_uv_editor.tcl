# The texture-coordinate editor over a checker texture: opened from the UV
# menu, a band selection, a move by dragging the box and by command, a snap,
# an unwrap (two undo steps with its snap), and closing with Escape.

set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures]
wm geometry . 1000x800
set prefs_undo_levels2 1000
quib load_qb [file join $fixtures qb two_cubes.qb]
update

# A checker texture on the first cube.
image create photo checker -width 256 -height 256
for {set y 0} {$y < 256} {incr y 32} {
    for {set x 0} {$x < 256} {incr x 32} {
        set c [expr {(($x + $y) / 32) % 2 ? "#e0e0e0" : "#c03030"}]
        checker put $c -to $x $y [expr {$x + 32}] [expr {$y + 32}]
    }
}
set png [file join $e2e(work) checker.png]
checker write $png -format png
quib add_new_texture $png checker
set cube [lindex [world_children] 0]
foreach o [world_children] {
    quib entity_set_value $o has_texture 1
    quib entity_set_value $o texture_index 0
}

# The cube's surfaces selected, the editor opened from its menu entry.
quib set_select_mode 1
quib clear_selection
quib object_select $cube
quib set_select_mode 2
quib remap_textures 0
# Seams on every corner: each face unwraps as a piece of its own.
quib set_select_mode 3
quib vertices_set_uv_seam 1
check_eq "seams set" $status_message "seams set on 8 vertices"
quib set_select_mode 2
menu_entry uv editor
update
check "editor window" {[winfo exists .uvedit.togl]}
check_match "info label" "Editing 6 surfaces of object: '*', Surfaces selected in TCE: 6" $uvedit_infolabel
check_match "texture label" "Texture: *checker.png (256 x 256)" $uvedit_infolabel2
check_eq "all selected" [quib uv_get_selected_surfaces] 6

# Window pixels of a texture coordinate (the editor's mapping at scale 1).
set w .uvedit.togl
proc px {u v} {
    set W 256
    set H 256
    set cx [expr {[winfo width $::w] / 2.0}]
    set cy [expr {[winfo height $::w] / 2.0}]
    list [expr {int((($W - 1) * $u - $W / 2.0) + $cx)}] [expr {int(((1 - $v) * ($H - 1) - $H / 2.0) + $cy)}]
}
proc drag {from to {state 0}} {
    lassign $from x1 y1
    lassign $to x2 y2
    event generate $::w <Motion> -x $x1 -y $y1 -state $state
    event generate $::w <ButtonPress-1> -x $x1 -y $y1 -state $state
    event generate $::w <Motion> -x [expr {($x1 + $x2) / 2}] -y [expr {($y1 + $y2) / 2}] -state [expr {$state | 256}]
    event generate $::w <Motion> -x $x2 -y $y2 -state [expr {$state | 256}]
    event generate $::w <ButtonRelease-1> -x $x2 -y $y2 -state [expr {$state | 256}]
    update
}

# Select by a band over the whole square.
quib uv_clear_selection
check_eq "cleared" [quib uv_get_selected_surfaces] 0
drag [px -0.3 1.3] [px 1.3 -0.3]
check_eq "band picks every surface" [quib uv_get_selected_surfaces] 6
check_eq "box" [quib uv_get_bb_size] "1 1"

# Dragging inside the box moves the coordinates by the pointer's offset.
drag [px 0.5 0.5] [px 0.75 0.5]
check_eq "move step" $undo_label "Undo move texture coords"
lassign [quib uv_get_bb_centre] cu cv
check "moved right by about a quarter" {abs($cu - 0.75) < 0.02 && abs($cv - 0.5) < 0.02}
quib uv_move_relative -0.25 0
lassign [quib uv_get_bb_centre] cu cv
check "moved back" {abs($cu - 0.5) < 0.02}
quib uv_snap_to_edges 3
check_eq "snapped" [quib uv_get_bb_size] "1 1"
check_eq "snap step" $undo_label "Undo size texture coords"

# Unwrap: the snap after it is a step of its own.
quib uv_do_lscm
check_eq "unwrapped into the square" [quib uv_get_bb_size] "1 1"
quib undo
check_eq "first undo takes the snap" $undo_label "Undo LSCM unwrap"
quib undo
check_eq "second undo takes the unwrap" $undo_label "Undo size texture coords"
quib redo
quib redo
update

# Escape closes the editor; its commands then say so and change nothing.
key $w Escape
update
check "closed" {![winfo exists .uvedit]}
quib uv_flip 1
check_eq "no editor" $status_message "The texture coordinate editor is not open"
quib inituv .nothing
check_match "no widget" "inituv: '.nothing' is not an OpenGL widget" $status_message
