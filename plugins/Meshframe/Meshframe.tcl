# The Meshframe plug-in's options dialog for the .x export. The plug-in sets
# xdx_opt_anz (the number of option characters) and xdx_animation, then calls
# xdx_export_dialog with the current option string; the dialog calls back
# "quib xdx_save". While the export runs, this window's Cancel sets
# xdx_cancel to 1, which the export polls.

set xdx_cancel 0
if {![info exists xdx_opt_anz]} { set xdx_opt_anz 50 }
if {![info exists xdx_animation]} { set xdx_animation 0 }
set xdx_exporting 0

# The options a user sets, by number, in the order the dialog shows them.
set xdx_option_groups {
    "Geometry" {
        9  "Triangulate polygons with more than 3 corners"
        22 "Write two-sided polygons twice (back face reversed)"
        23 "Merge equal corners into one vertex"
        11 "Keep the surfaces' corner order (negates normals)"
        3  "Keep z as it is (off: z is negated)"
        10 "No frames: meshes in absolute coordinates"
        20 "No frame for objects without children"
        28 "Write subdivided objects as their subdivided copy"
        21 "Write lines as comments"
    }
    "Normals" {
        7  "Write normals"
        12 "Prepare normals (flat surfaces use their surface normal)"
        8  "Negate normals"
        13 "Write vertex duplication indices"
    }
    "Materials and textures" {
        6  "Write materials"
        5  "Write texture file names and coordinates"
        4  "Texture file names without their folder"
        19 "Textured materials keep their colours"
        18 "No specular colour and power"
    }
    "Names and comments" {
        14 "Frame and mesh names from object names"
        15 "Frame and mesh names from tree numbers"
        29 "Put '_' before names that begin with a digit"
        1  "Model information in the header"
        2  "Object data texts as comments"
    }
    "Numbers" {
        17 "Fixed notation with six significant digits (off: %g)"
    }
}

# The option string as the dialog's variables hold it; characters the dialog
# does not show are kept as they came.
proc xdx_options_from_dialog {} {
    set chars [split $::xdx_given ""]
    while {[llength $chars] < $::xdx_opt_anz} { lappend chars 0 }
    foreach {group entries} $::xdx_option_groups {
        foreach {n label} $entries {
            lset chars $n [expr {$::xdx_opt($n) ? 1 : 0}]
        }
    }
    set places $::xdx_places
    if {![string is integer -strict $places] || $places < 0 || $places > 9} { set places 0 }
    lset chars 49 $places
    return [join [lrange $chars 0 [expr {$::xdx_opt_anz - 1}]] ""]
}

proc xdx_options_to_dialog {options} {
    set ::xdx_given $options
    foreach {group entries} $::xdx_option_groups {
        foreach {n label} $entries {
            set ::xdx_opt($n) [expr {[string index $options $n] eq "1"}]
        }
    }
    set digit [string index $options 49]
    set ::xdx_places [expr {[string is digit -strict $digit] ? $digit : 0}]
}

proc xdx_export_dialog {options version} {
    xdx_options_to_dialog $options
    set w .meshframe_save
    if {[winfo exists $w]} {
        wm deiconify $w
        raise $w
        xdx_dialog_modal $w
        return
    }
    toplevel $w
    wm withdraw $w
    wm title $w "Meshframe .x Export $version"
    if {[winfo ismapped .]} { wm transient $w . }
    set body [ttk::frame $w.body -padding 10]
    set column 0
    set row 0
    foreach {group entries} $::xdx_option_groups {
        set f [ttk::labelframe $body.g[incr ::xdx_group_count] -text $group -padding 6]
        foreach {n label} $entries {
            ttk::checkbutton $f.o$n -text $label -variable ::xdx_opt($n)
            pack $f.o$n -anchor w
        }
        if {$group eq "Numbers"} {
            ttk::frame $f.places
            ttk::label $f.places.l -text "Decimal places (0 = no limit)"
            ttk::spinbox $f.places.s -from 0 -to 9 -width 3 -textvariable ::xdx_places
            pack $f.places.l $f.places.s -side left -padx 2
            pack $f.places -anchor w -pady 2
        }
        grid $f -row $row -column $column -sticky nsew -padx 4 -pady 4
        if {[incr row] > 2} { set row 0; incr column }
    }
    set buttons [ttk::frame $w.buttons -padding {10 0 10 10}]
    ttk::label $buttons.state -text ""
    ttk::button $buttons.export -text "Export..." -default active -command xdx_export_run
    ttk::button $buttons.defaults -text "Defaults" \
        -command {xdx_options_to_dialog 00001111000010100101001111101100000000000000000006}
    ttk::button $buttons.cancel -text "Cancel" -command xdx_cancel_pressed
    pack $buttons.state -side left
    pack $buttons.cancel $buttons.export $buttons.defaults -side right -padx 4
    pack $body -fill both -expand 1
    pack $buttons -fill x
    bind $w <Return> {if {!$::xdx_exporting} xdx_export_run}
    bind $w <Escape> xdx_cancel_pressed
    wm protocol $w WM_DELETE_WINDOW xdx_cancel_pressed
    qb_place_dialog $w
    focus $buttons.export
    xdx_dialog_modal $w
}

# The dialog takes the keyboard while it is open (keys typed do not reach
# the views behind it).
proc xdx_dialog_modal {w} {
    if {[llength [info commands qb_modal_dialog]]} {
        qb_modal_dialog $w
    } else {
        catch {grab $w}
    }
}

# Cancel stops a running export; otherwise it closes the dialog.
proc xdx_cancel_pressed {} {
    if {$::xdx_exporting} {
        set ::xdx_cancel 1
    } elseif {[winfo exists .meshframe_save]} {
        wm withdraw .meshframe_save
    }
}

proc xdx_export_run {} {
    set w .meshframe_save
    set options [xdx_options_from_dialog]
    set ::xdx_cancel 0
    set ::xdx_exporting 1
    if {[winfo exists $w]} {
        $w.buttons.export state disabled
        $w.buttons.defaults state disabled
        $w.buttons.state configure -text "Exporting ... (Escape or Cancel stops)"
    }
    set failed [catch {quib xdx_save save_as "" $options} err]
    set ::xdx_exporting 0
    if {[winfo exists $w]} {
        $w.buttons.export state !disabled
        $w.buttons.defaults state !disabled
        $w.buttons.state configure -text ""
    }
    if {$failed} { return -code error $err }
}
