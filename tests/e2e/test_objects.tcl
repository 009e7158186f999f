# Objects from the interface: new cubes and the scene report, handles of
# deleted objects, and the hierarchy window that lists and rearranges the
# tree.

set world [quib get_world]
check "world handle" {[string is wideinteger -strict $world] && $world != 0}
check_eq "empty scene report" [quib get_info] \
    "Object \"WORLD\", v 0, s 0, kids 0 \n\nTotal objects: 1   surfaces: 0   vertices: 0\n"

set first [object_new_cube]
set second [quib new_cube]
check "two different handles" {$first ne $second && [string is wideinteger -strict $second]}
check_eq "first name" [quib object_get_name $first] "box"
check_eq "second name" [quib object_get_name $second] "box"
check_eq "world children" [quib object_get_children $world] "$first $second "
check_eq "cube vertices" [llength [quib object_get_vertices $first]] 8
check_eq "cube surfaces" [llength [quib object_get_surfaces $first]] 6
check_eq "scene report" [quib get_info] [join {
    "Group  \"WORLD\", v 0, s 0, kids 2 "
    "        Object \"box\", v 8, s 6, kids 0 "
    "        Object \"box\", v 8, s 6, kids 0 "
    ""
    "Total objects: 3   surfaces: 12   vertices: 16"
    ""} "\n"]
quib undo
check_eq "undo keeps the cubes" [llength [quib object_get_children $world]] 2
check_eq "object info" [quib object_get_info $first] "poly true false false false false"
check_eq "bound" [quib object_find_bound $first] \
    "0.500000 0.500000 0.500000 -0.500000 -0.500000 -0.500000 "

# The tree is rebuilt by its poll once the scene says it changed.
proc tree_caught_up {} {
    wait_until {[quib hier_has_changed] eq "false"} "the tree's poll to show the change"
}

# The hierarchy window lists the world and both cubes.
show_hierarchy_window
update
check "hierarchy window" {[winfo ismapped .hier]}
check_eq "tree root" [.hier.tree children {}] $world
check_eq "tree children" [.hier.tree children $world] [list $first $second]
check_eq "tree names" [list [.hier.tree item $first -text] [.hier.tree item $second -text]] {box box}
check_eq "tree type" [lindex [.hier.tree item $first -values] 0] poly

# Renaming and moving show in the tree after the next poll.
quib object_set_name $second "crate"
quib hier_set_changed
tree_caught_up
check_eq "renamed in tree" [.hier.tree item $second -text] "crate"
.hier.tree selection set [list $second]
hier_move up
check_eq "moved up" [.hier.tree children $world] [list $second $first]
check_eq "moved up in scene" [quib object_get_children $world] "$second $first "

# Dragging a row onto another: onto the following sibling puts it after that
# sibling, onto the one before puts it in front (each an undoable step).
proc drag_row {from to} {
    update
    lassign [.hier.tree bbox $from] fx fy
    lassign [.hier.tree bbox $to] tx ty
    event generate .hier.tree <ButtonPress-1> -x [expr {$fx + 20}] -y [expr {$fy + 5}]
    event generate .hier.tree <ButtonRelease-1> -x [expr {$tx + 20}] -y [expr {$ty + 5}]
    update
}
drag_row $second $first
check_eq "drag onto the following sibling" [quib object_get_children $world] "$first $second "
# Two presses this close would be a double click (which opens and closes
# rows): the next drag comes later, as a user's would.
after 600 {set waited 1}; vwait waited
drag_row $second $first
check_eq "drag onto the sibling before" [quib object_get_children $world] "$second $first "
quib undo
tree_caught_up
check_eq "undo of the drag" [.hier.tree children $world] [list $first $second]

# Grouping the two selected cubes from the Object menu shows a group in the
# tree; undo takes it away again.
proc object_entry_state {tag} {
    [qb_menu_widget object] entrycget [qb_menu_find object $tag] -state
}
quib clear_selection
sync_ui
check_eq "group greyed with nothing selected" [object_entry_state group] disabled
check_eq "ungroup greyed with nothing selected" [object_entry_state ungroup] disabled
quib object_select $first
quib object_select $second
sync_ui
check_eq "group offered for two objects" [object_entry_state group] normal
qb_menu_invoke object group
tree_caught_up
set group [lindex [.hier.tree children $world] 0]
check_eq "one group at the top" [llength [.hier.tree children $world]] 1
check_eq "group row" [list [.hier.tree item $group -text] [lindex [.hier.tree item $group -values] 0]] \
    {group group}
check_eq "grouped children" [.hier.tree children $group] [list $first $second]
check_eq "group selected" [quib object_is_selected $group] true
quib undo
tree_caught_up
check_eq "ungrouped by undo" [.hier.tree children $world] [list $first $second]

# Hiding from the hierarchy window deselects and hides; showing again.
.hier.tree selection set [list $first]
hier_toggle_hidden
check_eq "hidden from the window" [quib object_get_info $first] "poly false true false false false"
check_match "state column" "*hidden*" [lindex [.hier.tree item $first -values] 1]
hier_toggle_hidden
check_eq "shown again" [quib object_is_hidden $first] false

# A click on a row selects that object in the scene.
quib clear_selection
tree_caught_up
drag_row $second $second
check_eq "click selects" [string trim [quib get_selected_objects]] $second
# A click on a locked row while another object is selected: the object
# cannot be selected, its row stays highlighted and Lock unlocks it.
quib object_lock $first
sync_ui
tree_caught_up
after 600 {set ::clicks_apart 1}
vwait ::clicks_apart
drag_row $first $first
check_eq "locked row clicked: nothing selected" [string trim [quib get_selected_objects]] ""
check_eq "locked row clicked: its row highlighted" [.hier.tree selection] [list $first]
hier_toggle_locked
check_eq "the Lock button unlocks it" [quib object_is_locked $first] false

# The tree's highlight follows the scene's selection: a selection made
# elsewhere shows in the tree, and a group that a drag into another group
# unselects is not left highlighted.
# (Each press a second after the last, so that none counts as a double
# click, which opens or closes a row.)
set press_time 100000
proc press_row {from to} {
    update
    lassign [.hier.tree bbox $from] fx fy
    lassign [.hier.tree bbox $to] tx ty
    event generate .hier.tree <ButtonPress-1> -x [expr {$fx + 100}] -y [expr {$fy + 5}] \
        -time [incr ::press_time 1000]
    event generate .hier.tree <ButtonRelease-1> -x [expr {$tx + 100}] -y [expr {$ty + 5}] \
        -time [incr ::press_time 100]
    update
}
quib clear_selection
quib object_select $first
quib object_select $second
quib group
set third [quib new_cube]
set fourth [quib new_cube]
quib clear_selection
quib object_select $third
quib object_select $fourth
quib group
lassign [quib object_get_children $world] outer inner
quib clear_selection
quib object_select $inner
sync_ui
tree_caught_up
check_eq "a selection from a script is highlighted" [.hier.tree selection] [list $inner]
quib object_select $outer
sync_ui
check_eq "both selected groups highlighted" [.hier.tree selection] [list $outer $inner]
quib clear_selection
sync_ui
check_eq "nothing selected, nothing highlighted" [.hier.tree selection] ""
press_row $outer $outer
check_eq "clicked group selected" [string trim [quib get_selected_objects]] $outer
check_eq "and highlighted" [.hier.tree selection] [list $outer]
check_eq "the status line counts it" $::status_message "1 object selected"
press_row $outer $third
check_eq "the group moved into the other" [quib object_get_children $inner] "$outer $third $fourth "
check_eq "the move unselected it" [quib object_is_selected $outer] false
check_eq "its row is not highlighted" [.hier.tree selection] ""
check_eq "the status line shows the selection now" $::status_message "nothing selected"
# A drag straight from an unselected row leaves no highlight either.
press_row $outer $inner
check_eq "back at the top level" [lsearch -exact [quib object_get_children $world] $outer] 0
check_eq "no highlight after a drag of an unselected row" [.hier.tree selection] ""

# Deleted objects: their handles give empty results and change nothing.
quib clear_all
set new_world [quib get_world]
check_eq "cleared scene" [quib object_get_children $new_world] ""
# The new world may take the memory (and so the handle) of a deleted
# object: the dead handle is one the new world did not take.
set dead [expr {$first ne $new_world ? $first : $second}]
set other [expr {$dead eq $first ? $second : $first}]
foreach cmd {object_get_name object_get_type object_is_hidden object_find_bound object_get_info
             object_get_children object_get_vertices} {
    check_eq "dead handle $cmd" [quib $cmd $dead] ""
}
quib object_set_name $dead "ghost"
if {$other ne $new_world} { quib object_move_up $other }
quib object_reparent $dead $new_world
check_eq "nothing changed" [quib get_info] \
    "Object \"WORLD\", v 0, s 0, kids 0 \n\nTotal objects: 1   surfaces: 0   vertices: 0\n"
tree_caught_up
check_eq "tree after clearing" [.hier.tree children [.hier.tree children {}]] ""

finish
