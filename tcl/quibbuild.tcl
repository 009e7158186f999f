# quibbuild.tcl
#
# Making new geometry: the Create tools (tool bar and Tools menu) that draw
# new objects in the views, and the Surface menu's block for bevel, indent
# and thicken, triangles, new quads and surfaces from selected vertices and
# surfaces cut away into objects.

# ---------------------------------------------------------------- Create tools

# The create tools by the draw-mode names the program knows them by. The
# line tools take one click per vertex (a second click on the last vertex,
# or the right button, ends the object); the shapes are dragged out from a
# corner (Control: square or cube); a light is placed by a click.
set qb_create_tools {
    polygon  Polygon  "Polygon: click each corner; click the last again or use the right button to end"
    polyline Polyline "Closed line: click each point; click the last again or use the right button to end"
    line     Line     "Open line: click each point; click the last again or use the right button to end"
    circle   Circle   "Circle: drag out a closed line in the view's plane (Control: round)"
    disk     Disk     "Disk: drag out a filled circle in the view's plane (Control: round)"
    rect     Rectangle "Rectangle: drag out a rectangle in the view's plane (Control: square)"
    grid     Grid     "Grid: drag out a grid of lines in the view's plane"
    mesh     Mesh     "Mesh: drag out a mesh of quads in the view's plane"
    box      Box      "Box: drag out a box, or click for a unit cube (Control: cube)"
    cylinder Cylinder "Cylinder: drag out a cylinder along the view's depth"
    sphere   Sphere   "Sphere: drag out a sphere, or click for a unit sphere (Control: round)"
    block    Block    "Block: drag out a box of divided faces"
    light    Light    "Light: click where the light goes"
}

qb_menu_cascade tools create "Create"
foreach {name label help} $qb_create_tools {
    qb_tool_button create $name $label [list quib set_draw_mode $name]
    qb_menu_add [dict create menu tools.create tag mode_$name type radio label $label \
        variable qb_draw_mode value $name command [list quib set_draw_mode $name] help $help]
}

# ---------------------------------------------------------------- Surface menu

array set qb_edit {thicken_thickness 0.1 thicken_direction 2}
set qb_thicken_directions {Inwards "Both ways" Outwards}

# Thickness and direction (-1 inwards, 0 both ways, 1 outwards) for the
# selected objects. Thicken works on whole objects: without any selected
# (surface or vertex mode selects none) it says so before asking.
proc edit_thicken {} {
    if {[string trim [quib get_selected_objects]] eq ""} {
        display_message "Thicken: no objects selected"
        return
    }
    set values [qb_edit_ask "Thicken" [list {"Thickness" thicken_thickness} \
        [list "Direction" thicken_direction choice $::qb_thicken_directions]]]
    if {$values eq ""} return
    lassign $values thickness direction
    qb_edit_run selected_thicken [expr {$direction - 1}] $thickness
}

qb_menu_separator surface
qb_menu_entry surface bevel "Bevel" {qb_edit_run surface_bevel}
qb_menu_entry surface indent "Indent" {qb_edit_run surface_indent}
qb_menu_entry surface thicken "Thicken..." edit_thicken
qb_menu_entry surface triangulate "Triangulate" {qb_edit_run surface_triangulate}
qb_menu_entry surface createquad "Create Quad" {qb_edit_run create_quad}
qb_menu_entry surface createsurface "Create Surface" {qb_edit_run createsurface}
qb_menu_entry surface toobject "Surface to Object" {qb_edit_run surface_create_object}

# Entries that work on the selection are greyed out while nothing is
# selected.
proc build_menu_sync {} {
    if {![qb_command_exists nothing_is_selected]} return
    set any [expr {[quib nothing_is_selected] ne "1"}]
    foreach tag {bevel indent thicken triangulate createquad createsurface toobject} {
        qb_menu_set_state surface $tag $any
    }
}
qb_on_sync build_menu_sync
