# The view area: four labelled views in the common 2x2 layout (Top, Front,
# Left, 3D), or one of them filling the area. Each pane is .views.<name>
# with a title strip and a body frame, [qb_view_body <name>], that holds the
# pane's OpenGL view widget, [qb_view_widget <name>], bound to the program
# with `quib view_openglify <widget> <view id> <projection>`.

# name, label, view id, projection (0 front, 1 left, 2 top, 6 perspective)
set qb_view_table {
    top   Top   0 2
    front Front 1 0
    left  Left  2 1
    3d    3D    3 6
}

# "quad" or the name of the pane shown alone.
set qb_view_choice quad

# Titles of the projections (codes 0..6).
set qb_projection_titles {Front Left Top Back Right Bottom 3D}

proc qb_view_body {name} {
    return .views.$name.body
}

proc qb_view_widget {name} {
    return .views.$name.body.gl
}

proc qb_view_colour {pref fallback} {
    if {[info exists ::prefs_$pref] && [string is integer -strict [set ::prefs_$pref]]} {
        return [format #%06x [expr {[set ::prefs_$pref] & 0xFFFFFF}]]
    }
    return $fallback
}

# The pane of a view id, or "".
proc qb_view_pane {id} {
    foreach {name label vid projection} $::qb_view_table {
        if {$vid == $id} { return $name }
    }
    return ""
}

# The OpenGL widget of a pane: double-buffered RGBA with depth, and the
# accumulation buffer the anti-aliased 3D view draws through (left out
# where the display has no such visual).
proc qb_view_make_widget {w} {
    set opts {-rgba true -double true -depth true -width 200 -height 150}
    if {[catch {togl $w {*}$opts -accum true}]} {
        catch {destroy $w}
        if {[catch {togl $w {*}$opts} problem]} {
            puts "can't make the OpenGL view $w: $problem"
            return 0
        }
    }
    return 1
}

proc qb_build_view_area {} {
    ttk::style configure ViewHead.TFrame -background #3c3f44
    ttk::style configure ViewHead.TLabel -background #3c3f44 -foreground #d8dadd \
        -font TkSmallCaptionFont -padding {6 1}
    ttk::style configure ViewHead.Toolbutton -background #3c3f44 -foreground #d8dadd \
        -padding {4 0} -font TkSmallCaptionFont
    ttk::style map ViewHead.Toolbutton -background {active #55595f pressed #2a2c30}

    frame .views -background #1e1f22
    foreach {name label id projection} $::qb_view_table {
        set pane [frame .views.$name -background #1e1f22 -highlightthickness 1 \
            -highlightbackground #1e1f22 -highlightcolor #4a90d9]
        ttk::frame $pane.head -style ViewHead.TFrame
        ttk::label $pane.head.label -text $label -style ViewHead.TLabel
        ttk::button $pane.head.max -text "\u25a1" -style ViewHead.Toolbutton -width 2 \
            -command [list qb_view_toggle_single $name] -takefocus 0
        pack $pane.head.label -side left
        pack $pane.head.max -side right
        set bg [qb_view_colour [expr {$projection == 6 ? "col_3dbackground" : "col_background"}] #282828]
        frame $pane.body -background $bg -width 200 -height 150
        grid $pane.head -sticky ew
        grid $pane.body -sticky nsew
        grid rowconfigure $pane 1 -weight 1
        grid columnconfigure $pane 0 -weight 1
        foreach w [list $pane.head $pane.head.label] {
            bind $w <Double-Button-1> [list qb_view_toggle_single $name]
        }
        set ::qb_view_projection($name) $projection
    }
    grid columnconfigure .views {0 1} -weight 1 -uniform views
    grid rowconfigure .views {0 1} -weight 1 -uniform views
    qb_view_layout
    qb_make_views
    qb_view_menu
}

# Makes the OpenGL widget of every pane and binds it to a view.
proc qb_make_views {} {
    if {![qb_command_exists view_openglify]} return
    foreach {name label id projection} $::qb_view_table {
        set w [qb_view_widget $name]
        if {![qb_view_make_widget $w]} continue
        pack $w -fill both -expand 1
        quib view_openglify $w $id $projection
        bind $w <Enter> [list qb_view_entered $w %m]
        # A key the view acts on goes no further: the main window's menu
        # keys (Del for Edit > Delete) must not act on it a second time.
        bind $w <KeyPress> "if {\[qb_view_key $id %A %K %s\]} break"
        # The wheel zooms the view under the pointer (X11 reports it as
        # buttons 4 and 5, other systems as MouseWheel).
        bind $w <Button-4> [list qb_view_wheel $id 1]
        bind $w <Button-5> [list qb_view_wheel $id -1]
        bind $w <MouseWheel> [list qb_view_wheel $id %D]
    }
}

# One notch of the wheel zooms by mousewheel_factor steps, in (direction
# above 0) or out.
proc qb_view_wheel {id direction} {
    set factor 4.0
    if {[info exists ::prefs_mousewheel_factor] &&
        [string is double -strict $::prefs_mousewheel_factor]} {
        set factor $::prefs_mousewheel_factor
    }
    set sign [expr {$direction > 0 ? 1 : ($direction < 0 ? -1 : 0)}]
    set steps [expr {round($sign * $factor)}]
    if {$steps != 0} { quib zoomview $id $steps }
}

# The pointer entered a view: it becomes the current view (the program
# follows the pointer itself) and, while the main window has the keyboard
# and no dialog holds a grab, takes the keys.
proc qb_view_entered {w mode} {
    if {$mode ne "NotifyNormal" || [grab current] ne ""} return
    set f [focus]
    if {$f ne "" && [winfo toplevel $f] eq [winfo toplevel $w]} { focus $w }
}

# The keys a view gives a meaning of its own (the single-key commands, as
# upper case letters, and the key names of navigation, nudging, scaling and
# deleting). Any of them is the view's alone; other keys (F1, Control with a
# letter) go on to the menu keys of the main window.
set qb_view_letters {. 1 2 ? B C D E F G H I K L M N O R S T V W}
set qb_view_key_names {Up Down Left Right plus minus underscore equal Delete BackSpace
    bracketright bracketleft braceright braceleft comma period}

# Keys over a view go to the program's key handling once it is there:
# a printable character as itself, any other key by its name. Returns 1
# when the key was the view's (it goes no further), 0 otherwise. While a
# modal dialog is open the key is dropped: the dialog has the keyboard.
proc qb_view_key {id char keysym state} {
    if {[qb_modal_holds_keys]} { return 1 }
    # While a long operation shows its progress the views take no key: it
    # would run a command inside the operation (Escape would also clear the
    # selection the operation works on). Escape goes on to the binding that
    # stops the operation.
    if {[info exists ::progress_value] && $::progress_value > 0} {
        return [expr {$keysym ne "Escape"}]
    }
    # The Escape that stopped the work (the program saw the key down before
    # this press came through) is spent.
    if {$keysym eq "Escape" && [info exists ::qb_escape_pending] && $::qb_escape_pending} {
        set ::qb_escape_pending 0
        return 1
    }
    if {![qb_command_exists keypress]} { return 0 }
    set key [expr {[string length $char] == 1 && [string is print $char] ? $char : $keysym}]
    # Escape is one of the single-key commands: it goes as its character.
    # It also goes on to the binding that stops a long operation.
    if {$keysym eq "Escape"} {
        quib keypress $id "\x1b" $state
        return 0
    }
    if {[quib keypress $id $key $state] ne "1"} { return 0 }
    if {[string length $key] == 1} {
        return [expr {[string toupper $key] in $::qb_view_letters}]
    }
    return [expr {$key in $::qb_view_key_names}]
}

# Lays the panes out for qb_view_choice.
proc qb_view_layout {} {
    if {![qb_widget_exists .views]} return
    foreach {name label id projection} $::qb_view_table {
        grid forget .views.$name
    }
    if {$::qb_view_choice eq "quad"} {
        set cell 0
        foreach {name label id projection} $::qb_view_table {
            grid .views.$name -row [expr {$cell / 2}] -column [expr {$cell % 2}] \
                -sticky nsew -padx 1 -pady 1
            .views.$name.head.max configure -text "\u25a1"
            incr cell
        }
        grid rowconfigure .views {0 1} -weight 1 -uniform views
        grid columnconfigure .views {0 1} -weight 1 -uniform views
    } else {
        set name $::qb_view_choice
        grid .views.$name -row 0 -column 0 -rowspan 2 -columnspan 2 -sticky nsew -padx 1 -pady 1
        .views.$name.head.max configure -text "\u25a3"
    }
}

proc qb_view_set_layout {choice} {
    set ::qb_view_choice $choice
    qb_view_layout
}

# A pane's maximise button and a double-click on its title: alone, or back.
proc qb_view_toggle_single {name} {
    qb_view_set_layout [expr {$::qb_view_choice eq $name ? "quad" : $name}]
}

# ---------------------------------------------------------------- menu

# The pane's view shows another projection (qb_view_projection(<pane>)).
proc qb_view_set_projection {name} {
    set projection $::qb_view_projection($name)
    foreach {pane label id old} $::qb_view_table {
        if {$pane ne $name} continue
        quib view_set_projection $id $projection
        quib view_redraw $id
        .views.$name.head.label configure -text [lindex $::qb_projection_titles $projection]
    }
}

# The id of the pane that starts as the 3D view.
proc qb_view_3d_id {} {
    foreach {name label id projection} $::qb_view_table {
        if {$projection == 6} { return $id }
    }
    return -1
}

proc qb_view_fov_dialog {} {
    set id [qb_view_3d_id]
    set fov [quib view_camera_get_fov $id]
    if {$fov eq ""} return
    if {[qb_value_dialog "Field of View" [list [list "Field of view (degrees)" $fov integer]] values]} {
        set fov [lindex $values 0]
        if {$fov < 1} { set fov 1 }
        if {$fov > 179} { set fov 179 }
        quib view_camera_set_fov $id $fov
    }
}

proc qb_view_menu {} {
    qb_menu_separator view
    qb_menu_entry view fit_all "Fit All" {quib fit_all}
    qb_menu_entry view fit_selected "Fit Selected" {quib fit_selected_all}
    qb_menu_entry view reset "Reset Views" {quib reset_views}
    qb_menu_separator view
    foreach {name label id projection} $::qb_view_table {
        qb_menu_cascade view proj_$name "$label Pane Shows"
        set p 0
        foreach title $::qb_projection_titles {
            qb_menu_radio view.proj_$name p$p $title qb_view_projection($name) $p \
                [list qb_view_set_projection $name]
            incr p
        }
    }
    qb_menu_separator view
    set id [qb_view_3d_id]
    set ::qb_view_walk($id) 0
    qb_menu_radio view spin "3D Camera: Spin" qb_view_walk($id) 0 \
        [list ui_view_camera_set_walk $id 0]
    qb_menu_radio view walk "3D Camera: Walk" qb_view_walk($id) 1 \
        [list ui_view_camera_set_walk $id 1]
    qb_menu_entry view fov "Field of View..." qb_view_fov_dialog
    qb_menu_separator view
    qb_menu_entry view animation_time "Animation Time..." qb_animation_time_dialog
    qb_menu_entry view animation_advance "Advance Animation" qb_animation_advance
    qb_view_display_menu
}

# The animation clock: objects with keys take their transforms at the time
# set here; advancing past the last time starts again at 1.
proc qb_animation_show_time {} {
    display_message [format "animation time %g of %g" [quib animator_get_current_time] \
        [quib animator_get_max_time]]
}

proc qb_animation_time_dialog {} {
    set now [quib animator_get_current_time]
    set fields [list [list "Time (1 to [format %g [quib animator_get_max_time]])" [format %g $now] double]]
    if {![qb_value_dialog "Animation Time" $fields values]} return
    quib animator_set_current_time [lindex $values 0]
    quib redraw_all
    qb_animation_show_time
}

set qb_animation_step 1
proc qb_animation_advance {} {
    quib animator_advance_animation $::qb_animation_step
    quib redraw_all
    qb_animation_show_time
}

# Display options: each check entry is bound to its preference variable and
# redraws the views when toggled.
set qb_view_display_options {
    view3dmode          "Wireframe 3D View"
    filled_orth         "Filled 2D Views"
    view3dtextures      "Textures in 3D View"
    orth_textures       "Textures in 2D Views"
    grid3d_show         "Grid in 3D View"
    show_drawgrid       "Grid in 2D Views"
    show_axis           "Axes in 3D View"
    show_orth_axis      "Axis Guide in 2D Views"
    headlight           "Headlight in 3D View"
    orth_headlight      "Headlight in 2D Views"
    show_vertices_3d    "Vertices in 3D View"
    show_vertices       "Vertices in 2D Views"
    preview_subdivisions_3d      "Subdivision Preview in 3D View"
    preview_subdivisions_orth    "Subdivision Preview in 2D Views"
    show_proxy_subdivisions_3d   "Subdivision Cage in 3D View"
    show_proxy_subdivisions_orth "Subdivision Cage in 2D Views"
}

# In a submenu of their own, so the View menu keeps to the screen's height.
proc qb_view_display_menu {} {
    qb_menu_separator view
    qb_menu_cascade view display "Display"
    foreach {pref label} $::qb_view_display_options {
        qb_menu_check view.display display_$pref $label prefs_$pref {quib redraw_all}
    }
}
