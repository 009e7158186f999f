# Text as geometry through Object > Create: the TrueType text dialog filled
# in and applied (a selected group, one child per character, one undo step),
# a text with spaces, quotes, brackets and dollars arriving whole, a file
# that is not a font refused with a message, and text from a font model
# with none present.

proc children {h} { quib object_get_children $h }

set font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
set m .mbar.object.menu.create
check "Create cascade in the Object menu" {[winfo exists $m]}
check_eq "text entries" [lmap i {0 1} { $m entrycget $i -label }] \
    {{TrueType text...} {Text from font model...}}

# The dialog, filled in and applied with Enter; the font chosen through the
# chooser behind Browse.
e2e_answer_choosers $font
when_shown .ttfont {
    set ::seen_title [wm title .ttfont]
    .ttfont.body.browse invoke
    .ttfont.body.text delete 0 end
    .ttfont.body.text insert 0 "Hi"
    .ttfont.body.types.bevel invoke
    set ::seen_bevel_state [.ttfont.body.bevel state]
    .ttfont.body.size delete 0 end
    .ttfont.body.size insert 0 24
    key .ttfont.body.text Return
}
set undos $undo_count
set world_before [children [quib get_world]]
qb_menu_invoke object.create ttfont
check_eq "dialog title" $seen_title "TrueType Text"
check "bevel fields usable for bevelled text" {"disabled" ni $seen_bevel_state}
check_eq "font from the chooser" $ttfont(file) $font
check_eq "one undo step" $undo_count [expr {$undos + 1}]
check_eq "undo label" $undo_label "Undo create 3D/2D text"
set added [lmap o [children [quib get_world]] { if {$o in $world_before} continue; set o }]
check_eq "one new object" [llength $added] 1
set group [lindex $added 0]
check_eq "a group" [quib object_get_type $group] group
check_eq "named after the text" [quib object_get_name $group] "Hi"
check_eq "one child per character" [lmap k [children $group] { quib object_get_name $k }] {H i}
check_eq "selected" [quib object_is_selected $group] true
check "the dialog is gone" {![winfo exists .ttfont]}
check_eq "the status line says so" $status_message {Text "Hi" created}
check_eq "the font folder remembered" $prefs_ttfont_path [file dirname $font]

# Undo takes the group away again.
quib undo
check "undo removes it" {$group ni [children [quib get_world]]}

# A text holding blanks, quotes, brackets and dollars is one word.
set odd {A "b" [exit] $HOME {x}}
set values [array get ttfont]
dict set values text $odd
dict set values type solid
check_eq "created" [ttfont_create $values] 1
set group [lindex [children [quib get_world]] end]
check_eq "the whole text as the name" [quib object_get_name $group] $odd
check_eq "a child per character" [llength [children $group]] [string length $odd]

# A file that is not a font: a message, nothing made.
set bad [file join $e2e(work) notes.ttf]
set fh [open $bad w]; puts $fh "not a font"; close $fh
dict set values file $bad
set undos $undo_count
check_eq "refused" [ttfont_create $values] 0
check_eq "no step" $undo_count $undos
check_match "the user is told" {*No text was made*notes.ttf*} [lindex [e2e_messages] end]

# Blanks alone are no text: the user is told, nothing made.
dict set values file $ttfont(file)
dict set values text "  \t "
check_eq "blanks refused" [ttfont_create $values] 0
check_eq "blanks: no step" $undo_count $undos
check_match "blanks: the user is told" {Type the text*} [lindex [e2e_messages] end]

# Escape cancels the dialog.
when_shown .ttfont { key .ttfont.body.text Escape }
check_eq "escape cancels" [ttfont_dialog] 0
check_eq "still no step" $undo_count $undos

# Text from a font model: with none present the user is told, nothing added.
set prefs_fontpath [file join $e2e(work) no-such-font.qb]
when_shown .fontmodel {
    .fontmodel.body.text delete 1.0 end
    .fontmodel.body.text insert 1.0 "AB"
    .fontmodel.buttons.ok invoke
    .fontmodel.buttons.cancel invoke
}
qb_menu_invoke object.create fontmodel
check_eq "no font model: no step" $undo_count $undos
check_match "no font model: the user is told once" {{There is no font model*no-such-font.qb*}} [e2e_messages]

# A font model of one cube named "A", saved and used for two lines.
quib new_cube
set cube [lindex [children [quib get_world]] end]
quib object_set_name $cube A
quib save_qb [file join $e2e(work) font.qb]
quib clear_all
set prefs_fontpath [file join $e2e(work) font.qb]
check_eq "text from the font model" [fontmodel_text_create "AA\nA"] 1
set text [lindex [children [quib get_world]] end]
check_eq "named after the text" [quib object_get_name $text] "AA\nA"
check_eq "one copy per character" [lmap k [children $text] { quib object_get_name $k }] {A A A}
check_eq "one step" $undo_count 1
