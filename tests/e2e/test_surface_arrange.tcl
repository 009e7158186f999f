# Hiding, locking, area and fragment through their menu entries on a cube:
# the entries' greying follows objects_are_hidden and objects_are_locked,
# each step shows in the undo label and undo takes it back.

proc cube_selected {} {
    quib clear_all
    quib new_cube
    set c [lindex [world_children] 0]
    quib set_select_mode 1
    quib object_select $c
    return $c
}

set c [cube_selected]
check_eq "show all greyed while nothing is hidden" [entry_state object showall] disabled
check_eq "unlock all greyed while nothing is locked" [entry_state object unlockall] disabled

menu_entry object hideselected
check_eq "hide selected hides the cube" [quib object_is_hidden $c] true
check_eq "objects_are_hidden set" $objects_are_hidden 1
check_eq "hide selected clears the selection" [quib selection_get_num_objects] 0
check_eq "show all enabled" [entry_state object showall] normal
menu_entry object showall
check_eq "show all shows the cube" [quib object_is_hidden $c] false
check_eq "undo label" $undo_label "Undo unhide all"
quib undo
check_eq "undo of show all hides it again" [quib object_is_hidden $c] true
quib undo
check_eq "undo of hide shows it and selects it again" \
    [list [quib object_is_hidden $c] [quib selection_get_num_objects]] {false 1}

menu_entry object lockselected
check_eq "lock selected" [quib object_is_locked $c] true
check_eq "unlock all enabled" [entry_state object unlockall] normal
menu_entry object unlockall
check_eq "unlock all" [quib object_is_locked $c] false

quib object_select $c
sync_ui
e2e_messages
menu_entry surface area
check_match "area of the unit cube" "*Surfaces: 6*Total polygon area = 6.000000*" [e2e_messages]

menu_entry object fragment
check_eq "fragment: six one-surface objects" [llength [world_children]] 6
check_eq "fragment selects them" [quib selection_get_num_objects] 6
quib undo
check_eq "undo gives the cube back" [llength [world_children]] 1

finish
