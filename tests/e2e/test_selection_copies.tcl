# Copies of the selection through the menus: File > Save Selection As writes
# only the selected object (the chooser answered by the test) and the file
# reads back; Object > Duplicate Selection adds copies as one undo step.


check "save selection entry present" {[qb_menu_find file saveselection] ne ""}
check "duplicate selection entry present" {[qb_menu_find object duplicateselection] ne ""}

quib clear_all
set a [quib new_cube]
set b [quib new_cube]
quib object_set_name $a "kept"
quib object_set_name $b "left out"
quib set_select_mode 0
quib object_select $a

# Save Selection As: only "kept" goes into the file; the scene is unchanged.
set saved [file join $e2e(work) selection.qb]
e2e_answer_choosers $saved
menu_entry file saveselection
check "selection file written" [file exists $saved]
check_eq "scene unchanged by the save" [llength [world_children]] 2
set fh [open $saved]
set text [read $fh]
close $fh
check_match "selected object written" "*name \"kept\"*" $text
check "unselected object not written" {[string first "left out" $text] < 0}

# Cancelling the chooser writes nothing.
file delete $saved
e2e_answer_choosers ""
menu_entry file saveselection
check "cancelled chooser writes nothing" {![file exists $saved]}

# Duplicate Selection is greyed out while nothing is selected.
proc duplicate_state {} {
    sync_ui
    .mbar.object.menu entrycget [qb_menu_find object duplicateselection] -state
}
check_eq "duplicate enabled with a selection" [duplicate_state] normal
quib clear_selection
check_eq "duplicate greyed without a selection" [duplicate_state] disabled
quib object_select $a
check_eq "duplicate enabled again" [duplicate_state] normal

# Duplicate Selection: one more object, selected; undo takes it away.
menu_entry object duplicateselection
set kids [world_children]
check_eq "duplicate adds one object" [llength $kids] 3
check_eq "copy keeps the name" [quib object_get_name [lindex $kids 0]] "kept"
check_eq "copy has the cube's vertices" [llength [quib object_get_vertices [lindex $kids 0]]] 8
check_eq "copy is the selection" [string trim [quib get_selected_objects]] [lindex $kids 0]
check_eq "undo label" $undo_label "Undo duplicate selection"
quib undo
check_eq "undo removes the copy" [string trim [world_children]] "$a $b"
quib redo
check_eq "redo puts it back" [llength [world_children]] 3

# The saved selection reads back as the one object.
e2e_answer_choosers [file join $e2e(work) again.qb]
menu_entry file saveselection
quib clear_all
check_eq "saved selection loads" [quib load_qb [file join $e2e(work) again.qb]] 1
set kids [world_children]
check_eq "one object read back" [llength $kids] 1
check_eq "read back with its name" [quib object_get_name [lindex $kids 0]] "kept"
check_eq "read back with its surfaces" [llength [quib object_get_surfaces [lindex $kids 0]]] 6

finish
