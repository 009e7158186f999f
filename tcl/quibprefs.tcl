# The Preferences dialog, and what runs before the settings are saved.

# Scripts that keep state of their own outside the preference variables add
# a command here; each runs before the settings file is written.
set qb_save_settings_hooks {}

proc prepare_to_save_settings {} {
    foreach command $::qb_save_settings_hooks {
        if {[catch {uplevel #0 $command} err]} {
            puts "prepare_to_save_settings: $command: $err"
        }
    }
}

# ---------------------------------------------------------------- layout

# The grouped pages: {page title {name kind label} ...}. Kinds: bool (a
# check box), num (a number), text, colour (0xRRGGBB, with a colour picker).
set qbprefs_pages {
    {"Views and grid" {
        {grid num "Grid spacing"}
        {gridsnap bool "Snap to grid"}
        {drawgrid num "Drawn grid spacing"}
        {show_drawgrid bool "Show grid in 2D views"}
        {grid3d_show bool "Show grid in 3D view"}
        {grid3d_square num "3D grid square size"}
        {grid3d_size num "3D grid size"}
        {show_axis bool "Show axis in 3D view"}
        {show_orth_axis bool "Show axis in 2D views"}
        {axis_size num "Axis size"}
        {show_vertices bool "Show vertices in 2D views"}
        {show_vertices_3d bool "Show vertices in 3D view"}
        {vert_size num "Vertex size (pixels)"}
        {vert_size_selected num "Selected vertex size (pixels)"}
        {handle_size num "Handle size (pixels)"}
        {handles_hollow bool "Hollow handles"}
        {show_objectcentres bool "Show object centres"}
        {object_centre_size num "Object centre size"}
        {show_surfaces bool "Show surfaces in 2D views"}
        {show_surfaces_3d bool "Show surfaces in 3D view"}
        {view3dmode bool "Wireframe 3D view"}
        {filled_orth bool "Filled surfaces in 2D views"}
        {view3dtextures bool "Textures in 3D view"}
        {orth_textures bool "Textures in 2D views"}
        {headlight bool "Headlight in 3D view"}
        {orth_headlight bool "Headlight in 2D views"}
        {fov num "Field of view (degrees)"}
        {show_hidden_3d bool "Show hidden objects in 3D view"}
        {show_locked_3d bool "Show locked objects in 3D view"}
        {show_locked_objects_as_wireframe bool "Locked objects as wireframe"}
        {show_3d_normals bool "Show normals in 3D view"}
        {show_normals_orth bool "Show normals in 2D views"}
        {size_show_normals num "Normal length"}
        {smooth_lines bool "Smooth lines"}
        {show_view_controls bool "Show view controls"}
        {zoom_factor_2d num "Zoom factor, 2D views"}
        {zoom_factor_3d num "Zoom factor, 3D view"}
        {mousewheel_factor num "Mouse wheel factor"}
        {middle_button_drags_view bool "Middle button drags the view"}
        {right_button_zooms_view bool "Right button zooms the view"}
        {allow_3d_spin bool "Allow 3D spin"}
        {pick_pixel_range num "Pick range (pixels)"}
        {select_transparent bool "Select hidden items too (clicks and bands)"}
        {swap_middle_right_mbs bool "Swap middle and right mouse buttons"}
        {zoom_accelerated bool "Accelerated zoom with the mouse"}
        {nav_select bool "3D view: dragging empty space walks"}
        {walk_move_speed num "Walk speed with the mouse"}
        {walk_turn_speed num "Walk turn speed with the mouse"}
        {pov_active_pointer bool "Pointer shows the handles under it"}
        {drag_cones bool "Axis cones on the selection box, 3D view"}
        {drag_cones_orth bool "Axis cones on the selection box, 2D views"}
        {boundbox_space num "Selection box margin (pixels)"}
        {bb_line_width num "Selection box line width"}
        {info_decimal_precision num "Read-out decimals (0-7, next start)"}
    }}
    {"Colours" {
        {col_background colour "2D view background"}
        {col_3dbackground colour "3D view background"}
        {col_foreground colour "Foreground"}
        {col_line colour "Lines"}
        {col_selline colour "Selected lines"}
        {col_vert colour "Vertices"}
        {col_selvert colour "Selected vertices"}
        {col_box colour "Selection box"}
        {col_grid colour "2D grid"}
        {col_3dgrid colour "3D grid"}
        {col_axis colour "Axis"}
        {col_xaxis colour "X axis"}
        {col_yaxis colour "Y axis"}
        {col_zaxis colour "Z axis"}
        {col_edge colour "Edges"}
        {col_locked colour "Locked objects"}
        {uveditor_bgcol colour "UV editor background"}
        {uveditor_edgecol colour "UV editor edges"}
        {uveditor_selectedcol colour "UV editor selection"}
    }}
    {"Editing" {
        {undo_levels2 num "Undo levels"}
        {extrude_cap_end bool "Extrude: cap the end"}
        {extrude_delete_original bool "Extrude: delete the original"}
        {extrude_flip_cap bool "Extrude: flip the cap"}
        {extrude_normal_distance num "Extrude distance along normals"}
        {bevel_indent num "Bevel indent"}
        {bevel_out num "Bevel out"}
        {indent_distance num "Indent distance"}
        {move_normal_distance num "Move along normal distance"}
        {revolve_degs num "Revolve degrees"}
        {revolve_segments num "Revolve segments"}
        {spike_factor num "Spike factor"}
        {snap_near bool "Snap to near vertices"}
        {snap_near_pixels num "Snap range (pixels)"}
        {snap_together_distance num "Snap together distance"}
        {default_crease_angle num "Default crease angle (degrees)"}
        {subdiv_max_level num "Highest subdivision level"}
        {subdivision_max_polys num "Most subdivided surfaces"}
        {subdiv_hard_boundaries bool "Subdivision keeps outline corners"}
        {cylinder_segments num "Cylinder segments"}
        {cylinder_has_ends bool "Cylinders have ends"}
        {disk_segments num "Disk segments"}
        {ellipse_segments num "Ellipse segments"}
        {meshx num "Mesh divisions X"}
        {meshy num "Mesh divisions Y"}
        {blockx num "Block divisions X"}
        {blocky num "Block divisions Y"}
        {blockz num "Block divisions Z"}
        {independent_scaling bool "Independent scaling"}
        {rotate_about_object_centre bool "Rotate about object centre"}
        {shift_duplicated bool "Shift duplicated objects"}
        {realtime_manipulation bool "Real-time manipulation"}
        {mouse_rotate_degs num "Mouse rotation step (degrees)"}
        {key_rotate_degs_3d num "Key rotation step (degrees)"}
        {cleanup_bad_surfaces_after_vertex_delete bool "Remove broken surfaces after deleting vertices"}
    }}
    {"Files" {
        {default_dir text "Default folder"}
        {load_file_path text "Open folder"}
        {save_file_path text "Save folder"}
        {import_file_path text "Import folder"}
        {export_file_path text "Export folder"}
        {texture_file_path text "Texture folder"}
        {object_library_path text "Object library folder"}
        {ttfont_path text "TrueType font folder"}
        {fontpath text "Wire font model"}
        {web_browser text "Web browser"}
        {render_command_new text "Render command"}
        {render_filename text "Render file"}
        {backup_qb_file_overwrites bool "Back up overwritten model files"}
        {fit_view_after_load bool "Fit views after loading"}
        {reader_time_limit num "Stop reading a file after (seconds)"}
        {reader_memory_limit num "Memory a file reader may use (MB)"}
        {save_settings_on_exit bool "Save settings on exit"}
        {use_system_dialogs bool "Use system dialogs"}
        {use_system_file_dialogs bool "Use system file dialogs"}
        {show_startup_tips bool "Show tips at start-up"}
        {output_vrml_normals bool "VRML export: write normals"}
        {output_vrml_textures bool "VRML export: write textures"}
        {vrml1_flexsim_mode bool "VRML 1 export: material 0 objects first (Flexsim)"}
        {vrml2_use_object_name_as_desc bool "VRML 2 export: object name as link description"}
    }}
    {"Export" {
        {md2_swap_yz bool "MD2: exchange y and z"}
        {pov_file_header text "POV-Ray: file header"}
        {pov_up_aspect num "POV-Ray: up aspect"}
        {pov_right_aspect num "POV-Ray: right aspect"}
        {pov_use_object_data bool "POV-Ray: add object data texts"}
        {output_rib_header bool "RenderMan: write the header and world block"}
        {rib_textures bool "RenderMan: textures"}
        {rib_use_object_data bool "RenderMan: add object data texts"}
    }}
}

# Names shown as colours wherever they appear.
set qbprefs_colours {}
foreach page $qbprefs_pages {
    foreach row [lindex $page 1] {
        if {[lindex $row 1] eq "colour"} { lappend qbprefs_colours [lindex $row 0] }
    }
}

# ---------------------------------------------------------------- values

# The dialog edits copies in qbpref_edit(name); colours as #rrggbb.
proc qbprefs_names {} {
    set names {}
    foreach v [lsort [info vars ::prefs_*]] {
        lappend names [string range $v 8 end]
    }
    return $names
}

proc qbprefs_shown_value {name} {
    set value [set ::prefs_$name]
    if {$name in $::qbprefs_colours && [string is integer -strict $value]} {
        return [format "#%06x" [expr {$value & 0xFFFFFF}]]
    }
    return $value
}

proc qbprefs_fill {} {
    foreach name [qbprefs_names] {
        set ::qbpref_edit($name) [qbprefs_shown_value $name]
    }
}

# Applies every changed value; returns 1, or 0 after telling the user which
# values were refused (those keep their old values).
proc qbprefs_apply {} {
    set refused {}
    foreach name [array names ::qbpref_edit] {
        if {![info exists ::prefs_$name]} continue
        set value $::qbpref_edit($name)
        if {$value eq [qbprefs_shown_value $name]} continue
        if {$name in $::qbprefs_colours} {
            if {![regexp {^#?([0-9a-fA-F]{6})$} $value -> hex]} {
                lappend refused "$name: '$value' is not a colour (#rrggbb)"
                continue
            }
            set value [expr {"0x$hex"}]
        }
        if {[catch {set ::prefs_$name $value}]} {
            lappend refused "$name: '$value' is not a valid value"
            set ::qbpref_edit($name) [qbprefs_shown_value $name]
        }
    }
    sync_ui
    if {[quib help redraw_all] ne ""} { quib redraw_all }
    if {[llength $refused]} {
        qb_message_box "Quib Message" "These values were not accepted:\n[join $refused \n]"
        return 0
    }
    return 1
}

# Fills the dialog with the defaults; the live values change only when the
# dialog is applied.
proc qbprefs_defaults {} {
    set saved {}
    foreach v [info vars ::prefs_*] {
        lappend saved $v [set $v]
    }
    quib prefs_set_defaults
    qbprefs_fill
    foreach {v value} $saved {
        catch {set $v $value}
    }
}

proc qbprefs_ok {} {
    if {[qbprefs_apply]} { qbprefs_close }
}

proc qbprefs_save {} {
    if {[qbprefs_apply]} { quib save_settings }
}

proc qbprefs_close {} {
    trace remove variable ::qbpref_edit write qbprefs_edited
    destroy .prefs
}

# ---------------------------------------------------------------- widgets

# A page that scrolls: returns the frame to fill.
proc qbprefs_scrolled {path} {
    ttk::frame $path
    canvas $path.c -highlightthickness 0 -yscrollcommand [list $path.s set]
    ttk::scrollbar $path.s -orient vertical -command [list $path.c yview]
    ttk::frame $path.c.f
    $path.c create window 0 0 -anchor nw -window $path.c.f
    bind $path.c.f <Configure> [list qbprefs_scroll_region $path.c]
    grid $path.c $path.s -sticky nsew
    grid rowconfigure $path 0 -weight 1
    grid columnconfigure $path 0 -weight 1
    return $path.c.f
}

proc qbprefs_scroll_region {canvas} {
    $canvas configure -scrollregion [$canvas bbox all]
}

proc qbprefs_swatch {swatch name} {
    if {[regexp {^#?([0-9a-fA-F]{6})$} $::qbpref_edit($name) -> hex]} {
        $swatch configure -background "#$hex"
    }
}

proc qbprefs_pick_colour {name} {
    set initial $::qbpref_edit($name)
    if {![regexp {^#[0-9a-fA-F]{6}$} $initial]} { set initial "#000000" }
    set colour [tk_chooseColor -parent .prefs -initialcolor $initial -title "Choose a colour"]
    if {$colour ne ""} { set ::qbpref_edit($name) $colour }
}

proc qbprefs_row {f r name kind label} {
    if {![info exists ::prefs_$name]} return
    switch -- $kind {
        bool {
            ttk::checkbutton $f.v$r -text $label -variable ::qbpref_edit($name)
            grid $f.v$r - -sticky w -padx 6 -pady 1
        }
        colour {
            ttk::label $f.l$r -text $label
            ttk::frame $f.v$r
            label $f.v$r.swatch -width 3 -relief sunken -borderwidth 1
            ttk::entry $f.v$r.e -width 9 -textvariable ::qbpref_edit($name)
            ttk::button $f.v$r.pick -text "Choose..." -command [list qbprefs_pick_colour $name]
            pack $f.v$r.swatch -side left -fill y -padx {0 4}
            pack $f.v$r.e $f.v$r.pick -side left
            set ::qbprefs_swatches($name) $f.v$r.swatch
            qbprefs_swatch $f.v$r.swatch $name
            grid $f.l$r $f.v$r -sticky w -padx 6 -pady 1
        }
        default {
            ttk::label $f.l$r -text $label
            ttk::entry $f.v$r -width [expr {$kind eq "text" ? 40 : 12}] \
                -textvariable ::qbpref_edit($name)
            grid $f.l$r $f.v$r -sticky w -padx 6 -pady 1
        }
    }
}

# The list of every preference, filtered by the search text; the selected
# one is edited in the entry below the list.
proc qbprefs_all_page {path} {
    ttk::frame $path
    ttk::frame $path.search
    ttk::label $path.search.l -text "Search:"
    ttk::entry $path.search.e -textvariable ::qbprefs_filter
    pack $path.search.l -side left
    pack $path.search.e -side left -fill x -expand 1
    ttk::treeview $path.tree -columns {value} -selectmode browse \
        -yscrollcommand [list $path.s set]
    $path.tree heading #0 -text "Preference"
    $path.tree heading value -text "Value"
    $path.tree column #0 -width 260
    $path.tree column value -width 300
    ttk::scrollbar $path.s -orient vertical -command [list $path.tree yview]
    ttk::frame $path.edit
    ttk::label $path.edit.name -text "" -width 36
    ttk::entry $path.edit.e -state disabled
    pack $path.edit.name -side left
    pack $path.edit.e -side left -fill x -expand 1
    grid $path.search - -sticky ew -padx 4 -pady 4
    grid $path.tree $path.s -sticky nsew
    grid $path.edit - -sticky ew -padx 4 -pady 4
    grid rowconfigure $path 1 -weight 1
    grid columnconfigure $path 0 -weight 1
    bind $path.tree <<TreeviewSelect>> [list qbprefs_all_select $path]
    set ::qbprefs_filter ""
    trace add variable ::qbprefs_filter write [list qbprefs_all_filter $path]
    bind $path <Destroy> [list trace remove variable ::qbprefs_filter write \
        [list qbprefs_all_filter $path]]
    qbprefs_all_filter $path
}

proc qbprefs_all_filter {path args} {
    set tree $path.tree
    $tree delete [$tree children {}]
    set pattern "*[string tolower $::qbprefs_filter]*"
    foreach name [qbprefs_names] {
        if {[string match $pattern [string tolower $name]]} {
            $tree insert {} end -id $name -text $name -values [list $::qbpref_edit($name)]
        }
    }
}

proc qbprefs_all_select {path} {
    set name [lindex [$path.tree selection] 0]
    if {$name eq ""} return
    $path.edit.name configure -text $name
    $path.edit.e configure -state normal -textvariable ::qbpref_edit($name)
}

proc qbprefs_edited {array name op} {
    set tree .prefs.book.all.tree
    if {[winfo exists $tree] && [$tree exists $name]} {
        $tree item $name -values [list $::qbpref_edit($name)]
    }
    if {[info exists ::qbprefs_swatches($name)] && [winfo exists $::qbprefs_swatches($name)]} {
        qbprefs_swatch $::qbprefs_swatches($name) $name
    }
}

proc show_preferences_dialog {} {
    set w .prefs
    if {[winfo exists $w]} {
        raise $w
        focus $w
        return
    }
    array unset ::qbpref_edit
    array unset ::qbprefs_swatches
    qbprefs_fill
    trace add variable ::qbpref_edit write qbprefs_edited

    toplevel $w
    wm title $w "Preferences"
    wm geometry $w 680x560
    ttk::notebook $w.book
    set n 0
    foreach page $::qbprefs_pages {
        lassign $page title rows
        set f [qbprefs_scrolled $w.book.p$n]
        set r 0
        foreach row $rows {
            qbprefs_row $f [incr r] {*}$row
        }
        $w.book add $w.book.p$n -text $title
        incr n
    }
    qbprefs_all_page $w.book.all
    $w.book add $w.book.all -text "All"

    ttk::frame $w.buttons
    ttk::button $w.buttons.ok -text "OK" -command qbprefs_ok -default active
    ttk::button $w.buttons.apply -text "Apply" -command qbprefs_apply
    ttk::button $w.buttons.cancel -text "Cancel" -command qbprefs_close
    ttk::button $w.buttons.defaults -text "Defaults" -command qbprefs_defaults
    ttk::button $w.buttons.save -text "Save Settings" -command qbprefs_save
    pack $w.buttons.defaults $w.buttons.save -side left -padx 4
    pack $w.buttons.cancel $w.buttons.apply $w.buttons.ok -side right -padx 4

    grid $w.book -sticky nsew -padx 6 -pady 6
    grid $w.buttons -sticky ew -padx 6 -pady {0 6}
    grid rowconfigure $w 0 -weight 1
    grid columnconfigure $w 0 -weight 1

    bind $w <Return> qbprefs_ok
    bind $w <KP_Enter> qbprefs_ok
    bind $w <Escape> qbprefs_close
    wm protocol $w WM_DELETE_WINDOW qbprefs_close
    focus $w.book
}

# After the main window's own Edit entries.
after idle {
    qb_menu_separator edit
    qb_menu_entry edit prefs "Preferences..." show_preferences_dialog
}
