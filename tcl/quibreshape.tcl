# quibreshape.tcl
#
# The reshaping operations of the Surface, Vertex and Object menus: slicing,
# spiking, splining and holes in surfaces; inserting, smoothing, snapping and
# spherizing vertices; merging, mirroring, optimizing and revolving objects.
# Entries whose command takes a number (or uses a preference) open a small
# dialog with the current value filled in; Enter applies, Escape cancels.

array set qb_edit {snap_distance 0.1 mirror_axis 0 mirror_side 0 revolve_axis 1}

set qb_reshape_sides {
    "Largest X of the selection" "Largest Y of the selection" "Largest Z of the selection"
    "Smallest X of the selection" "Smallest Y of the selection" "Smallest Z of the selection"
    "Plane X = 0" "Plane Y = 0" "Plane Z = 0"
}

# A dialog over preferences (the linked ::prefs_<name> variables): each field
# {label pref ?type?} shows the preference's value; on Enter the values are
# stored back and 1 is returned.
proc qb_reshape_prefs {title fields} {
    set dialog_fields {}
    foreach f $fields {
        lassign $f label pref type
        lappend dialog_fields [list $label [set ::prefs_$pref] $type]
    }
    if {![qb_value_dialog $title $dialog_fields values]} { return 0 }
    foreach f $fields value $values {
        set ::prefs_[lindex $f 1] $value
    }
    return 1
}

proc reshape_spike {} {
    if {[qb_reshape_prefs "Spike" {{"Height (along the normal)" spike_factor}}]} {
        qb_edit_run surface_spike
    }
}

proc reshape_spline {} {
    if {[qb_reshape_prefs "Spline" {{"Points per segment" spline_steps int}}]} {
        qb_edit_run surface_spline
    }
}

proc reshape_make_hole {} {
    if {[qb_reshape_prefs "Make Hole" {{"Hole size (% of the surface)" hole_percent int}}]} {
        qb_edit_run surface_make_hole
    }
}

proc reshape_snap_distance {} {
    set values [qb_edit_ask "Snap Together by Distance" {{"Distance" snap_distance}}]
    if {$values ne ""} { qb_edit_run snaptogetherdistance {*}$values }
}

proc reshape_snap_grid {} {
    if {[qb_reshape_prefs "Snap to Grid" {{"Grid step" grid}}]} {
        qb_edit_run snaptogrid
    }
}

proc reshape_mirror {} {
    set values [qb_edit_ask "Mirror" [list [list "Flip along" mirror_axis choice $::qb_edit_axes]]]
    if {$values ne ""} { qb_edit_run mirror {*}$values }
}

proc reshape_mirror_geometry {} {
    set values [qb_edit_ask "Mirror Geometry" [list [list "Mirror plane" mirror_side choice $::qb_reshape_sides]]]
    if {$values ne ""} { qb_edit_run object_mirror {*}$values }
}

proc reshape_revolve {} {
    set values [qb_edit_ask "Revolve" [list [list "Axis (through the origin)" revolve_axis choice $::qb_edit_axes]]]
    if {$values eq ""} return
    if {[qb_reshape_prefs "Revolve" {
            {"Degrees" revolve_degs} {"Segments" revolve_segments int}
            {"Advance along the axis per turn" revolve_offset}}]} {
        qb_edit_run revolve {*}$values
    }
}

qb_menu_separator surface
qb_menu_cascade surface reshape "Reshape"
qb_menu_entry surface.reshape slice "Slice Between Vertices" {qb_edit_run surface_slice}
qb_menu_entry surface.reshape spike "Spike..." reshape_spike
qb_menu_entry surface.reshape spline "Spline..." reshape_spline
qb_menu_entry surface.reshape makehole "Make Hole..." reshape_make_hole
qb_menu_entry surface.reshape quadrangulate "Quad from Triangle Pair" {qb_edit_run quad_from_triangle_pair}
qb_menu_entry surface.reshape removesurface "Remove Surfaces (Keep Vertices)" {qb_edit_run removesurface}

qb_menu_separator vertex
qb_menu_entry vertex insertvertex "Insert Vertex on Edges" {qb_edit_run insert_vertex}
qb_menu_entry vertex smooth "Smooth" {qb_edit_run smooth_vertices}
qb_menu_entry vertex spherize "Spherize" {qb_edit_run spherize}
qb_menu_cascade vertex snap "Snap"
qb_menu_entry vertex.snap together "Together" {qb_edit_run snaptogether}
qb_menu_entry vertex.snap first "To First Selected" {qb_edit_run snaptofirst}
qb_menu_entry vertex.snap distance "Together by Distance..." reshape_snap_distance
qb_menu_entry vertex.snap grid "To Grid..." reshape_snap_grid

qb_menu_separator object.mesh
qb_menu_entry object.mesh merge "Merge" {qb_edit_run object_merge}
qb_menu_entry object.mesh mirror "Mirror..." reshape_mirror
qb_menu_entry object.mesh mirrorgeometry "Mirror Geometry..." reshape_mirror_geometry
qb_menu_entry object.mesh snapobject "Snap Object by Two Vertices" {qb_edit_run object_snap_together_by_vertices}
qb_menu_separator object.mesh
qb_menu_entry object.mesh optimize "Optimize Vertices" {qb_edit_run optimize}
qb_menu_entry object.mesh optimizesurfaces "Optimize Surfaces" {qb_edit_run optimize_surfaces}
qb_menu_separator object.mesh
qb_menu_entry object.mesh revolve "Revolve..." reshape_revolve

lappend qb_edit_needs_selection \
    surface slice surface spike surface spline surface makehole surface quadrangulate \
    surface removesurface vertex insertvertex vertex smooth vertex spherize vertex snap \
    object merge object mirror object mirrorgeometry object snapobject object optimize \
    object optimizesurfaces object revolve
