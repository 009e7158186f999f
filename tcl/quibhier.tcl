# The hierarchy window: the object tree of the scene in a tree view, rebuilt
# whenever the program says the hierarchy changed (polled), with hide, lock,
# rename, move up and down, and reparenting by dragging one object onto
# another (or with the "Move into..." button).

set hier_poll_ms 300
set hier_drag ""
# The selected objects the tree last highlighted (a list of handles), or
# "-" before it has.
set hier_shown_selection -

proc show_hierarchy_window {} {
    set w .hier
    if {[winfo exists $w]} {
        wm deiconify $w
        raise $w
        hier_rebuild
        return
    }
    toplevel $w
    set ::hier_shown_selection -
    wm title $w "Hierarchy"
    wm geometry $w 420x480
    ttk::treeview $w.tree -columns {type state} -selectmode browse \
        -yscrollcommand [list $w.sy set]
    $w.tree heading #0 -text "Object"
    $w.tree heading type -text "Type"
    $w.tree heading state -text "State"
    $w.tree column type -width 60 -stretch 0
    $w.tree column state -width 110 -stretch 0
    ttk::scrollbar $w.sy -command [list $w.tree yview]
    ttk::frame $w.b
    foreach {name label command} {
        up "Up" {hier_move up}
        down "Down" {hier_move down}
        rename "Rename..." hier_rename
        hide "Hide" hier_toggle_hidden
        lock "Lock" hier_toggle_locked
        top "To top level" hier_to_world
    } {
        ttk::button $w.b.$name -text $label -command $command
    }
    grid $w.b.up $w.b.down $w.b.top -sticky ew -padx 2 -pady 2
    grid $w.b.rename $w.b.hide $w.b.lock -sticky ew -padx 2 -pady 2
    grid columnconfigure $w.b {0 1 2} -weight 1
    grid $w.tree $w.sy -sticky nsew
    grid $w.b - -sticky ew
    grid rowconfigure $w 0 -weight 1
    grid columnconfigure $w 0 -weight 1

    bind $w.tree <<TreeviewOpen>> {hier_set_folded 0}
    bind $w.tree <<TreeviewClose>> {hier_set_folded 1}
    bind $w.tree <ButtonPress-1> {hier_drag_start %x %y}
    bind $w.tree <ButtonRelease-1> {hier_drag_end %x %y}
    bind $w <Escape> [list destroy $w]
    bind $w <F2> hier_rename

    hier_rebuild
    after $::hier_poll_ms hier_poll
}

# The handle of the object the tree's cursor is on, or "".
proc hier_current {} {
    if {![winfo exists .hier.tree]} { return "" }
    return [lindex [.hier.tree selection] 0]
}

proc hier_state_text {object} {
    lassign [quib object_get_info $object] type visible hidden locked selected
    set words {}
    if {$hidden eq "true"} { lappend words hidden }
    if {$locked eq "true"} { lappend words locked }
    if {$selected eq "true"} { lappend words selected }
    return [join $words ", "]
}

proc hier_insert {parent object} {
    set name [quib object_get_name $object]
    if {$parent eq ""} { set name "World" }
    set folded [expr {[quib entity_get_value $object folded] == 1}]
    .hier.tree insert $parent end -id $object -text $name \
        -values [list [quib object_get_type $object] [hier_state_text $object]] \
        -open [expr {!$folded}]
    foreach child [quib object_get_children $object] {
        hier_insert $object $child
    }
}

# Rebuilds the whole tree from the scene, keeping the cursor where it was
# unless the selection changed.
proc hier_rebuild {} {
    if {![winfo exists .hier.tree]} return
    set keep [.hier.tree selection]
    .hier.tree delete [.hier.tree children {}]
    hier_insert {} [quib get_world]
    set keep [lmap item $keep {expr {[.hier.tree exists $item] ? $item : [continue]}}]
    .hier.tree selection set $keep
    if {[llength $keep]} { .hier.tree see [lindex $keep 0] }
    hier_follow_selection
    quib hier_reset_changed_flag
}

# The rows whose objects are selected, in tree order (read from the state
# column).
proc hier_selected_rows {item} {
    set rows {}
    foreach row [.hier.tree children $item] {
        if {"selected" in [split [string map {" " ""} [.hier.tree set $row state]] ,]} {
            lappend rows $row
        }
        lappend rows {*}[hier_selected_rows $row]
    }
    return $rows
}

# When the scene's selection has changed since the tree last showed it (or
# always, with `force`), the highlight becomes the selected objects (none
# when nothing is selected). Otherwise it stays where it is, also on a row
# the user clicked whose object could not be selected (a locked one, to
# unlock it).
proc hier_follow_selection {{force 0}} {
    set rows [hier_selected_rows {}]
    if {!$force && $rows eq $::hier_shown_selection} return
    set ::hier_shown_selection $rows
    if {[.hier.tree selection] ne $rows} { .hier.tree selection set $rows }
    if {[llength $rows]} { .hier.tree see [lindex $rows 0] }
}

# After every change (the program refreshes the interface): a changed tree
# is rebuilt; otherwise each row's state column is brought up to date, for
# hiding, locking and selecting from the menus, the views, scripts and undo.
proc hier_sync {} {
    if {![winfo exists .hier.tree]} return
    if {[quib hier_has_changed] eq "true"} {
        hier_rebuild
        return
    }
    if {![hier_refresh_states {}]} {
        hier_rebuild
        return
    }
    hier_follow_selection
}

# 0 when a row names an object that is gone.
proc hier_refresh_states {item} {
    foreach object [.hier.tree children $item] {
        if {[quib object_get_info $object] eq ""} { return 0 }
        set text [hier_state_text $object]
        if {[.hier.tree set $object state] ne $text} { .hier.tree set $object state $text }
        if {![hier_refresh_states $object]} { return 0 }
    }
    return 1
}
qb_on_sync hier_sync

proc hier_poll {} {
    if {![winfo exists .hier]} return
    if {[quib hier_has_changed] eq "true"} { hier_rebuild }
    after $::hier_poll_ms hier_poll
}

# A change the tree view shows but the program does not flag itself.
proc hier_changed {} {
    quib hier_set_changed
    object_redraw
    hier_rebuild
}

# The buttons act on the highlighted row and leave it highlighted, so that
# the next press acts on it again (Hide then Show), whatever the action did
# to the selection.
proc hier_keep_row {object} {
    if {![winfo exists .hier.tree] || ![.hier.tree exists $object]} return
    .hier.tree selection set [list $object]
    .hier.tree see $object
    set ::hier_shown_selection [hier_selected_rows {}]
}

proc hier_move {direction} {
    set object [hier_current]
    if {$object eq ""} return
    quib object_move_$direction $object
    hier_rebuild
    hier_keep_row $object
}

proc hier_rename {} {
    set object [hier_current]
    if {$object eq "" || $object eq [quib get_world]} return
    if {![qb_value_dialog "Rename object" [list [list "Name" [quib object_get_name $object] text]] \
            answer]} return
    quib object_set_name $object [lindex $answer 0]
    hier_changed
    hier_keep_row $object
}

# Flips a state: `query` says whether it is on, `off` turns it off and `on`
# (a command the program may not have) turns it on.
proc hier_toggle {query off on} {
    set object [hier_current]
    if {$object eq ""} return
    if {[quib $query $object] eq "true"} {
        quib $off $object
    } elseif {[qb_command_exists $on]} {
        quib $on $object
    }
    hier_changed
    hier_keep_row $object
}

proc hier_toggle_hidden {} { hier_toggle object_is_hidden object_unhide object_hide }
proc hier_toggle_locked {} { hier_toggle object_is_locked object_unlock object_lock }

# Moves the object to the head of the world's children (undoable).
proc hier_to_world {} {
    set object [hier_current]
    if {$object eq ""} return
    quib object_reparent $object [quib get_world]
    hier_rebuild
    hier_keep_row $object
}

proc hier_set_folded {folded} {
    set object [.hier.tree focus]
    if {$object eq "" || $object eq [quib get_world]} return
    quib entity_set_value $object folded [expr {$folded ? "true" : "false"}]
}

# Clicking a row selects the object in the scene when the program can.
proc hier_select_object {object} {
    if {$object eq "" || $object eq [quib get_world]} return
    if {[qb_command_exists object_select] && [quib object_is_selected $object] ne "true"} {
        if {[qb_command_exists clear_selection]} { quib clear_selection }
        quib object_select $object
        object_redraw
        # A locked or hidden object cannot be selected: its row stays
        # highlighted, so that Lock and Hide act on it.
        if {[quib object_is_selected $object] ne "true"} { hier_keep_row $object }
    }
}

proc hier_drag_start {x y} {
    set ::hier_drag [.hier.tree identify item $x $y]
}

# A click (press and release on one row) selects; dropping one object onto another moves it next to (in front of) the target;
# dropping onto the world row moves it to the top level.
proc hier_drag_end {x y} {
    set dragged $::hier_drag
    set ::hier_drag ""
    if {$dragged eq ""} return
    set target [.hier.tree identify item $x $y]
    if {$target eq $dragged} {
        hier_select_object $target
        return
    }
    if {$target eq ""} return
    quib object_reparent $dragged $target
    # The row pressed on was highlighted, and the move may have unselected
    # its object: the highlight shows what is selected now.
    hier_rebuild
    hier_follow_selection 1
}
