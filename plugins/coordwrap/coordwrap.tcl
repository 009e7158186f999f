# The coordwrap dialog (texture-coordinate editor: Tools > UV mapping
# extras...). Apply sends the nine words of "quib wyncoordwrap_go":
#   style stretchx stretchy shiftx shifty rotate subdivided align polefix
# Styles: 1..6 planar (even ones mirrored), 0 box by normal, 7 spherical,
# 8 cylindrical, 10 capped cylinder, 11 global coordinates.

array set wyncoordwrap_opt {
    style 0 stretchx 100 stretchy 100 shiftx 0 shifty 0 rotate 0
    subdiv 0 align 1 polefix 1
}

set wyncoordwrap_styles {
    1  "Planar X/Y"
    2  "Planar X/Y, mirrored"
    3  "Planar Z/Y"
    4  "Planar Z/Y, mirrored"
    5  "Planar X/Z (top)"
    6  "Planar X/Z, mirrored"
    0  "Box, by surface normal"
    7  "Spherical"
    8  "Cylindrical"
    10 "Cylindrical with planar caps"
    11 "Global coordinates"
}

set wyncoordwrap_number_fields {
    stretchx "Stretch X (%)"
    stretchy "Stretch Y (%)"
    shiftx   "Shift X (%)"
    shifty   "Shift Y (%)"
    rotate   "Rotate (degrees)"
}

proc wyncoordwrap_words {} {
    upvar #0 wyncoordwrap_opt o
    return [list $o(style) $o(stretchx) $o(stretchy) $o(shiftx) $o(shifty) $o(rotate) \
        $o(subdiv) $o(align) $o(polefix)]
}

proc wyncoordwrap_say {text} {
    if {[winfo exists .wyncoordwrap.state]} { .wyncoordwrap.state configure -text $text }
}

proc wyncoordwrap_dialog {} {
    set w .wyncoordwrap
    if {![qb_tool_window $w "UV mapping extras"]} return

    set s [ttk::labelframe $w.style -text "Mapping" -padding 6]
    foreach {value label} $::wyncoordwrap_styles {
        ttk::radiobutton $s.s$value -text $label -value $value -variable wyncoordwrap_opt(style) \
            -command wyncoordwrap_update_states
        pack $s.s$value -anchor w
    }

    set a [ttk::labelframe $w.axis -text "Sphere / cylinder axis" -padding 6]
    foreach {value label} {0 X 1 Y 2 Z} {
        ttk::radiobutton $a.a$value -text $label -value $value -variable wyncoordwrap_opt(align)
        pack $a.a$value -side left -padx 4
    }
    ttk::checkbutton $w.polefix -text "Fix the poles (corners on the axis)" -variable wyncoordwrap_opt(polefix)
    ttk::checkbutton $w.subdiv -text "From subdivided positions" -variable wyncoordwrap_opt(subdiv)

    set g [ttk::labelframe $w.global -text "Global coordinates" -padding 6]
    foreach {key label} $::wyncoordwrap_number_fields {
        ttk::label $g.l$key -text $label
        ttk::entry $g.e$key -textvariable wyncoordwrap_opt($key) -width 8 -justify right
        grid $g.l$key $g.e$key -sticky w -padx 4 -pady 2
    }

    ttk::label $w.state -text "Select the surfaces to map, then Apply." -wraplength 380
    set k [ttk::frame $w.buttons -padding {8 4 8 8}]
    ttk::button $k.apply -text "Apply" -default active -command wyncoordwrap_apply
    ttk::button $k.close -text "Close" -command wyncoordwrap_close
    pack $k.close $k.apply -side right -padx 4

    grid $w.style $w.global -sticky nsew -padx 6 -pady 4
    grid ^ $w.axis -sticky new -padx 6 -pady 4
    grid $w.polefix - -sticky w -padx 10
    grid $w.subdiv - -sticky w -padx 10
    grid $w.state - -sticky w -padx 10 -pady 4
    grid $w.buttons - -sticky e
    bind $w <Return> wyncoordwrap_apply
    bind $w <KP_Enter> wyncoordwrap_apply
    bind $w <Escape> wyncoordwrap_close
    wm protocol $w WM_DELETE_WINDOW wyncoordwrap_close
    wyncoordwrap_update_states
    qb_place_dialog $w
}

# The global settings matter for style 11 only; the axis and pole fix for
# the round styles.
proc wyncoordwrap_update_states {} {
    set w .wyncoordwrap
    if {![winfo exists $w]} return
    set style $::wyncoordwrap_opt(style)
    set global [expr {$style == 11 ? "!disabled" : "disabled"}]
    foreach {key label} $::wyncoordwrap_number_fields { $w.global.e$key state $global }
    set round [expr {$style in {7 8 10} ? "!disabled" : "disabled"}]
    foreach value {0 1 2} { $w.axis.a$value state $round }
    $w.polefix state [expr {$style in {7 8} ? "!disabled" : "disabled"}]
}

proc wyncoordwrap_apply {} {
    if {$::wyncoordwrap_opt(style) == 11} {
        foreach {key label} $::wyncoordwrap_number_fields {
            if {![string is double -strict [string trim $::wyncoordwrap_opt($key)]]} {
                wyncoordwrap_say "\"$label\" needs a number."
                return
            }
        }
    }
    quib wyncoordwrap_go {*}[wyncoordwrap_words]
    wyncoordwrap_say "Applied to the selected surfaces (Edit > Undo takes it back)."
}

proc wyncoordwrap_close {} {
    destroy .wyncoordwrap
}
