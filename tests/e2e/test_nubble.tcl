# The nubble tool in the running program: Tools > Nubble... opens its
# dialog; the realtime check box makes a preview that each change replaces
# and that turning it off removes; Apply commits one undoable step whose
# object carries the settings in its data text; Edit > Undo takes it back.

proc names {} {
    set n {}
    foreach o [world_children] { lappend n [quib object_get_name $o] }
    return $n
}
proc named {name} {
    foreach o [world_children] {
        if {[quib object_get_name $o] eq $name} { return $o }
    }
    return ""
}
proc tools_entry {label} {
    set m [qb_menu_widget tools]
    for {set i 0} {$i <= [$m index end]} {incr i} {
        if {[$m type $i] eq "command" && [$m entrycget $i -label] eq $label} { return $i }
    }
    return ""
}

set cube [quib new_cube]
quib object_set_name $cube "Cube"
set start_undo $undo_count

# ---------------------------------------------------------------- dialog

set entry [tools_entry "Nubble..."]
check "Tools has Nubble..." {$entry ne ""}
[qb_menu_widget tools] invoke $entry
update
check "the dialog is open" {[winfo viewable .wynnubble]}
check "its realtime check box" {[winfo exists .wynnubble.frmopt.wynnubble_realtime]}
check "a seed is shown" {[string is integer -strict [.wynnubble.frmopt.seed get]]}

# Realtime with nothing selected: the plug-in turns the check box off again.
quib clear_selection
.wynnubble.frmopt.wynnubble_realtime invoke
update
check_eq "no preview without a selection" $wynnubble_realtime 0
check_eq "nothing added" [names] {Cube}

# ---------------------------------------------------------------- preview

quib set_select_mode 2
quib select_all
set selected_undo $undo_count
set wynnubble_seed 1234
.wynnubble.frmopt.wynnubble_realtime invoke
update
check_eq "realtime is on" $wynnubble_realtime 1
check_eq "a preview object" [names] {Cube nubble}
check_eq "the preview is no undo step" $undo_count $selected_undo
set first [named nubble]
set first_count [llength [quib object_get_surfaces $first]]

# A change of a setting replaces the preview a moment later.
set wynnubble_opt(count_max) 8
set wynnubble_opt(count_min) 8
wait_until {$::wynnubble_after eq ""} "the preview the change asks for"
check_eq "still one preview" [names] {Cube nubble}
check "a new preview" {[llength [quib object_get_surfaces [named nubble]]] > $first_count}

# Turning realtime off removes the preview.
.wynnubble.frmopt.wynnubble_realtime invoke
update
check_eq "preview removed" [names] {Cube}
check_eq "still no step" $undo_count $selected_undo

# A word that is no number: the dialog says so and sends nothing.
set wynnubble_opt(size_max) abc
.wynnubble.buttons.apply invoke
check_match "the bad field is named" "*Size to*needs a number*" [.wynnubble.state cget -text]
check_eq "nothing run" [list [names] $undo_count] [list {Cube} $selected_undo]
set wynnubble_opt(size_max) 45

# ---------------------------------------------------------------- commit

.wynnubble.buttons.apply invoke
update
check_eq "the result" [lsort [names]] {Cube nubble}
check_eq "one undo step" $undo_count [expr {$selected_undo + 1}]
set data [quib object_get_data [named nubble]]
check_match "the settings block" "// Nubble settings (1.0)\n// Beveling on: 1\n*\n// Min nubbles per surface: 8\n*\n// Random seed: 1234\n// Divided bevel: 0.9" $data
check_eq "no message box" [e2e_messages] {}
set bound [quib object_find_bound [named nubble]]

# Edit > Undo takes it back.
.mbar.edit.menu invoke $::qb_menu_index(edit,undo)
update
check_eq "undone" [names] {Cube}

# The same seed gives the same result again.
.wynnubble.buttons.apply invoke
update
check_eq "the same data again" [quib object_get_data [named nubble]] $data
check_eq "and the same shape" [quib object_find_bound [named nubble]] $bound

.wynnubble.buttons.close invoke
check "the dialog is closed" {![winfo exists .wynnubble]}
