# quibedit.tcl
#
# The editing operations of the Surface, Vertex and Object menus. Each entry
# opens a small dialog with the values its command needs (the last values
# used filled in; Enter applies, Escape cancels) and runs the command, which
# reports in the status line or a message box and records one undo step.

# The last values used, per dialog field.
array set qb_edit {
    extrude_x 0 extrude_y 1 extrude_z 0 extrude_sections 1
    normal_distance 1 normal_sections 1
}

# Shows a dialog of the fields {label key ?type?} filled from qb_edit; on
# Enter keeps the values in qb_edit and returns them, on Escape returns
# nothing (and the caller does nothing).
proc qb_edit_ask {title fields} {
    set dialog_fields {}
    foreach f $fields {
        lassign $f label key type
        lappend dialog_fields [list $label $::qb_edit($key) $type]
    }
    if {![qb_value_dialog $title $dialog_fields values]} { return {} }
    foreach f $fields value $values {
        set ::qb_edit([lindex $f 1]) $value
    }
    return $values
}

# Runs one of the program's commands and redraws the views.
proc qb_edit_run {args} {
    set result [quib {*}$args]
    object_redraw
    return $result
}

# ---------------------------------------------------------------- Surface menu

proc edit_extrude {} {
    set values [qb_edit_ask "Extrude" {
        {"Offset X" extrude_x} {"Offset Y" extrude_y} {"Offset Z" extrude_z}
        {"Sections" extrude_sections int}}]
    if {$values ne ""} { qb_edit_run extrude_dist {*}$values }
}

proc edit_extrude_normals {} {
    set values [qb_edit_ask "Extrude Along Normals" {
        {"Distance" normal_distance} {"Sections" normal_sections int}}]
    if {$values ne ""} { qb_edit_run extrude_normal_dist {*}$values }
}

qb_menu_entry surface extrude "Extrude..." edit_extrude
qb_menu_entry surface extrudenormals "Extrude Along Normals..." edit_extrude_normals

# ---------------------------------------------------------------- greying

# Entries that need something selected are greyed out while nothing is.
set qb_edit_needs_selection {surface extrude surface extrudenormals}

proc edit_menu_sync {} {
    if {![qb_command_exists nothing_is_selected]} return
    set any [expr {[quib nothing_is_selected] ne "1"}]
    foreach {menu tag} $::qb_edit_needs_selection {
        qb_menu_set_state $menu $tag $any
    }
}
qb_on_sync edit_menu_sync
