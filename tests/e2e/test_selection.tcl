# Selecting cubes made with new_cube: select all and clear in every select
# mode, selection by name, the select-mode change with what stays selected,
# the tool bar and the Select menu, and undo of each step.

proc counts {} {
    list [quib selection_get_num_objects] [quib selection_get_num_surfaces] \
        [quib selection_get_num_vertices]
}

set a [quib new_cube]
set b [quib new_cube]
quib object_set_name $a "Cube"
quib object_set_name $b "tube"
set start_undo $undo_count

# Start-up: group mode, shown on the tool bar.
check_eq "start mode" $qb_select_mode tree
check_eq "nothing selected" [quib nothing_is_selected] 1

# Select all in group mode selects the two top-level cubes.
quib select_all
check_eq "group select all" [counts] {2 0 0}
check_eq "selection info" [quib selection_get_info] "2 0 0 0"
check_eq "selected objects" [lsort [quib get_selected_objects]] [lsort [list $a $b]]
check_eq "box size" [quib get_selection_size] "1 1 1"
check_eq "box centre" [quib get_selection_centre] "0 0 0"
check_eq "select all is one step" $undo_count [expr {$start_undo + 1}]

# Switching to vertex mode keeps the selection as the cubes' vertices.
quib set_select_mode 3
check_eq "mode shown" $qb_select_mode vertex
check_eq "group to vertex" [counts] {0 0 16}
quib set_select_mode 2
check_eq "vertex to surface" [counts] {0 12 0}
quib undo
check_eq "undo mode change" $qb_select_mode vertex
check_eq "undo restores vertices" [counts] {0 0 16}
quib redo
check_eq "redo mode change" [counts] {0 12 0}

# Clear, then undo the clear.
quib clear_selection
check_eq "cleared" [quib nothing_is_selected] 1
check_eq "status" $status_message "nothing selected"
check_eq "invalid box" [quib get_selection_size] "0 0 0"
quib undo
check_eq "undo clear" [counts] {0 12 0}

# By name, in object mode: the pattern is case-insensitive, no undo step.
quib set_select_mode 1
quib clear_selection
set steps $undo_count
quib select_by_name "CUBE*"
check_eq "by name" [quib get_selected_objects] "$a "
quib select_by_name {?ube}
check_eq "by name ?" [quib selection_get_num_objects] 2
quib unselect_by_name cube
check_eq "unselect by name" [string trim [quib get_selected_objects]] $b
check_eq "no step for names" $undo_count $steps

# Object handles: select and deselect are steps; a handle that names
# nothing is refused.
quib clear_selection
quib object_select $a
check_eq "object select" [string trim [quib get_selected_objects]] $a
check_eq "undo label" [.mbar.edit.menu entrycget $::qb_menu_index(edit,undo) -label] "Undo select object"
quib undo
check_eq "undo object select" [quib nothing_is_selected] 1
check_eq "select multiple" [quib object_select_multiple $a 12345 notanumber $b] 1
check_eq "multiple selected" [quib selection_get_num_objects] 2
check_eq "select multiple without handles" [quib object_select_multiple] 0

# The tool bar buttons and the Select menu reach the same commands.
.tools.select.b3 invoke
check_eq "vertex button" [list $qb_select_mode [quib selection_get_num_vertices]] {vertex 16}
quib clear_selection
.mbar.select.menu invoke $::qb_menu_index(select,all)
check_eq "menu select all" [quib selection_get_num_vertices] 16
.mbar.select.menu invoke $::qb_menu_index(select,mode_tree)
check_eq "menu group mode" [list $qb_select_mode [counts]] {tree {2 0 0}}
.mbar.select.menu invoke $::qb_menu_index(select,clear)
check_eq "menu clear" [quib nothing_is_selected] 1

# The name dialog applies with Enter (the last pattern filled in); a pattern
# with Tcl brackets is only text.
when_shown [next_dialog] {
    set d [dialog]
    set ::seen_pattern [$d.body.e0 get]
    $d.body.e0 delete 0 end
    $d.body.e0 insert 0 {[set x 1]*}
    key $d.body.e0 Return
}
qb_select_by_name_dialog select
check_eq "last pattern filled in" $::seen_pattern "*"
check_eq "bracket pattern selects nothing" [quib nothing_is_selected] 1
check_eq "bracket pattern not run" [info exists x] 0
when_shown [next_dialog] {
    set d [dialog]
    $d.body.e0 delete 0 end
    $d.body.e0 insert 0 "t*"
    key $d.body.e0 Return
}
qb_select_by_name_dialog select
check_eq "dialog selects by name" [string trim [quib get_selected_objects]] $b
quib clear_selection

# Two vertices give an axis.
quib set_select_mode 3
quib clear_selection
check_eq "axis without selection" [quib get_axis_from_selection] "0 1 0"
finish
