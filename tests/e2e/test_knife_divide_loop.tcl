# The knife and divide-loop tools in the running program: Tools > Knife...
# opens the dialog; Set Knife shows the knife's name as typed; Slice with
# cut-away separates the part of a cube inside a bigger cube; Tools >
# Divide loop splits every face of a cube; Edit > Undo and Redo swap the
# results in and out with the very same objects.

proc tools_entry {label} {
    set m [qb_menu_widget tools]
    for {set i 0} {$i <= [$m index end]} {incr i} {
        if {[$m type $i] eq "command" && [$m entrycget $i -label] eq $label} { return $i }
    }
    return ""
}
proc edit {tag} {
    .mbar.edit.menu invoke $::qb_menu_index(edit,$tag)
    update
}
proc surface_count {o} { llength [quib object_get_surfaces $o] }
# What the front view shows, pixel by pixel.
proc front_view_pixels {} {
    set img [view_image front]
    set pixels [$img data]
    image delete $img
    return $pixels
}

set knife_entry [tools_entry "Knife..."]
set divide_entry [tools_entry "Divide loop"]
check "Tools has Knife..." {$knife_entry ne ""}
check "Tools has Divide loop" {$divide_entry ne ""}

# ---------------------------------------------------------------- knife

quib set_select_mode 1
set target [quib new_cube]
set blade [quib new_cube]
# A name that Tcl would read as script if it were pasted into one.
set odd_name {blade[set ::ran 1]$x"}
quib object_set_name $blade $odd_name
quib clear_selection
quib object_select $blade
quib scale 2 2 2
quib move_to 1 0 0

[qb_menu_widget tools] invoke $knife_entry
update
check "the dialog is open" {[winfo viewable .wynknife]}
.wynknife.frmknife.set invoke
update
check_eq "the knife's name as typed" $wynknife_knife_name $odd_name
check "nothing in it ran" {![info exists ::ran]}
check_eq "its label shows it" [.wynknife.frmknife.name cget -text] $odd_name

# The knife itself selected: refused with a message, nothing recorded.
set steps $undo_count
.wynknife.buttons.slice invoke
check_eq "knife selected" [e2e_messages] {{knife : knife cannot slice itself - please deselect the knife}}
check_eq "no step" $undo_count $steps

quib clear_selection
quib object_select $target
set before [world_children]
set steps $undo_count
set wynknife_opt(cut_away) 1
.wynknife.buttons.slice invoke
update
check_eq "no message box" [e2e_messages] {}
check_eq "one step" $undo_count [expr {$steps + 1}]
check_eq "edges counted" $status_message "Edges sliced: 4"
set after [world_children]
check_eq "copy, knife and the inside piece" [llength $after] 3
check "the cube was replaced by its copy" {[lindex $after 0] ne $target}
check_eq "the knife stays" [lindex $after 1] $blade
check_eq "each part keeps five faces" [list [surface_count [lindex $after 0]] [surface_count [lindex $after 2]]] {5 5}

edit undo
check_eq "undo: the very same objects" [world_children] $before
check_eq "undo: the cube whole" [surface_count $target] 6
edit redo
check_eq "redo: the cut result" [world_children] $after
.wynknife.buttons.close invoke
check "the dialog is closed" {![winfo exists .wynknife]}

# ---------------------------------------------------------------- divide loop

quib set_select_mode 1
quib clear_selection
set cube [quib new_cube]
quib set_select_mode 2
quib clear_selection
quib object_select $cube
set before [world_children]
set steps $undo_count
set shown_before [front_view_pixels]
[qb_menu_widget tools] invoke $divide_entry
update
check_eq "one divide step" $undo_count [expr {$steps + 1}]
set copy [lindex [world_children] end]
check "the cube was replaced" {$copy ne $cube}
check_eq "every face in four" [surface_count $copy] 24
set shown_divided [front_view_pixels]
check "the views show the new edges" {$shown_divided ne $shown_before}
edit undo
check_eq "undo: the same cube back" [world_children] $before
# The step's own redraws wait until it has finished: each view is drawn
# once, with what the step left.
check "undo: the views show the cube as it was" {[front_view_pixels] eq $shown_before}
edit redo
check_eq "redo: 24 faces" [surface_count [lindex [world_children] end]] 24
check "redo: the views show the divided cube" {[front_view_pixels] eq $shown_divided}

# Nothing selected: a message, no step.
quib clear_selection
set steps $undo_count
[qb_menu_widget tools] invoke $divide_entry
check_eq "refused" [e2e_messages] {{ringsplit : no surfaces selected}}
check_eq "no step" $undo_count $steps
