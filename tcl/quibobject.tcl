# The Object menu: new objects, grouping, the scene report and the
# hierarchy window, and the small dialogs these need.

# 1 when the program has the command (a command whose handler is not built
# has no help text and is not listed).
proc qb_has_command {name} {
    expr {[quib help $name] ne ""}
}

# Redraws the views when they exist.
proc object_redraw {} {
    if {[qb_has_command redraw_all]} { quib redraw_all }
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

proc object_ungroup {} {
    quib ungroup
    object_redraw
}

# Deletes the whole scene after asking; no undo can bring it back.
proc object_clear_all {} {
    set answer [tk_messageBox -parent . -title "Clear all" -type yesno -icon warning \
        -message "Delete every object of the scene? This cannot be undone."]
    if {$answer ne "yes"} return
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

# Asks for a text with the current value filled in; Enter accepts, Escape
# cancels. Returns the text, or the empty list when cancelled.
proc object_ask_text {title label value} {
    set w .objectask
    catch {destroy $w}
    toplevel $w
    wm title $w $title
    wm transient $w .
    set ::object_ask_value $value
    set ::object_ask_done ""
    ttk::label $w.l -text $label
    ttk::entry $w.e -textvariable ::object_ask_value -width 40
    ttk::frame $w.b
    ttk::button $w.b.ok -text "OK" -command {set ::object_ask_done ok}
    ttk::button $w.b.cancel -text "Cancel" -command {set ::object_ask_done cancel}
    pack $w.b.cancel $w.b.ok -side right -padx 4
    grid $w.l -sticky w -padx 8 -pady 4
    grid $w.e -sticky ew -padx 8
    grid $w.b -sticky e -padx 8 -pady 8
    bind $w <Return> {set ::object_ask_done ok}
    bind $w <Escape> {set ::object_ask_done cancel}
    wm protocol $w WM_DELETE_WINDOW {set ::object_ask_done cancel}
    $w.e selection range 0 end
    focus $w.e
    vwait ::object_ask_done
    destroy $w
    if {$::object_ask_done eq "ok"} { return [list $::object_ask_value] }
    return {}
}

qb_menu_entry object newcube "New cube" object_new_cube
qb_menu_separator object
qb_menu_entry object group "Group" object_group "Ctrl+G"
qb_menu_entry object ungroup "Ungroup" object_ungroup
qb_menu_separator object
qb_menu_entry object hierarchy "Hierarchy..." show_hierarchy_window "Ctrl+H"
qb_menu_entry object info "Scene information..." show_scene_info
qb_menu_separator object
qb_menu_entry object clearall "Clear all..." object_clear_all
qb_menu_entry view hierarchy "Hierarchy window" show_hierarchy_window

bind all <Control-g> {if {[qb_has_command group]} object_group}
bind all <Control-h> show_hierarchy_window
