# quibarrange.tcl
#
# Surface menu entries that rearrange surfaces (edge flip, facing, corner
# order, combine, flatten, hiding, area), Unweld in the Vertex menu, and the
# Object menu's Explode, Fragment, hiding and locking. Show All and Unlock
# All are greyed while nothing is hidden or locked (objects_are_hidden,
# objects_are_locked).

array set qb_edit {explode_distance 0.5}

proc edit_explode {} {
    set values [qb_edit_ask "Explode" {{"Distance along the normals" explode_distance}}]
    if {$values ne ""} { qb_edit_run object_explode {*}$values }
}

qb_menu_separator surface
qb_menu_entry surface flipedge "Flip Edge" {qb_edit_run flip_edge}
# Facing and corner order in a submenu (the Surface menu keeps to the
# screen's height).
qb_menu_cascade surface normals "Normals"
qb_menu_entry surface.normals flipnormals "Flip Normals" {qb_edit_run surface_flip_normals}
qb_menu_entry surface.normals randomnormals "Randomize Normals" {qb_edit_run surface_randomize_normals}
qb_menu_entry surface.normals orientnormals "Orient Adjacent Normals" {qb_edit_run surface_orient_adjacent}
qb_menu_entry surface.normals vertexorder "Change Vertex Order" {qb_edit_run surface_change_vertex_order}
qb_menu_separator surface
qb_menu_entry surface combine "Combine Surfaces" {qb_edit_run combine_surfaces}
qb_menu_entry surface flattensurfaces "Flatten Surfaces" {qb_edit_run flatten_surfaces}
qb_menu_cascade surface hiding "Hiding"
qb_menu_entry surface.hiding hidesurfaces "Hide Selected Surfaces" {qb_edit_run surfaces_hide_selected}
qb_menu_entry surface.hiding unhidesurfaces "Show All Surfaces" {qb_edit_run surfaces_unhide_all}
qb_menu_entry surface area "Surface Area..." {quib calc_surface_area}

qb_menu_entry vertex unweld "Unweld Vertices" {qb_edit_run unshare_vertices}

qb_menu_separator object.mesh
qb_menu_entry object.mesh explode "Explode..." edit_explode
qb_menu_entry object.mesh fragment "Fragment" {qb_edit_run object_fragment}
qb_menu_cascade object hidelock "Hide and Lock"
qb_menu_entry object.hidelock hideselected "Hide Selected" {qb_edit_run hide_selected}
qb_menu_entry object.hidelock hideunselected "Hide Unselected" {qb_edit_run hide_unselected}
qb_menu_entry object.hidelock showall "Show All" {qb_edit_run unhide}
qb_menu_separator object.hidelock
qb_menu_entry object.hidelock lockselected "Lock Selected" {qb_edit_run lock_selected}
qb_menu_entry object.hidelock lockunselected "Lock Unselected" {qb_edit_run lock_unselected}
qb_menu_entry object.hidelock unlockall "Unlock All" {qb_edit_run unlock}

proc arrange_menu_sync {} {
    if {![qb_command_exists nothing_is_selected]} return
    set any [expr {[quib nothing_is_selected] ne "1"}]
    foreach {menu tag} {
        surface flipedge surface flipnormals surface randomnormals surface orientnormals
        surface vertexorder surface combine surface flattensurfaces surface hidesurfaces
        surface area vertex unweld object explode object fragment
        object hideselected object lockselected
    } {
        qb_menu_set_state $menu $tag $any
    }
    # Hide and Lock Unselected need a shown, unlocked object outside the
    # selection; Save Selection As needs a selection.
    if {[qb_command_exists selection_get_num_unselected_objects]} {
        set others [expr {[quib selection_get_num_unselected_objects] > 0}]
        qb_menu_set_state object hideunselected $others
        qb_menu_set_state object lockunselected $others
    }
    qb_menu_set_state file saveselection $any
    qb_menu_set_state object showall [expr {[info exists ::objects_are_hidden] && $::objects_are_hidden}]
    qb_menu_set_state object unlockall [expr {[info exists ::objects_are_locked] && $::objects_are_locked}]
}
qb_on_sync arrange_menu_sync
