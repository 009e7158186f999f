# The editing operations through their menu entries and dialogs: each entry
# on a small scene, the result read back through the program's commands and
# the views' pixels, and an undo that restores it.

proc world_children {} { quib object_get_children [quib get_world] }
proc only_object {} { lindex [world_children] 0 }
proc surfaces_of {o} { llength [quib object_get_surfaces $o] }
proc vertices_of {o} { llength [quib object_get_vertices $o] }
# The object's bound (max, then min) as %g numbers.
proc bound_of {o} {
    set out {}
    foreach v [quib object_find_bound $o] { lappend out [format %g $v] }
    return $out
}

# The newest value dialog.
proc dialog {} {
    lindex [lsort -dictionary [lsearch -all -inline [winfo children .] .qbvalues*]] end
}

# Answers the dialog the next menu entry opens: each value replaces its
# field ("-" keeps it), then Enter; "escape" cancels instead.
proc answer_dialog {values} {
    after 100 [list fill_dialog $values]
}
proc fill_dialog {values} {
    set d [dialog]
    if {$d eq "" || ![winfo viewable $d]} {
        after 50 [list fill_dialog $values]
        return
    }
    set ::seen_fields {}
    for {set i 0} {[winfo exists $d.body.e$i]} {incr i} { lappend ::seen_fields [$d.body.e$i get] }
    if {$values ne "escape"} {
        set i 0
        foreach v $values {
            if {$v ne "-"} {
                $d.body.e$i delete 0 end
                $d.body.e$i insert 0 $v
            }
            incr i
        }
    }
    press_key $d [expr {$values eq "escape" ? "Escape" : "Return"}]
}
# A key reaches the dialog once it has the focus: pressed again until the
# dialog is gone (a loaded machine may take a while to hand the focus over).
proc press_key {d key} {
    if {![winfo exists $d]} return
    focus -force $d.body.e0
    update idletasks
    event generate $d.body.e0 <Key-$key>
    after 300 [list press_key $d $key]
}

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

finish
