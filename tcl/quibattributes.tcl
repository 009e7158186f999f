# quibattributes.tcl
#
# Selection by rule (Select menu), the attributes of the selected surfaces
# (Surface menu) and the textures of the selected objects (Object menu's
# Texture submenu). The palette buttons set the selected surfaces' material
# (quibpalette.tcl); each entry of the Texture submenu below its separator
# sets that loaded texture.

array set qb_edit {
    select_material 1
    surface_material 1
    texture_offset_u 0 texture_offset_v 0
    texture_repeat_u 1 texture_repeat_v 1
}

# ---------------------------------------------------------------- Select menu

# A material field starts from the palette button picked last, if any.
proc qb_edit_from_palette {key} {
    if {[info exists ::palette_current] && $::palette_current >= 0} {
        set ::qb_edit($key) $::palette_current
    }
}

proc edit_select_by_material {} {
    qb_edit_from_palette select_material
    set values [qb_edit_ask "Select by Material" {{"Material number" select_material int}}]
    if {$values ne ""} { qb_edit_run select_surfaces_by_material {*}$values }
}

qb_menu_separator select
qb_menu_entry select bymaterial "Select by Material..." edit_select_by_material
qb_menu_cascade select bytype "Select by Type"
foreach {word label} {
    triangle "Triangles" quad "Quads" morethan4vertices "Polygons of More Than Four Corners"
    polygon "Polygons" line "Lines" closedline "Closed Lines"
    planar "Planar Polygons" nonplanar "Non-Planar Polygons"
    invalidpoly "Invalid Polygons" badtriangulation "Polygons That Fail to Triangulate"
    degenerateuvs "Polygons with Degenerate Texture Coordinates"} {
    qb_menu_entry select.bytype $word $label [list qb_edit_run select_surfaces_by_type $word]
}
qb_menu_entry select connected "Select Connected" {qb_edit_run select_surfaces_connected}
qb_menu_entry select loop "Select Loop" {qb_edit_run select_loop}
qb_menu_entry select boundary "Select Boundary Vertices" {qb_edit_run select_boundary_vertices}
qb_menu_entry select outer "Select Outer Vertices" {qb_edit_run select_outer_vertices}

# ---------------------------------------------------------------- Surface menu

proc edit_surface_material {} {
    qb_edit_from_palette surface_material
    set values [qb_edit_ask "Surface Material" {{"Material number" surface_material int}}]
    if {$values ne ""} { qb_edit_run set_col {*}$values }
}

qb_menu_separator surface
qb_menu_entry surface fillholes "Fill Holes" {qb_edit_run fill_holes}
qb_menu_entry surface material "Material..." edit_surface_material
qb_menu_cascade surface shading "Shading"
qb_menu_entry surface.shading smooth "Smooth" {qb_edit_run surface_set_shaded 1}
qb_menu_entry surface.shading flat "Flat" {qb_edit_run surface_set_shaded 0}
qb_menu_cascade surface sides "Sides"
qb_menu_entry surface.sides two "Two-Sided" {qb_edit_run surface_set_twosided 1}
qb_menu_entry surface.sides one "One-Sided" {qb_edit_run surface_set_twosided 0}
qb_menu_cascade surface type "Type"
qb_menu_entry surface.type polygon "Polygon" {qb_edit_run set_surface_type 0}
qb_menu_entry surface.type closedline "Closed Line" {qb_edit_run set_surface_type 1}
qb_menu_entry surface.type line "Line" {qb_edit_run set_surface_type 2}

# ---------------------------------------------------------------- textures

proc edit_texture_pair {title what} {
    set values [qb_edit_ask $title [list \
        [list "U" texture_${what}_u] [list "V" texture_${what}_v]]]
    if {$values ne ""} { qb_edit_run set_texture_${what}s {*}$values }
}

qb_menu_entry object.texture loadset "Load and Set Texture..." {qb_edit_run file_select_texture}
qb_menu_entry object.texture none "No Texture" {qb_edit_run set_no_texture}
qb_menu_entry object.texture offsets "Texture Offsets..." {edit_texture_pair "Texture Offsets" offset}
qb_menu_entry object.texture repeats "Texture Repeats..." {edit_texture_pair "Texture Repeats" repeat}
