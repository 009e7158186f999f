# The view area: four labelled panes in the common 2x2 layout (Top, Front,
# Left, 3D), or one of them filling the area. Each pane is .views.<name>
# with a title strip and a body frame, [qb_view_body <name>], that holds the
# pane's view widget once views are bound (`quib view_openglify <widget>
# <view id> <projection>`, with the id and projection of qb_view_table).

# name, label, view id, projection (0 front, 1 left, 2 top, 6 perspective)
set qb_view_table {
    top   Top   0 2
    front Front 1 0
    left  Left  2 1
    3d    3D    3 6
}

# "quad" or the name of the pane shown alone.
set qb_view_choice quad

proc qb_view_body {name} {
    return .views.$name.body
}

proc qb_view_colour {pref fallback} {
    if {[info exists ::prefs_$pref] && [string is integer -strict [set ::prefs_$pref]]} {
        return [format #%06x [expr {[set ::prefs_$pref] & 0xFFFFFF}]]
    }
    return $fallback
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
    }
    grid columnconfigure .views {0 1} -weight 1 -uniform views
    grid rowconfigure .views {0 1} -weight 1 -uniform views
    qb_view_layout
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
