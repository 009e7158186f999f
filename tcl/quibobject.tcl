# The Object menu: new objects, grouping, the scene report and the
# hierarchy window, and the small dialogs these need.

# Redraws the views when they exist.
proc object_redraw {} {
    if {[qb_command_exists redraw_all]} { quib redraw_all }
}

# The current object (the one selected alone last) copied beside itself in
# its parent.
proc object_duplicate_current_in_place {} {
    set object [quib get_current_object]
    if {$object eq "0"} {
        display_message "duplicate in place: select one object first"
        return
    }
    quib object_duplicate_in_place $object
    object_redraw
}

proc object_new_cube {} {
    set cube [quib new_cube]
    object_redraw
    return $cube
}

proc object_group {} {
    quib group
    object_redraw
}

# Runs one boolean operation on the selection and redraws.
proc object_boolean {word} {
    quib boolean $word
    object_redraw
}

proc object_ungroup {} {
    quib ungroup
    object_redraw
}

# Deletes the whole scene after asking; no undo can bring it back.
proc object_clear_all {} {
    if {[qb_question_box "Clear all" \
            "Delete every object of the scene? This cannot be undone."] ne "yes"} return
    quib clear_all
    object_redraw
}

# The hierarchy report of get_info in a read-only text window.
proc show_scene_info {} {
    set w .sceneinfo
    if {![winfo exists $w]} {
        toplevel $w
        wm title $w "Scene information"
        text $w.t -width 90 -height 30 -font TkFixedFont -wrap none \
            -yscrollcommand [list $w.sy set] -xscrollcommand [list $w.sx set]
        ttk::scrollbar $w.sy -command [list $w.t yview]
        ttk::scrollbar $w.sx -orient horizontal -command [list $w.t xview]
        ttk::frame $w.b
        ttk::button $w.b.refresh -text "Refresh" -command show_scene_info
        ttk::button $w.b.close -text "Close" -command [list destroy $w]
        pack $w.b.close $w.b.refresh -side right -padx 4 -pady 4
        grid $w.t $w.sy -sticky nsew
        grid $w.sx -sticky ew
        grid $w.b - -sticky ew
        grid rowconfigure $w 0 -weight 1
        grid columnconfigure $w 0 -weight 1
        bind $w <Escape> [list destroy $w]
    }
    $w.t configure -state normal
    $w.t delete 1.0 end
    $w.t insert end [quib get_info]
    $w.t configure -state disabled
    raise $w
}

# Subdivision of the selected objects: the level up or down by one, the
# copies made the objects' meshes, or rebuilt.
proc object_subdivision_level {amount} {
    quib adjust_subdivision_level $amount
}

proc object_commit_subdivisions {} {
    quib commit_subdivisions
}

proc object_remake_subdivisions {} {
    quib remake_subdivisions
}

# Greys out Group, Ungroup, Duplicate Selection and the subdivision entries
# when the selection gives them nothing to do.
proc object_menu_sync {} {
    if {![qb_command_exists selection_get_num_objects]} return
    set objects [quib selection_get_num_objects]
    set any [expr {[quib nothing_is_selected] ne "1"}]
    qb_menu_set_state object group [expr {$objects >= 2}]
    qb_menu_set_state object ungroup [expr {$objects >= 1}]
    qb_menu_set_state object duplicateselection $any
    foreach tag {subdivup subdivdown remakesubdiv} {
        qb_menu_set_state object $tag $any
    }
    qb_menu_set_state object commitsubdiv [expr {$objects >= 1}]
}

qb_menu_entry object newcube "New cube" object_new_cube
# New objects of other kinds (the text scripts add theirs).
qb_menu_cascade object create "Create"
if {[qb_command_exists clone_selection]} {
    qb_menu_entry object duplicateselection "Duplicate Selection" {quib clone_selection}
}
qb_menu_entry object duplicateinplace "Duplicate in Place" object_duplicate_current_in_place
qb_menu_separator object
qb_menu_entry object group "Group" object_group "Ctrl+G"
qb_menu_entry object ungroup "Ungroup" object_ungroup
# Solid booleans of the two selected objects (first selected is A).
if {[qb_command_exists boolean]} {
    qb_menu_cascade object boolean "Boolean"
    foreach {tag label} {union Union intersect Intersect subtract Subtract \
            cut Cut knife Knife knifecut Knifecut} {
        qb_menu_entry object.boolean $tag $label [list object_boolean $tag]
    }
}
qb_menu_separator object
if {[qb_command_exists adjust_subdivision_level]} {
    qb_menu_cascade object subdivision "Subdivision"
    qb_menu_entry object.subdivision subdivup "Subdivision Level Up" {object_subdivision_level 1}
    qb_menu_entry object.subdivision subdivdown "Subdivision Level Down" {object_subdivision_level -1}
    qb_menu_entry object.subdivision commitsubdiv "Commit Subdivision" object_commit_subdivisions
    qb_menu_entry object.subdivision remakesubdiv "Remake Subdivisions" object_remake_subdivisions
    qb_menu_separator object
}
qb_menu_entry object hierarchy "Hierarchy..." show_hierarchy_window "Ctrl+H"
qb_menu_entry object info "Scene information..." show_scene_info
qb_menu_separator object
qb_menu_entry object clearall "Clear all..." object_clear_all
qb_menu_entry view hierarchy "Hierarchy window" show_hierarchy_window
qb_on_sync object_menu_sync
