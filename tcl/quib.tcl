# The main window: menu bar, tool bar, view area, palette strip, status line
# and progress bar.
package require Tk 8.6

option add *tearOff 0

# ---------------------------------------------------------------- look

# One look for every window: the clam theme, with the classic menus in the
# same colours; views are dark, the rest light.
ttk::style theme use clam
set qb_bg [ttk::style lookup . -background]
option add *Menu.background $qb_bg
option add *Menu.activeBackground #4a90d9
option add *Menu.activeForeground white
option add *Menu.activeBorderWidth 0
option add *Menu.borderWidth 1
option add *Menu.relief solid
option add *Toplevel.background $qb_bg
. configure -background $qb_bg
ttk::style configure MenuBar.TFrame -background $qb_bg
ttk::style layout MenuBar.TMenubutton {
    Menubutton.border -sticky nswe -children {
        Menubutton.padding -sticky nswe -children {Menubutton.label -sticky nswe}
    }
}
ttk::style configure MenuBar.TMenubutton -padding {8 3} -relief flat -borderwidth 0 -width 0 \
    -background $qb_bg
ttk::style map MenuBar.TMenubutton \
    -background [list disabled $qb_bg {active !disabled} #4a90d9 pressed #4a90d9] \
    -foreground [list disabled #9a9a9a {active !disabled} white pressed white]
ttk::style configure Status.TLabel -relief sunken -borderwidth 1 -padding {4 1}
unset qb_bg

# ---------------------------------------------------------------- size

proc qb_pref_int {name default} {
    if {[info exists ::prefs_$name] && [string is integer -strict [set ::prefs_$name]]} {
        return [set ::prefs_$name]
    }
    return $default
}

set qb_w [qb_pref_int windowwidth 1024]
set qb_h [qb_pref_int windowheight 768]
if {$qb_w < 400 || $qb_h < 300} { set qb_w 1024; set qb_h 768 }
# A first least size; qb_main_minsize sets the real one once the window is
# built.
wm minsize . 480 400
wm geometry . ${qb_w}x${qb_h}+[qb_pref_int windowx 0]+[qb_pref_int windowy 0]
unset qb_w qb_h
qb_update_title
wm protocol . WM_DELETE_WINDOW qb_exit

# ---------------------------------------------------------------- menu bar

# Alt and a menu's letter opens it, unless a modal dialog holds the keys.
proc qb_menubar_key {button} {
    if {[qb_modal_holds_keys]} return
    event generate $button <<Invoke>>
}

# The menu bar is a row of menu buttons: .mbar.<key> with its menu
# .mbar.<key>.menu, the paths the program and plug-ins address.
ttk::frame .mbar -style MenuBar.TFrame
foreach {key label under} {file File 0 edit Edit 0 select Select 0 object Object 0
    surface Surface 4 vertex Vertex 5 tools Tools 0 uv UV 0 view View 0
    plugins Plugins 0 help Help 0} {
    ttk::menubutton .mbar.$key -text $label -underline $under -menu .mbar.$key.menu \
        -style MenuBar.TMenubutton -takefocus 0
    # Opened, a menu shows its entries' states as the scene is now.
    menu .mbar.$key.menu -postcommand sync_ui
    bind .mbar.$key.menu <<MenuSelect>> [list qb_menu_show_help %W]
    pack .mbar.$key -side left
    # Alt and the underlined letter opens the menu.
    bind . <Alt-Key-[string tolower [string index $label $under]]> \
        [list qb_menubar_key .mbar.$key]
}

source [file join [file dirname [info script]] quibfile.tcl]
qb_menu_cascade file export "Export"
source [file join [file dirname [info script]] quibprint.tcl]
qb_menu_tail file "" - {}
qb_menu_tail file exit "Exit" qb_exit "Ctrl+Q"

qb_menu_entry edit undo "Undo" {quib undo} "Ctrl+Z"
qb_menu_entry edit redo "Redo" {quib redo} "Ctrl+Y"
qb_menu_separator edit
qb_menu_entry edit cut "Cut" {qb_edit_run clipboard_cut} "Ctrl+X"
# A copy leaves the scene as it is: the views are not drawn again.
qb_menu_entry edit copy "Copy" {quib clipboard_copy} "Ctrl+C"
qb_menu_entry edit paste "Paste" {qb_edit_run clipboard_paste} "Ctrl+V"
qb_menu_entry edit duplicate "Duplicate" {qb_edit_run duplicate}
qb_menu_entry edit delete "Delete" {qb_edit_run delete} "Del"

# Textures: loading one, then (added by the program, after a separator) one
# entry per loaded texture.
qb_menu_cascade object texture "Texture"
qb_menu_entry object.texture load "Load Texture..." {quib file_select_texture_noset}

qb_menu_cascade uv tools "UV Tools"

source [file join [file dirname [info script]] quibedit.tcl]
source [file join [file dirname [info script]] quibbuild.tcl]
source [file join [file dirname [info script]] quibarrange.tcl]
source [file join [file dirname [info script]] quibattributes.tcl]
source [file join [file dirname [info script]] quibreshape.tcl]

qb_menu_radio view quad "Four Views" qb_view_choice quad qb_view_layout
qb_menu_separator view
qb_menu_radio view top "Top View Only" qb_view_choice top qb_view_layout
qb_menu_radio view front "Front View Only" qb_view_choice front qb_view_layout
qb_menu_radio view left "Left View Only" qb_view_choice left qb_view_layout
qb_menu_radio view 3d "3D View Only" qb_view_choice 3d qb_view_layout
qb_menu_separator view
qb_menu_entry view background "Background Image..." {quib file_select_background_image -1}

qb_menu_entry help commands "Command List..." show_command_list "F1"
qb_menu_separator help
qb_menu_entry help about "About Quib" {quib menu_credits}

qb_menu_realise_all
foreach key {file edit select object surface vertex tools uv view plugins help} {
    qb_menubutton_update $key
}
qb_menu_cascade_update file.export
qb_menu_cascade_update uv.tools
qb_menu_cascade_update tools.create
qb_menu_cascade_update object.texture
if {[qb_menu_find edit undo] ne "" && $undo_label eq "Undo"} { set_undo_string "" }
if {[qb_menu_find edit redo] ne "" && $redo_label eq "Redo"} { set_redo_string "" }

# ---------------------------------------------------------------- tool bar

ttk::frame .tools -padding {4 3}
ttk::frame .tools.draw
ttk::frame .tools.create
ttk::frame .tools.select
ttk::frame .tools.layout
# The create tools take a row of their own, under the others.
pack .tools.create -side bottom -anchor w -pady {3 0}
pack .tools.draw -side left
pack .tools.select -side left -padx {12 0}
pack .tools.layout -side right
foreach button $qb_tool_buttons { qb_tool_button_realise $button }

ttk::label .tools.layout.title -text "Layout:" -padding {0 0 4 0}
pack .tools.layout.title -side left
foreach {value label} {quad "Four Views" top Top front Front left Left 3d 3D} {
    ttk::radiobutton .tools.layout.$value -text $label -style Toolbutton \
        -variable qb_view_choice -value $value -command qb_view_layout -takefocus 0
    pack .tools.layout.$value -side left -padx 1
}

# ---------------------------------------------------------------- views

qb_build_view_area

# ---------------------------------------------------------------- palette

# The colour buttons of the palette (tcl/quibpalette.tcl fills the strip).
ttk::frame .palette -padding {4 2}
# The buttons wrap onto further rows when the window narrows, as many as
# leave the views their room.
bind .palette <Configure> palette_layout
bind .palette <Button-4> {palette_scroll scroll -1 units}
bind .palette <Button-5> {palette_scroll scroll 1 units}

# ---------------------------------------------------------------- status line

# The message takes what the read-outs leave; the read-outs are as wide as a
# point's coordinates and grow with longer numbers. A message too long for
# its room keeps its start and its end around an ellipsis, and the whole
# text shows while the pointer is over it.
ttk::frame .status -padding {2 2}
ttk::label .status.message -width 10 -anchor w -style Status.TLabel
ttk::label .status.coors -textvariable coors -width -20 -anchor w -style Status.TLabel
ttk::label .status.size -textvariable size -width -20 -anchor w -style Status.TLabel
ttk::progressbar .status.progress -variable progress_value -maximum 100 -length 160
grid .status.message .status.coors .status.size .status.progress -sticky ew -padx 1
grid columnconfigure .status 0 -weight 1
grid remove .status.progress

# `text` as it fits in `width` pixels: whole, or its first and last
# characters around an ellipsis. Line breaks and tabs become blanks (the
# status line is one line high).
proc qb_status_fit {text font width} {
    set text [string trim [string map {"\r\n" " " "\n" " " "\r" " " "\t" " "} $text]]
    if {[font measure $font $text] <= $width} { return $text }
    set ellipsis "\u2026"
    # The most characters kept, found by halving; the start keeps one more.
    set lo 0
    set hi [string length $text]
    while {$lo < $hi} {
        set k [expr {($lo + $hi + 1) / 2}]
        if {[font measure $font [qb_status_cut $text $k $ellipsis]] <= $width} {
            set lo $k
        } else {
            set hi [expr {$k - 1}]
        }
    }
    return [qb_status_cut $text $lo $ellipsis]
}

proc qb_status_cut {text keep ellipsis} {
    set head [expr {($keep + 1) / 2}]
    set tail [expr {$keep - $head}]
    set end [expr {$tail > 0 ? [string range $text end-[expr {$tail - 1}] end] : ""}]
    return [string range $text 0 [expr {$head - 1}]]$ellipsis$end
}

proc qb_status_font {} {
    set font [ttk::style lookup Status.TLabel -font]
    expr {$font eq "" ? "TkDefaultFont" : $font}
}

# Shows status_message in the message field, fitted to its width.
proc qb_status_show {args} {
    if {![winfo exists .status.message]} return
    set label .status.message
    set room [expr {[winfo width $label] - 12}]
    set text $::status_message
    if {[winfo ismapped $label] && $room > 0} {
        set text [qb_status_fit $text [qb_status_font] $room]
    }
    if {[$label cget -text] ne $text} { $label configure -text $text }
    if {[winfo exists .statustip] && [winfo ismapped .statustip]} qb_status_tip
}

# The whole message over the status line, while the pointer is on a message
# that was shortened.
proc qb_status_tip {} {
    set t .statustip
    set whole [string trim $::status_message]
    if {$whole eq [.status.message cget -text]} {
        if {[winfo exists $t]} { wm withdraw $t }
        return
    }
    if {![winfo exists $t]} {
        toplevel $t -background #808080 -borderwidth 0
        wm overrideredirect $t 1
        wm withdraw $t
        label $t.text -background #ffffe0 -foreground black -justify left -anchor w \
            -font [qb_status_font] -padx 4 -pady 2
        pack $t.text -padx 1 -pady 1
    }
    set width [expr {max(200, [winfo width .] - 24)}]
    $t.text configure -text $whole -wraplength $width
    update idletasks
    set x [winfo rootx .status.message]
    set y [expr {[winfo rooty .status.message] - [winfo reqheight $t] - 2}]
    wm geometry $t +$x+[expr {max(0, $y)}]
    wm deiconify $t
    raise $t
}

proc qb_status_tip_hide {} {
    if {[winfo exists .statustip]} { wm withdraw .statustip }
}

trace add variable status_message write qb_status_show
bind .status.message <Configure> qb_status_show
bind .status.message <Enter> qb_status_tip
bind .status.message <Leave> qb_status_tip_hide
qb_status_show

# ---------------------------------------------------------------- layout

ttk::separator .mbarline -orient horizontal
ttk::separator .toolsline -orient horizontal
grid .mbar -sticky ew
grid .mbarline -sticky ew
grid .tools -sticky ew
grid .toolsline -sticky ew
grid .views -sticky nsew
grid .palette -sticky ew
grid .status -sticky ew
grid rowconfigure . 4 -weight 1
grid columnconfigure . 0 -weight 1

# The views keep their room when the window is made small: the window is
# no smaller than the menu bar and the tool bar need across (up to 800
# pixels) and than the strips above and below need with one palette row
# and views of a useful height; the palette strip gives up rows first.
proc qb_main_minsize {} {
    if {![winfo exists .views.top.head]} return
    set ::qb_views_least_height [expr {2 * ([winfo reqheight .views.top.head] + 100) + 8}]
    set width [expr {min(800, max(480, [winfo reqwidth .mbar], [winfo reqwidth .tools]))}]
    set row 37
    set first [lindex [palette_button_list] 0]
    if {$first ne ""} { set row [expr {[winfo reqheight $first] + 6}] }
    set height [expr {$::qb_views_least_height + $row + 8}]
    foreach w {.mbar .mbarline .tools .toolsline .status} { incr height [winfo reqheight $w] }
    if {[wm minsize .] ne [list $width $height]} { wm minsize . $width $height }
}

proc qb_main_configured {w} {
    if {$w ne "."} return
    qb_main_minsize
    palette_layout
}
bind . <Configure> {+qb_main_configured %W}

# Escape while the progress bar shows tells the long operation to stop (it
# polls escape_pressed); at other times Escape belongs to the views and
# dialogs and must not stop the next operation before it starts.
bind all <Key-Escape> {+if {$progress_value > 0} {set escape_pressed 1}}

trace add variable unsaved_changes write {apply {args qb_update_title}}

# ---------------------------------------------------------------- help

proc show_command_list {} {
    set w .commands
    if {[winfo exists $w]} { wm deiconify $w; raise $w; return }
    toplevel $w
    wm title $w "Quib Commands"
    ttk::frame $w.f -padding 6
    text $w.f.t -width 100 -height 36 -wrap none -font TkFixedFont \
        -yscrollcommand [list $w.f.s set] -borderwidth 1 -relief sunken
    ttk::scrollbar $w.f.s -command [list $w.f.t yview]
    ttk::button $w.close -text Close -command [list destroy $w]
    grid $w.f.t $w.f.s -sticky nsew
    grid rowconfigure $w.f 0 -weight 1
    grid columnconfigure $w.f 0 -weight 1
    pack $w.close -side bottom -anchor e -padx 6 -pady {0 6}
    pack $w.f -fill both -expand 1
    $w.f.t insert end [quib list]
    $w.f.t configure -state disabled
    bind $w <Escape> [list destroy $w]
}

wm deiconify .
after idle qb_main_minsize
