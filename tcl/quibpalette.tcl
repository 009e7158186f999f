# The palette strip: one colour button per palette entry in the main
# window's .palette frame, and the dialog that edits an entry's material.
#
# The program adds and drops buttons as the palette grows and shrinks
# (add_palette_button, remove_palette_button) and opens the editor with an
# entry's values (edit_colour_ui). A click on a button picks its entry (and
# gives it to the selected surfaces when the program has the command for
# that); a double click or the context menu edits it.

set palette_current -1

proc palette_command_exists {name} {
    expr {[quib help $name] ne ""}
}

proc palette_button_path {index} {
    return .palette.b$index
}

# A colour button for entry `index`; colour is "#rrggbb".
proc add_palette_button {colour index} {
    if {![winfo exists .palette]} return
    set b [palette_button_path $index]
    if {[winfo exists $b]} { destroy $b }
    # Plain Tk buttons: themed buttons cannot show an arbitrary colour.
    button $b -background $colour -activebackground $colour -width 1 -height 1 \
        -relief raised -borderwidth 2 -highlightthickness 0 -takefocus 0 \
        -command [list palette_pick $index]
    bind $b <Double-Button-1> [list palette_edit $index]
    bind $b <Button-3> [list palette_context_menu $index %X %Y]
    bind $b <Button-4> {palette_scroll scroll -1 units}
    bind $b <Button-5> {palette_scroll scroll 1 units}
    palette_layout
    palette_show_current
}

# The buttons in rows as wide as the main window allows: the strip wraps
# instead of running off the window's right edge. The views come first:
# the strip shows no more rows than leave the views their least height
# (palette_rows_allowed), and a scroll bar beside it reaches the others.
proc palette_button_list {} {
    lsort -dictionary [lsearch -all -inline -regexp [winfo children .palette] {^\.palette\.b[0-9]+$}]
}

set palette_first_row 0
set palette_shape ""

# The height the view area keeps at least, in pixels.
proc palette_views_least_height {} {
    if {[info exists ::qb_views_least_height]} { return $::qb_views_least_height }
    return 240
}

# How many rows of buttons `row_height` pixels high fit beside the views'
# least height in the main window as it is now (at least one).
proc palette_rows_allowed {row_height} {
    set total [winfo height .]
    if {$total <= 1} { return 1000 }
    set others 8
    foreach w {.mbar .mbarline .tools .toolsline .status} {
        if {[winfo exists $w]} { incr others [winfo reqheight $w] }
    }
    set room [expr {$total - $others - [palette_views_least_height]}]
    return [expr {max(1, $room / max(1, $row_height))}]
}

proc palette_layout {} {
    if {![winfo exists .palette]} return
    set buttons [palette_button_list]
    if {![llength $buttons]} return
    set width [winfo width .palette]
    if {$width <= 1} { set width [winfo reqwidth .] }
    # The frame's own padding, and one pixel either side of each button.
    set width [expr {$width - 8}]
    set first [lindex $buttons 0]
    set step [expr {[winfo reqwidth $first] + 2}]
    set count [llength $buttons]
    set per_row [expr {max(1, $width / $step)}]
    set rows [expr {($count + $per_row - 1) / $per_row}]
    set allowed [palette_rows_allowed [expr {[winfo reqheight $first] + 2}]]
    set scroll .palette.scroll
    if {$rows > $allowed} {
        if {![winfo exists $scroll]} {
            ttk::scrollbar $scroll -orient vertical -command palette_scroll
        }
        set per_row [expr {max(1, ($width - [winfo reqwidth $scroll] - 4) / $step)}]
        set rows [expr {($count + $per_row - 1) / $per_row}]
    }
    set shown [expr {min($rows, $allowed)}]
    set top [expr {max(0, min($::palette_first_row, $rows - $shown))}]
    set ::palette_first_row $top
    set shape [list $per_row $shown $top $count]
    if {$shape eq $::palette_shape} return
    set ::palette_shape $shape
    lassign [grid size .palette] columns
    for {set c 0} {$c < $columns} {incr c} { grid columnconfigure .palette $c -weight 0 }
    set i 0
    foreach b $buttons {
        set row [expr {$i / $per_row - $top}]
        if {$row >= 0 && $row < $shown} {
            grid $b -row $row -column [expr {$i % $per_row}] -padx 1 -pady 1 -sticky w
        } else {
            grid remove $b
        }
        incr i
    }
    if {$rows > $shown} {
        grid $scroll -row 0 -column $per_row -rowspan $shown -sticky nse -padx {4 0}
        grid columnconfigure .palette $per_row -weight 1
        $scroll set [expr {double($top) / $rows}] [expr {double($top + $shown) / $rows}]
        raise $scroll
    } elseif {[winfo exists $scroll]} {
        grid remove $scroll
    }
}

# The scroll bar and the wheel over the strip move it by rows.
proc palette_scroll {how {amount 0} {unit ""}} {
    lassign $::palette_shape per_row shown top count
    if {$per_row eq ""} return
    set rows [expr {($count + $per_row - 1) / $per_row}]
    switch -- $how {
        moveto { set top [expr {int(round($amount * $rows))}] }
        scroll { set top [expr {$top + ($unit eq "pages" ? $amount * $shown : $amount)}] }
    }
    set ::palette_first_row [expr {max(0, min($top, $rows - $shown))}]
    palette_layout
}

# The palette lost an entry: the program asks for its last button to go.
proc remove_palette_button {index} {
    set b [palette_button_path $index]
    if {[winfo exists $b]} { destroy $b }
    set ::palette_shape ""
    palette_layout
    if {$::palette_current >= $index} { set ::palette_current -1 }
    palette_show_current
}

proc palette_pick {index} {
    set ::palette_current $index
    palette_show_current
    if {[palette_command_exists set_col]} {
        quib set_col $index
    }
}

proc palette_show_current {} {
    foreach b [winfo children .palette] {
        if {[string match .palette.b* $b]} {
            $b configure -relief raised
        }
    }
    set b [palette_button_path $::palette_current]
    if {[winfo exists $b]} { $b configure -relief sunken }
}

proc palette_edit {index} {
    quib edit_palette_entry $index
}

proc palette_context_menu {index x y} {
    set m .palette.menu
    if {[winfo exists $m]} { destroy $m }
    menu $m
    $m add command -label "Edit colour..." -command [list palette_edit $index]
    $m add command -label "New colour from this one" \
        -command [list quib new_palette_entry $index]
    tk_popup $m $x $y
}

# "#rrggbb" of three components 0..1, each times 255 and truncated, as the
# program packs colours.
proc palette_colour_text {r g b} {
    set bytes {}
    foreach c [list $r $g $b] {
        set v [expr {int(double($c) * 255.0)}]
        lappend bytes [expr {$v < 0 ? 0 : ($v > 255 ? 255 : $v)}]
    }
    return [format "#%02x%02x%02x" {*}$bytes]
}

# ---------------------------------------------------------------- editor

# Opens the editor on an entry with the material's values, in the order
# the program sends them: diffuse, ambient, emissive, specular (r g b each),
# shininess, transparency.
proc edit_colour_ui {index dr dg db ar ag ab er eg eb sr sg sb shininess transparency} {
    global palette_edit
    set w .palette_edit
    if {[winfo exists $w]} { destroy $w }
    array unset palette_edit
    set palette_edit(index) $index
    foreach {key r g b} [list d $dr $dg $db a $ar $ag $ab e $er $eg $eb s $sr $sg $sb] {
        set palette_edit($key,r) [palette_number $r]
        set palette_edit($key,g) [palette_number $g]
        set palette_edit($key,b) [palette_number $b]
    }
    set palette_edit(shininess) [palette_number $shininess]
    set palette_edit(transparency) [palette_number $transparency]

    toplevel $w
    wm title $w "Palette entry $index"
    wm transient $w .
    ttk::frame $w.f -padding 8
    pack $w.f -fill both -expand 1

    set row 0
    foreach {key label} {d "Colour" a "Ambient" s "Specular" e "Emissive"} {
        ttk::label $w.f.l$key -text $label
        grid $w.f.l$key -row $row -column 0 -sticky w -padx 4 -pady 2
        set col 1
        foreach c {r g b} {
            ttk::spinbox $w.f.$key$c -from 0 -to 1 -increment 0.05 -width 9 \
                -textvariable palette_edit($key,$c) \
                -command [list palette_edit_swatch $key]
            bind $w.f.$key$c <KeyRelease> [list palette_edit_swatch $key]
            grid $w.f.$key$c -row $row -column $col -padx 2 -pady 2
            incr col
        }
        # The swatch opens the system colour chooser.
        button $w.f.swatch$key -width 3 -relief sunken -borderwidth 2 -takefocus 0 \
            -command [list palette_edit_choose $key $label]
        grid $w.f.swatch$key -row $row -column $col -padx 4 -pady 2 -sticky ns
        palette_edit_swatch $key
        incr row
    }
    ttk::label $w.f.lshininess -text "Shininess"
    ttk::spinbox $w.f.shininess -from 0 -to 128 -increment 1 -width 9 \
        -textvariable palette_edit(shininess)
    grid $w.f.lshininess -row $row -column 0 -sticky w -padx 4 -pady 2
    grid $w.f.shininess -row $row -column 1 -padx 2 -pady 2 -sticky w
    incr row
    ttk::label $w.f.ltransparency -text "Transparency"
    ttk::spinbox $w.f.transparency -from 0 -to 1 -increment 0.05 -width 9 \
        -textvariable palette_edit(transparency)
    grid $w.f.ltransparency -row $row -column 0 -sticky w -padx 4 -pady 2
    grid $w.f.transparency -row $row -column 1 -padx 2 -pady 2 -sticky w
    incr row

    ttk::frame $w.buttons -padding {8 0 8 8}
    ttk::button $w.buttons.ok -text "OK" -default active -command palette_edit_apply
    ttk::button $w.buttons.cancel -text "Cancel" -command palette_edit_cancel
    pack $w.buttons.cancel $w.buttons.ok -side right -padx 4
    pack $w.buttons -fill x

    bind $w <Return> palette_edit_apply
    bind $w <KP_Enter> palette_edit_apply
    bind $w <Escape> palette_edit_cancel
    wm protocol $w WM_DELETE_WINDOW palette_edit_cancel
    focus $w.f.dr
}

# Numbers as the spin boxes show them.
proc palette_number {value} {
    if {[string is double -strict $value]} {
        return [format %g $value]
    }
    return $value
}

proc palette_edit_swatch {key} {
    global palette_edit
    set b .palette_edit.f.swatch$key
    if {![winfo exists $b]} return
    set rgb {}
    foreach c {r g b} {
        set v $palette_edit($key,$c)
        if {![string is double -strict $v]} return
        lappend rgb $v
    }
    set colour [palette_colour_text {*}$rgb]
    $b configure -background $colour -activebackground $colour
}

proc palette_edit_choose {key label} {
    global palette_edit
    set current [palette_colour_text $palette_edit($key,r) $palette_edit($key,g) \
        $palette_edit($key,b)]
    set chosen [tk_chooseColor -parent .palette_edit -initialcolor $current -title $label]
    if {$chosen eq ""} return
    lassign [winfo rgb .palette_edit $chosen] r g b
    set palette_edit($key,r) [format %g [expr {$r / 65535.0}]]
    set palette_edit($key,g) [format %g [expr {$g / 65535.0}]]
    set palette_edit($key,b) [format %g [expr {$b / 65535.0}]]
    palette_edit_swatch $key
}

# Checks the fields and limits them to their ranges; the list of values in
# the order set_palette_entry takes them, or an empty list after telling the
# user what is wrong.
proc palette_edit_values {} {
    global palette_edit
    set values {}
    foreach {key label} {d "Colour" a "Ambient" e "Emissive" s "Specular"} {
        foreach c {r g b} {
            set v [string trim $palette_edit($key,$c)]
            if {![string is double -strict $v]} {
                qb_message_box "Quib" "$label: '$v' is not a number"
                return {}
            }
            lappend values [expr {$v < 0.0 ? 0.0 : ($v > 1.0 ? 1.0 : double($v))}]
        }
    }
    foreach {key label top} {shininess "Shininess" 128.0 transparency "Transparency" 1.0} {
        set v [string trim $palette_edit($key)]
        if {![string is double -strict $v]} {
            qb_message_box "Quib" "$label: '$v' is not a number"
            return {}
        }
        lappend values [expr {$v < 0.0 ? 0.0 : ($v > $top ? $top : double($v))}]
    }
    return $values
}

proc palette_edit_apply {} {
    global palette_edit
    set values [palette_edit_values]
    if {[llength $values] == 0} return
    set index $palette_edit(index)
    quib set_palette_entry $index {*}$values
    # The program leaves the button to us: it shows the new diffuse colour.
    set b [palette_button_path $index]
    if {[winfo exists $b]} {
        set colour [palette_colour_text {*}[lrange $values 0 2]]
        $b configure -background $colour -activebackground $colour
    }
    destroy .palette_edit
    if {[palette_command_exists redraw_all]} {
        quib redraw_all
    }
}

proc palette_edit_cancel {} {
    destroy .palette_edit
}
