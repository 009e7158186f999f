# quibedit.tcl
#
# The editing operations of the Surface, Vertex and Object menus. Each entry
# opens a small dialog with the values its command needs (the last values
# used filled in, or the selection's own where that is what one would type;
# Enter applies, Escape cancels) and runs the command, which reports in the
# status line or a message box and records one undo step.

# The last values used, per dialog field.
array set qb_edit {
    extrude_x 0 extrude_y 1 extrude_z 0 extrude_sections 1
    normal_distance 1 normal_sections 1
    move_x 0 move_y 0 move_z 0
    rotate_x 0 rotate_y 0 rotate_z 90
    about_x 0 about_y 0 about_z 0
    axis_axis 2 axis_angle 90
    full_ax 0 full_ay 0 full_az 1 full_cx 0 full_cy 0 full_cz 0 full_angle 90
    scale_x 1 scale_y 1 scale_z 1
    align_x 1 align_y 0 align_z 0 align_kind 3
    flatten_axis 2
    reduce_percentage 50
}

set qb_edit_axes {X Y Z}
set qb_edit_align_kinds {"Maximum corner" "Minimum corner" "Centre" "Location"}

# Shows a dialog of the fields {label key ?type? ?choices?} filled from
# qb_edit; on Enter keeps the values in qb_edit and returns them, on Escape
# returns nothing (and the caller does nothing).
proc qb_edit_ask {title fields} {
    set dialog_fields {}
    foreach f $fields {
        lassign $f label key type choices
        lappend dialog_fields [list $label $::qb_edit($key) $type $choices]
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

# The selection box's centre or size as three numbers rounded for a field.
proc qb_edit_selection {what} {
    set out {}
    foreach v [quib get_selection_$what] { lappend out [format %.6g $v] }
    return $out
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
# The profile object selected first, the path object second.
qb_menu_entry surface extrudepath "Extrude Along Path" {qb_edit_run extrude_along_path}
qb_menu_separator surface
qb_menu_entry surface divide "Divide" {qb_edit_run surface_subdivide}
qb_menu_entry surface divideedge "Divide Edge" {qb_edit_run divide_edge}
qb_menu_entry surface extrudeedges "Extrude Edges" {qb_edit_run extrude_edges}

# ---------------------------------------------------------------- Vertex menu

proc edit_flatten {} {
    set values [qb_edit_ask "Align Vertices to Axis" \
        [list [list "Set to 0" flatten_axis choice $::qb_edit_axes]]]
    if {$values ne ""} { qb_edit_run align_vertices_to_axis {*}$values }
}

qb_menu_entry vertex weld "Weld Vertices" {qb_edit_run weld_vertices}
qb_menu_entry vertex flatten "Align Vertices to Axis..." edit_flatten
qb_menu_separator vertex
qb_menu_entry vertex delaunayxy "Delaunay (XY)" {qb_edit_run delaunay 0}
qb_menu_entry vertex delaunayzy "Delaunay (ZY)" {qb_edit_run delaunay 1}
qb_menu_entry vertex delaunayxz "Delaunay (XZ)" {qb_edit_run delaunay 2}
qb_menu_entry vertex convexhull "Convex hull" {qb_edit_run convexhull}

# ---------------------------------------------------------------- Object menu

proc edit_move {} {
    set values [qb_edit_ask "Move" {{"X" move_x} {"Y" move_y} {"Z" move_z}}]
    if {$values ne ""} { qb_edit_run move {*}$values }
}

# Move To starts from where the selection is, Size To from its size.
proc edit_from_selection {title what labels command} {
    set fields {}
    foreach label $labels value [qb_edit_selection $what] { lappend fields [list $label $value] }
    if {![qb_value_dialog $title $fields values]} return
    qb_edit_run $command {*}$values
}

proc edit_move_to {} {
    edit_from_selection "Move To" centre {"Centre X" "Centre Y" "Centre Z"} move_to
}

proc edit_rotate {} {
    set values [qb_edit_ask "Rotate" {
        {"Angle about X (degrees)" rotate_x} {"Angle about Y (degrees)" rotate_y}
        {"Angle about Z (degrees)" rotate_z}}]
    if {$values ne ""} { qb_edit_run rotate {*}$values }
}

proc edit_rotate_about {} {
    set values [qb_edit_ask "Rotate About Point" {
        {"Angle about X (degrees)" rotate_x} {"Angle about Y (degrees)" rotate_y}
        {"Angle about Z (degrees)" rotate_z}
        {"Centre X" about_x} {"Centre Y" about_y} {"Centre Z" about_z}}]
    if {$values ne ""} { qb_edit_run rotate_about {*}$values }
}

proc edit_rotate_axis {} {
    set values [qb_edit_ask "Rotate About Axis" [list \
        [list "Axis" axis_axis choice $::qb_edit_axes] [list "Angle (degrees)" axis_angle]]]
    if {$values ne ""} { qb_edit_run rotate_axis_angle {*}$values }
}

proc edit_rotate_full {} {
    set values [qb_edit_ask "Rotate About Any Axis" {
        {"Axis X" full_ax} {"Axis Y" full_ay} {"Axis Z" full_az}
        {"Through X" full_cx} {"Through Y" full_cy} {"Through Z" full_cz}
        {"Angle (degrees, clockwise seen from the axis tip)" full_angle}}]
    if {$values ne ""} { qb_edit_run rotate_full_axis_angle {*}$values }
}

proc edit_scale {} {
    set values [qb_edit_ask "Scale" {{"Factor X" scale_x} {"Factor Y" scale_y} {"Factor Z" scale_z}}]
    if {$values ne ""} { qb_edit_run scale {*}$values }
}

proc edit_size_to {} {
    edit_from_selection "Size To" size {"Width (X)" "Height (Y)" "Depth (Z)"} size_to
}

proc edit_align_objects {} {
    set values [qb_edit_ask "Align Objects" [list \
        [list "Along X" align_x check] [list "Along Y" align_y check] [list "Along Z" align_z check] \
        [list "Line up" align_kind choice $::qb_edit_align_kinds]]]
    if {$values ne ""} { qb_edit_run align_objects {*}$values }
}

# Keeps the percentage of each selected object's vertices; the preference
# reduce_keep_original decides whether the originals stay beside the copies.
# A percentage below 0 would keep nothing at all: the dialog asks again.
proc edit_reduce {} {
    set values [qb_edit_ask "Reduce" {{"Vertices to keep (%)" reduce_percentage int {0 100}}}]
    if {$values ne ""} { qb_edit_run reduce {*}$values }
}

# The Object menu keeps to the screen's height: moving and sizing, the
# centre, and the operations that remake an object's mesh (Reduce here,
# Explode, Merge, Mirror ... from the other scripts) each have a submenu.
# The entries are still addressed as object <tag> (qb_menu_home).
qb_menu_separator object
qb_menu_cascade object transform "Transform"
qb_menu_entry object.transform move "Move..." edit_move
qb_menu_entry object.transform moveto "Move To..." edit_move_to
qb_menu_separator object.transform
qb_menu_entry object.transform rotate "Rotate..." edit_rotate
qb_menu_entry object.transform rotateabout "Rotate About Point..." edit_rotate_about
qb_menu_entry object.transform rotateaxis "Rotate About Axis..." edit_rotate_axis
qb_menu_entry object.transform rotatefull "Rotate About Any Axis..." edit_rotate_full
qb_menu_separator object.transform
qb_menu_entry object.transform scale "Scale..." edit_scale
qb_menu_entry object.transform sizeto "Size To..." edit_size_to
qb_menu_entry object.transform align "Align Objects..." edit_align_objects
qb_menu_cascade object centre "Centre"
qb_menu_entry object.centre recentre "Centre at Middle" {qb_edit_run object_recentre}
qb_menu_entry object.centre mincentre "Centre at Minimum Corner" {qb_edit_run object_mincentre}
qb_menu_cascade object mesh "Mesh"
qb_menu_entry object.mesh reduce "Reduce..." edit_reduce

# ---------------------------------------------------------------- greying

# Entries that need something selected are greyed out while nothing is;
# Align Objects needs two objects, Extrude Along Path exactly two.
set qb_edit_needs_selection {
    surface extrude surface extrudenormals vertex weld vertex flatten
    vertex delaunayxy vertex delaunayzy vertex delaunayxz vertex convexhull
    object move object moveto object rotate object rotateabout object rotateaxis
    object rotatefull object scale object sizeto object recentre object mincentre
    object reduce
}

proc edit_menu_sync {} {
    if {![qb_command_exists nothing_is_selected]} return
    set any [expr {[quib nothing_is_selected] ne "1"}]
    foreach {menu tag} $::qb_edit_needs_selection {
        qb_menu_set_state $menu $tag $any
    }
    set objects [quib selection_get_num_objects]
    qb_menu_set_state object align [expr {$objects >= 2}]
    qb_menu_set_state surface extrudepath [expr {$objects == 2}]
    # The Edit menu's clipboard entries need a selection, Paste a filled
    # clipboard.
    foreach tag {cut copy duplicate delete} {
        qb_menu_set_state edit $tag $any
    }
    qb_menu_set_state edit paste [expr {[info exists ::clipboard_objects] &&
        [string is integer -strict $::clipboard_objects] && $::clipboard_objects > 0}]
    # Divide works on whole surfaces (in vertex mode all their corners
    # selected), Divide Edge on two selected vertices, Extrude Edges on
    # selected vertices along a border, Fill Holes on the objects with a
    # selected part.
    set vertices [quib selection_get_num_vertices]
    set vertex_mode [expr {$::qb_select_mode eq "vertex"}]
    qb_menu_set_state surface divide [expr {$any && (!$vertex_mode || $vertices >= 3)}]
    qb_menu_set_state surface divideedge [expr {$vertex_mode && $vertices == 2}]
    qb_menu_set_state surface extrudeedges [expr {$vertex_mode && $vertices >= 2}]
    qb_menu_set_state surface fillholes $any
}
qb_on_sync edit_menu_sync
