# The bas relief dialog (Tools > Bas relief from texture...). The plug-in
# fills the list $UI(wyndepthmoldlisttex) with the loaded textures' names,
# in texture id order; Apply sends
#   quib wyndepthmold_go <texture id> <width/depth> <height> <max vertices>

array set wyndepthmold_opt {size 10 height 1 vertices 10000}

proc wyndepthmold_say {text} {
    if {[winfo exists .wyndepthmold.state]} { .wyndepthmold.state configure -text $text }
}

proc wyndepthmold_dialog {} {
    set w .wyndepthmold
    if {![qb_tool_window $w "Bas relief from texture"]} return

    set t [ttk::labelframe $w.tex -text "Texture" -padding 6]
    listbox $t.list -height 8 -width 36 -exportselection 0 -yscrollcommand [list $t.scroll set]
    ttk::scrollbar $t.scroll -command [list $t.list yview]
    pack $t.scroll -side right -fill y
    pack $t.list -side left -fill both -expand 1
    set ::UI(wyndepthmoldlisttex) $t.list

    set s [ttk::labelframe $w.settings -text "Grid" -padding 6]
    foreach {key label} {
        size     "Width or depth of the grid"
        height   "Height at full brightness"
        vertices "Most vertices (larger images are averaged down)"
    } {
        ttk::label $s.l$key -text $label
        ttk::entry $s.e$key -textvariable wyndepthmold_opt($key) -width 10 -justify right
        grid $s.l$key $s.e$key -sticky w -padx 4 -pady 2
    }

    ttk::label $w.state -text "Pick a texture, then Apply." -wraplength 380
    set k [ttk::frame $w.buttons -padding {8 4 8 8}]
    ttk::button $k.apply -text "Apply" -default active -command wyndepthmold_apply
    ttk::button $k.close -text "Close" -command wyndepthmold_close
    pack $k.close $k.apply -side right -padx 4

    pack $t $s -fill both -padx 6 -pady 4
    pack $w.state -anchor w -padx 10
    pack $k -anchor e
    bind $w <Return> wyndepthmold_apply
    bind $w <KP_Enter> wyndepthmold_apply
    bind $w <Escape> wyndepthmold_close
    wm protocol $w WM_DELETE_WINDOW wyndepthmold_close
    qb_place_dialog $w
}

proc wyndepthmold_apply {} {
    set list $::UI(wyndepthmoldlisttex)
    set chosen [$list curselection]
    if {$chosen eq ""} {
        if {[$list size] == 0} {
            wyndepthmold_say "No texture is loaded."
            return
        }
        set chosen 0
        $list selection set 0
    }
    foreach {key label} {size "Width or depth" height "Height" vertices "Most vertices"} {
        set value [string trim $::wyndepthmold_opt($key)]
        set ok [expr {$key eq "vertices" ? [string is integer -strict $value] : [string is double -strict $value]}]
        if {!$ok} {
            wyndepthmold_say "\"$label\" needs a number."
            return
        }
    }
    set before [llength [quib object_get_children [quib get_world]]]
    quib wyndepthmold_go [lindex $chosen 0] $::wyndepthmold_opt(size) $::wyndepthmold_opt(height) \
        $::wyndepthmold_opt(vertices)
    if {[llength [quib object_get_children [quib get_world]]] != $before} {
        wyndepthmold_say "Relief added. Edit > Undo takes it back."
    } else {
        wyndepthmold_say "Nothing added."
    }
}

proc wyndepthmold_close {} {
    destroy .wyndepthmold
}
