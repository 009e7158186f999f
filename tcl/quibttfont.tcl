# quibttfont.tcl
# Text as geometry: Object > Create > "TrueType text..." (flat, outlined,
# extruded or bevelled text from a font file) and "Text from font model..."
# (copies of the character objects of a model file).
#
# Commands are built as Tcl lists, so font paths and texts with spaces,
# quotes, brackets or dollars reach the program as single words.

# The font chooser starts in the preference ttfont_path (and remembers the
# folder there); before the first choice, in the system's font folder.
set qb_chooser_pref(font) ttfont_path
foreach dir {/usr/share/fonts/truetype /usr/share/fonts} {
    if {[file isdirectory $dir]} {
        set qb_lastdir(font) $dir
        break
    }
}
unset -nocomplain dir

# The dialog's values, kept between uses. One point is one unit of the
# model, so a size of 1 makes letters about as tall as the grid's squares.
array set ttfont {
    file "" text "Text" type extrude size 1 depth 0.2 bevel 10 angle 45 detail 4
}
foreach candidate {
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/freefont/FreeSans.ttf
} {
    if {[file readable $candidate]} {
        set ttfont(file) $candidate
        break
    }
}
unset -nocomplain candidate

set ttfont_types {solid "Flat" outline "Outline" extrude "Extruded" bevel "Bevelled"}

# ---------------------------------------------------------------- dialogs

# A new dialog window $w titled over the main window; returns its body frame.
proc text_dialog_open {w title} {
    if {[winfo exists $w]} { destroy $w }
    toplevel $w
    wm withdraw $w
    wm title $w $title
    if {[winfo ismapped .]} { wm transient $w . }
    return [ttk::frame $w.body -padding 12]
}

# The line that says what is wrong, OK and Cancel; Escape and closing the
# window cancel. `ok` runs on OK.
proc text_dialog_finish {w ok} {
    ttk::label $w.problem -foreground #b00000 -text "" -padding {16 0}
    set buttons [ttk::frame $w.buttons -padding {12 0 12 12}]
    ttk::button $buttons.ok -text OK -default active -command $ok
    ttk::button $buttons.cancel -text Cancel -command [list text_dialog_close $w 0]
    pack $buttons.cancel $buttons.ok -side right -padx 4
    pack $w.body -fill both -expand 1
    pack $w.problem -fill x
    pack $buttons -fill x
    bind $w <Escape> [list text_dialog_close $w 0]
    wm protocol $w WM_DELETE_WINDOW [list text_dialog_close $w 0]
    qb_place_dialog $w
}

proc text_dialog_close {w ok} { set ::text_dialog_done($w) $ok }

# Waits (modal) until the dialog is closed; 1 for OK, 0 for cancel.
proc text_dialog_wait {w} {
    catch {grab $w}
    vwait ::text_dialog_done($w)
    set ok $::text_dialog_done($w)
    unset ::text_dialog_done($w)
    catch {grab release $w}
    destroy $w
    return $ok
}

# ---------------------------------------------------------------- TrueType

# The command for a set of values (a dict or array get of the fields above).
proc ttfont_command {values} {
    dict with values {}
    list quib ttfont_create_text $file $text $type $size $depth $bevel $angle $detail
}

# What is wrong with the values, or "" when they can be used.
proc ttfont_problem {values} {
    dict with values {}
    if {$file eq ""} { return "Choose a font file." }
    if {![file isfile $file] || ![file readable $file]} {
        return "The font file \"$file\" cannot be read."
    }
    # Blanks alone make a group of empty objects, nothing to see.
    if {[string trim $text] eq ""} { return "Type the text to make." }
    foreach {key label} {size "Point size" depth "Extrude depth" bevel "Bevel depth"
            angle "Bevel angle" detail "Detail"} {
        set v [string trim [set $key]]
        if {![string is double -strict $v] || [catch {expr {abs($v)}} a] || $a == Inf} {
            return "\"$label\" needs a number."
        }
    }
    if {$size <= 0} { return "The point size must be above 0." }
    return ""
}

# Runs the command for the values; 1 when it made the text, else shows why
# not and returns 0.
proc ttfont_create {values} {
    set problem [ttfont_problem $values]
    if {$problem ne ""} {
        qb_message_box "TrueType text" $problem
        return 0
    }
    set before [qb_undo_counts]
    uplevel #0 [ttfont_command $values]
    if {[qb_undo_counts] eq $before} {
        qb_message_box "TrueType text" "No text was made from \"[dict get $values file]\".\
            The file may not be a font that can be read, or the point size is too large\
            for it (the console says more)."
        return 0
    }
    display_message "Text \"[dict get $values text]\" created"
    object_redraw
    return 1
}

proc ttfont_choose_file {w} {
    set name [qb_chooser font "Choose a font" {
        {"Font files" {*.ttf *.otf *.ttc *.pfb *.pfa}} {"All files" {*}}}]
    if {$name ne ""} { set ::ttfont(file) $name }
    if {[winfo exists $w]} { focus $w.body.text }
}

# Depth fields only where the type uses them.
proc ttfont_type_changed {w} {
    set solid [expr {$::ttfont(type) in {extrude bevel}}]
    set bevel [expr {$::ttfont(type) eq "bevel"}]
    $w.body.depth state [expr {$solid ? "!disabled" : "disabled"}]
    foreach f {bevel angle} { $w.body.$f state [expr {$bevel ? "!disabled" : "disabled"}] }
}

proc ttfont_ok {w} {
    foreach key {size depth bevel angle detail} {
        set ::ttfont($key) [string trim $::ttfont($key)]
    }
    set problem [ttfont_problem [array get ::ttfont]]
    if {$problem ne ""} {
        $w.problem configure -text $problem
        return
    }
    $w.problem configure -text ""
    if {[ttfont_create [array get ::ttfont]]} { text_dialog_close $w 1 }
}

# The TrueType text dialog. Returns 1 when text was made, 0 when cancelled.
proc ttfont_dialog {} {
    if {![qb_has_tk]} { return [ttfont_create [array get ::ttfont]] }
    set w .ttfont
    set b [text_dialog_open $w "TrueType Text"]

    ttk::label $b.lfile -text "Font file"
    ttk::entry $b.file -textvariable ::ttfont(file) -width 40
    ttk::button $b.browse -text "Browse..." -command [list ttfont_choose_file $w]
    grid $b.lfile $b.file $b.browse -sticky w -padx 4 -pady 3
    grid configure $b.file -sticky ew

    ttk::label $b.ltext -text "Text"
    ttk::entry $b.text -textvariable ::ttfont(text) -width 40
    grid $b.ltext $b.text - -sticky w -padx 4 -pady 3
    grid configure $b.text -sticky ew

    ttk::label $b.ltype -text "Type"
    ttk::frame $b.types
    foreach {value label} $::ttfont_types {
        ttk::radiobutton $b.types.$value -text $label -value $value -variable ::ttfont(type) \
            -command [list ttfont_type_changed $w]
        pack $b.types.$value -side left -padx {0 8}
    }
    grid $b.ltype $b.types - -sticky w -padx 4 -pady 3

    foreach {key label} {size "Point size (1 point = 1 unit)" depth "Extrude depth" bevel "Bevel depth (%)"
            angle "Bevel angle (degrees)" detail "Detail (curve points)"} {
        ttk::label $b.l$key -text $label
        ttk::entry $b.$key -textvariable ::ttfont($key) -width 10 -justify right
        grid $b.l$key $b.$key -sticky w -padx 4 -pady 3
    }
    grid columnconfigure $b 1 -weight 1
    bind $w <Return> [list ttfont_ok $w]
    bind $w <KP_Enter> [list ttfont_ok $w]
    ttfont_type_changed $w
    text_dialog_finish $w [list ttfont_ok $w]
    focus $b.text
    $b.text selection range 0 end
    return [text_dialog_wait $w]
}

# ---------------------------------------------------------------- font model

# Text from the font model that the preference fontpath names; newlines
# start new lines. Returns 1 when text was made.
proc fontmodel_text_create {text} {
    if {$text eq ""} {
        qb_message_box "Text from font model" "Type the text to make."
        return 0
    }
    set font [expr {[info exists ::prefs_fontpath] ? $::prefs_fontpath : ""}]
    set about "The font model is a model file with one object per character, named with\
        that character (preference \"fontpath\")."
    if {![file readable $font]} {
        qb_message_box "Text from font model" "There is no font model \"$font\". $about"
        return 0
    }
    set before [qb_undo_counts]
    quib add_text $text
    if {[qb_undo_counts] eq $before} {
        qb_message_box "Text from font model" "No text was made: the font model \"$font\"\
            could not be read, or it holds none of these characters. $about"
        return 0
    }
    display_message "Text \"$text\" created"
    object_redraw
    return 1
}

proc fontmodel_choose_file {} {
    set name [qb_chooser load "Choose a font model" {{"Quib models" {*.qb}} {"All files" {*}}}]
    if {$name ne ""} { set ::prefs_fontpath $name }
}

proc fontmodel_ok {w} {
    set text [string trimright [$w.body.text get 1.0 end] "\n"]
    if {$text eq ""} {
        $w.problem configure -text "Type the text to make."
        return
    }
    set ::fontmodel_text $text
    if {[fontmodel_text_create $text]} { text_dialog_close $w 1 }
}

set fontmodel_text "Text"

# The dialog: the font model file (the preference) and the text.
proc fontmodel_text_dialog {} {
    if {![qb_has_tk]} { return [fontmodel_text_create $::fontmodel_text] }
    set w .fontmodel
    set b [text_dialog_open $w "Text from Font Model"]
    ttk::label $b.lfile -text "Font model"
    ttk::entry $b.file -textvariable ::prefs_fontpath -width 40
    ttk::button $b.browse -text "Browse..." -command fontmodel_choose_file
    grid $b.lfile $b.file $b.browse -sticky w -padx 4 -pady 3
    grid configure $b.file -sticky ew
    ttk::label $b.ltext -text "Text"
    text $b.text -width 40 -height 4 -wrap none -undo 1
    $b.text insert 1.0 $::fontmodel_text
    grid $b.ltext $b.text - -sticky nw -padx 4 -pady 3
    grid configure $b.text -sticky ew
    grid columnconfigure $b 1 -weight 1
    # In the text, Enter starts a new line; Ctrl+Enter applies.
    bind $w <Control-Return> [list fontmodel_ok $w]
    bind $b.file <Return> [list fontmodel_ok $w]
    text_dialog_finish $w [list fontmodel_ok $w]
    focus $b.text
    $b.text tag add sel 1.0 end
    return [text_dialog_wait $w]
}

qb_menu_entry object.create ttfont "TrueType text..." ttfont_dialog
qb_menu_entry object.create fontmodel "Text from font model..." fontmodel_text_dialog
