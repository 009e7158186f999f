# quibbuild.tcl
#
# Making new geometry: the Surface menu's block for triangles, new quads
# and surfaces from selected vertices and surfaces cut away into objects.

# ---------------------------------------------------------------- Surface menu

qb_menu_separator surface
qb_menu_entry surface triangulate "Triangulate" {qb_edit_run surface_triangulate}
qb_menu_entry surface createquad "Create Quad" {qb_edit_run create_quad}
qb_menu_entry surface createsurface "Create Surface" {qb_edit_run createsurface}
qb_menu_entry surface toobject "Surface to Object" {qb_edit_run surface_create_object}

# Entries that work on the selection are greyed out while nothing is
# selected.
proc build_menu_sync {} {
    if {![qb_command_exists nothing_is_selected]} return
    set any [expr {[quib nothing_is_selected] ne "1"}]
    foreach tag {triangulate createquad createsurface toobject} {
        qb_menu_set_state surface $tag $any
    }
}
qb_on_sync build_menu_sync
