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

# ---------------------------------------------------------------- editor
# The texture-coordinate editor: a window of its own over the selected
# surfaces' coordinates and the object's texture. The program keeps the
# labels' variables and calls uv_do_sensitivity after every change.

set uvedit_infolabel ""
set uvedit_infolabel2 " "
set uvedit_coor_label ""
set uvedit_scale_label "100%   "
set uv_select_mode 0

# Buttons that need something selected in the editor.
set uv_needs_selection {r2.flip_h r2.flip_v r2.rot_l r2.rot_r r2.fit r2.side r3.snap r3.unwrap r3.remap r1.primary}

proc uv_editor_open {} {
    if {[winfo exists .uvedit]} {
        raise .uvedit
        return
    }
    toplevel .uvedit
    wm title .uvedit "Texture Coordinate Editor"
    wm geometry .uvedit 640x760
    wm protocol .uvedit WM_DELETE_WINDOW uv_editor_close
    bind .uvedit <Key-Escape> uv_editor_close

    # Two rows of tools: selecting and viewing, then changing.
    set t [ttk::frame .uvedit.tools]
    set r1 [ttk::frame $t.r1]
    set r2 [ttk::frame $t.r2]
    set r3 [ttk::frame $t.r3]
    ttk::label $r1.select -text "Select:"
    ttk::radiobutton $r1.surfaces -text "Surfaces" -variable uv_select_mode -value 0 \
        -command {quib uv_selectmode 0}
    ttk::radiobutton $r1.corners -text "UVs" -variable uv_select_mode -value 1 \
        -command {quib uv_selectmode 1}
    ttk::button $r1.all -text "All" -command {quib uv_select_all} -width 4
    ttk::button $r1.none -text "None" -command {quib uv_clear_selection} -width 5
    ttk::button $r1.primary -text "Select in Model" -command {quib uv_select_surfaces_in_primary}
    ttk::button $r1.reset -text "Reset View" -command {quib uv_view_reset}
    ttk::button $r1.copy -text "Copy Map" -command {quib uv_copy_map_to_clipboard}
    ttk::button $r1.close -text "Close" -command uv_editor_close
    pack $r1.select $r1.surfaces $r1.corners $r1.all $r1.none $r1.primary -side left -padx 1
    pack $r1.close $r1.copy $r1.reset -side right -padx 1

    ttk::button $r2.flip_h -text "Flip H" -command {quib uv_flip 1} -width 6
    ttk::button $r2.flip_v -text "Flip V" -command {quib uv_flip 0} -width 6
    ttk::button $r2.rot_l -text "Rot -90" -command {quib uv_rotate -90} -width 7
    ttk::button $r2.rot_r -text "Rot +90" -command {quib uv_rotate 90} -width 7
    ttk::button $r2.fit -text "Fit" -command {quib uv_snap_to_edges 3} -width 4
    ttk::menubutton $r2.side -text "Snap to Side" -menu $r2.side.menu
    menu $r2.side.menu -tearoff 0
    foreach side {left right top bottom} {
        $r2.side.menu add command -label [string totitle $side] -command [list quib uv_snap_to_side $side]
    }
    ttk::button $r3.snap -text "Weld UVs" -command {quib uv_snap_together} -width 9
    ttk::button $r3.unwrap -text "Unwrap (LSCM)" -command {quib uv_do_lscm}
    ttk::menubutton $r3.remap -text "Remap" -menu $r3.remap.menu
    menu $r3.remap.menu -tearoff 0
    foreach {label code} {"Planar from Front" 0 "Planar from Left" 1 "Planar from Top" 2
        "Planar from Back" 3 "Planar from Right" 4 "Planar from Bottom" 5} {
        $r3.remap.menu add command -label $label -command [list quib uv_remap $code]
    }
    pack $r2.flip_h $r2.flip_v $r2.rot_l $r2.rot_r $r2.fit $r2.side -side left -padx 1
    pack $r3.snap $r3.unwrap $r3.remap -side left -padx 1
    pack $r1 $r2 $r3 -side top -fill x -pady 1

    ttk::label .uvedit.info -textvariable uvedit_infolabel -anchor w
    ttk::label .uvedit.info2 -textvariable uvedit_infolabel2 -anchor w
    set s [ttk::frame .uvedit.status]
    ttk::label $s.coor -textvariable uvedit_coor_label -width 20 -anchor w
    ttk::label $s.scale -textvariable uvedit_scale_label -anchor e
    ttk::label $s.help -anchor w -foreground #555 \
        -text "Shift: add/remove  Middle: pan  Right: zoom"
    pack $s.coor -side left
    pack $s.help -side left -padx 8
    pack $s.scale -side right

    set opts {-rgba true -double true -width 600 -height 600}
    if {[catch {togl .uvedit.togl {*}$opts} problem]} {
        destroy .uvedit
        tk_messageBox -icon error -title "Texture Coordinate Editor" \
            -message "Could not open the editor's OpenGL window: $problem"
        return
    }
    pack $t -side top -fill x -pady 2
    pack .uvedit.info .uvedit.info2 -side top -fill x -padx 4
    pack $s -side bottom -fill x -padx 4
    pack .uvedit.togl -side top -fill both -expand 1
    set ::uv_select_mode 0
    # Greyed out while the editor's selection makes them meaningless:
    # welding takes single UVs, unwrapping and remapping whole surfaces.
    if {![info exists ::uv_sensitivity_registered]} {
        set ::uv_sensitivity_registered 1
        foreach b $::uv_needs_selection {
            set condition {[uv_selected_count] > 0}
            if {$b in {r3.unwrap r3.remap r1.primary}} { append condition { && !$::uv_select_mode} }
            if {$b eq "r3.snap"} { append condition { && $::uv_select_mode} }
            qb_uv_sensitive .uvedit.tools.$b $condition
        }
    }
    update idletasks
    quib inituv .uvedit.togl
    focus .uvedit.togl
}

proc uv_editor_close {} {
    quib closeuv
    destroy .uvedit
}

# How many items the editor has selected in its current mode.
proc uv_selected_count {} {
    if {![winfo exists .uvedit]} { return 0 }
    expr {$::uv_select_mode ? [quib uv_get_selected_vertices] : [quib uv_get_selected_surfaces]}
}

if {[qb_command_exists inituv]} {
    qb_menu_separator uv
    qb_menu_entry uv editor "Texture Coordinate Editor..." uv_editor_open
}
