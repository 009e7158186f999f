# quibuvedit.tcl
# Texture coordinates from the UV menu: the surfaces the selection covers get
# new coordinates by a planar projection along a view's axis, or a spherical
# one about the selection's centre (one undo step each).

if {[qb_command_exists remap_textures]} {
    qb_menu_cascade uv remap "Remap Texture Coordinates"
    foreach {tag label code} {
        front  "Planar from Front"  0
        left   "Planar from Left"   1
        top    "Planar from Top"    2
        back   "Planar from Back"   3
        right  "Planar from Right"  4
        bottom "Planar from Bottom" 5
        sphere "Spherical"          6
    } {
        qb_menu_entry uv.remap $tag $label [list quib remap_textures $code]
    }

    # Greyed out while nothing is selected; checked each time the menu opens.
    proc qb_uv_remap_update_states {} {
        set enabled [expr {[quib nothing_is_selected] ne "1"}]
        foreach tag {front left top back right bottom sphere} {
            qb_menu_set_state uv.remap $tag $enabled
        }
    }
    if {[qb_widget_exists .mbar.uv.menu.remap]} {
        .mbar.uv.menu.remap configure -postcommand qb_uv_remap_update_states
    }
}

# Unwrapping by conformal maps, and the seams that cut the surfaces apart
# for it (marked on the selected vertices).
if {[qb_command_exists surfaces_lscm]} {
    qb_menu_separator uv
    qb_menu_entry uv lscm_surfaces "Unwrap Selected Surfaces (LSCM)" {quib surfaces_lscm}
    qb_menu_entry uv lscm_objects "Unwrap Selected Objects (LSCM)" {quib object_lscm}
    qb_menu_entry uv seam_set "Mark Selected Vertices as Seam" {quib vertices_set_uv_seam 1}
    qb_menu_entry uv seam_clear "Clear Seam on Selected Vertices" {quib vertices_set_uv_seam 0}

    proc qb_uv_lscm_sync {} {
        set any [expr {[quib nothing_is_selected] ne "1"}]
        foreach tag {lscm_surfaces lscm_objects seam_set seam_clear} {
            qb_menu_set_state uv $tag $any
        }
    }
    qb_on_sync qb_uv_lscm_sync
}
