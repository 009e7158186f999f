# What a new user meets first: the title's unsaved star follows the scene,
# Fit All frames a large model in the 3D view, the world stays a world after
# Clear All, the status line shows the selection after a load or a
# duplicate, the palette strip wraps, long messages scroll with OK in
# reach, and out-of-range numbers in script words are refused.

proc title_has_star {} { string match {\**} [wm title .] }

proc file_entry {tag} {
    .mbar.file.menu invoke [qb_menu_find file $tag]
}

# Whether a pixel {r g b} is the 3D view's background colour.
proc is_background {rgb} {
    foreach a $rgb b [rgb_of $::prefs_col_3dbackground] { if {abs($a - $b) > 3} { return 0 } }
    return 1
}

# A box of 12 triangles, `half` units each way from the origin, as STL.
proc write_box {name half} {
    set h $half
    set corners [list]
    foreach {x y z} [list -$h -$h -$h $h -$h -$h $h $h -$h -$h $h -$h -$h -$h $h $h -$h $h $h $h $h -$h $h $h] {
        lappend corners [list $x $y $z]
    }
    set fh [open $name w]
    puts $fh "solid box"
    foreach {a b c} {0 2 1 0 3 2 4 5 6 4 6 7 0 1 5 0 5 4 2 3 7 2 7 6 1 2 6 1 6 5 0 4 7 0 7 3} {
        puts $fh "facet normal 0 0 0\nouter loop"
        foreach i [list $a $b $c] { puts $fh "vertex [lindex $corners $i]" }
        puts $fh "endloop\nendfacet"
    }
    puts $fh "endsolid box"
    close $fh
}

# ---------------------------------------------------------------- the title

check "untouched start scene has no star" {![title_has_star]}
check_eq "nothing unsaved at the start" $unsaved_changes 0
e2e_questions
file_entry new
check_eq "New on the untouched scene asks nothing" [e2e_questions] {}

set small [file join $e2e(work) small.stl]
write_box $small 1
quib load_file $small
check "a load marks the scene" {[title_has_star]}
set saved [file join $e2e(work) first.qb]
e2e_answer_choosers $saved
file_entry saveas
check "saved scene has no star" {![title_has_star]}
quib undo
check "undone past the save: star" {[title_has_star] && $unsaved_changes}
quib redo
check "redone to the saved scene: no star" {![title_has_star] && !$unsaved_changes}
quib load_file $small
check "a change to the saved file shows the star" {[title_has_star] && $unsaved_changes}
quib undo
check "undone back to the saved scene: no star" {![title_has_star] && !$unsaved_changes}
quib select_all
check "selecting changes nothing a file keeps" {![title_has_star]}
quib new_cube
check "exit would ask exactly when the star shows" {[title_has_star] && $unsaved_changes}
e2e_answer_questions no
file_entry new
check_eq "New over changes asks once" [llength [e2e_questions]] 1
check "the new scene has no star" {![title_has_star]}

# ---------------------------------------------------------------- clear all

quib new_cube
quib clear_all
set world [quib get_world]
check_eq "the new world is of the world class" [quib entity_get_class_name $world] world
check_eq "and of the world type" [quib object_get_type $world] world
check_match "get_info's empty scene" "Object \"WORLD\", v 0, s 0, kids 0 *Total objects: 1   surfaces: 0   vertices: 0*" \
    [quib get_info]
file_entry new

# ---------------------------------------------------------------- status line

set box [file join $e2e(work) box.stl]
write_box $box 50
set prefs_fit_view_after_load 0
check_eq "load" [quib load_file $box] 1
update
check "after a load the status line does not say nothing is selected" {$status_message ne "nothing selected"}
check_match "its coordinates" "X *0.000 Y *0.000 Z *0.000" $coors
check_match "its size" "W 100.000 H 100.000 D 100.000" $size
quib clone_selection
update
check "after a duplicate neither" {$status_message ne "nothing selected"}
check "coordinates shown after a duplicate" {$coors ne "" && $size ne ""}
quib clear_selection
update
check_eq "nothing selected clears the read-outs" [list $coors $size] {{} {}}
quib undo

# ---------------------------------------------------------------- fit all

# The 100-unit box seen from the 3D camera's start, 10 units from the
# centre: the view is filled from inside. Fit All frames it.
set view3d [qb_view_widget 3d]
set w [winfo width $view3d]
set h [winfo height $view3d]
set img [view_image 3d]
set corner_before [$img get 3 3]
image delete $img
check "before Fit All the box fills the 3D view" {![is_background $corner_before]}
qb_menu_invoke view fit_all
set img [view_image 3d]
set corners [list [$img get 3 3] [$img get [expr {$w - 4}] 3] [$img get 3 [expr {$h - 4}]] \
    [$img get [expr {$w - 4}] [expr {$h - 4}]]]
set centre [$img get [expr {$w / 2}] [expr {$h / 2}]]
image delete $img
set bg 0
foreach c $corners { if {[is_background $c]} { incr bg } }
check_eq "after Fit All the corners show the background" $bg 4
check "and the box is in the middle" {![is_background $centre]}
set prefs_fit_view_after_load 1
file_entry new

# ---------------------------------------------------------------- palette

wm geometry . 900x700
update
for {set i 0} {$i < 120} {incr i} { quib new_palette_entry 1 }
update
set right [expr {[winfo rootx .] + [winfo width .]}]
set beyond 0
set rows {}
foreach b [lsearch -all -inline -regexp [winfo children .palette] {^\.palette\.b[0-9]+$}] {
    if {[winfo rootx $b] + [winfo width $b] > $right} { incr beyond }
    if {$b eq [palette_button_path 134] && ![winfo ismapped $b]} { incr beyond }
    dict set rows [winfo rooty $b] 1
}
check_eq "no palette button beyond the window's right edge" $beyond 0
check "the strip wraps onto more rows" {[dict size $rows] > 1}

# ---------------------------------------------------------------- long messages

set long "Quib can import these files:\n"
for {set i 0} {$i < 200} {incr i} { append long ".suffix$i (Format $i)\n" }
check "an importer list is a long message" {[qb_text_is_long $long]}
check "a one-line message is not" {![qb_text_is_long "File written"]}
set ::dialog_seen {}
when_shown .qb_text_dialog {
    set d .qb_text_dialog
    update
    set ::dialog_seen [list [winfo ismapped $d.buttons.ok] \
        [expr {[winfo rooty $d.buttons.ok] + [winfo height $d.buttons.ok] <= [winfo screenheight .]}] \
        [expr {[lindex [$d.body.text yview] 1] < 1.0}]]
    $d.buttons.ok invoke
}
qb_text_dialog "Quib Message" $long
check_eq "OK visible, on the screen, the text scrolls" $::dialog_seen {1 1 1}
check "the dialog is gone after OK" {![winfo exists .qb_text_dialog]}

# ---------------------------------------------------------------- script words

set camera [quib view_get_camera 3]
set before [quib entity_get_value $camera scale]
set start [clock milliseconds]
quib zoomview 3 -2147483649
quib zoomview 3 -2147483648
quib zoomview 0 2147483647
check "huge zoom steps return at once" {[clock milliseconds] - $start < 5000}
check_eq "and change nothing" [quib entity_get_value $camera scale] $before
quib zoomview 3 9000
set after_zoom [quib entity_get_value $camera scale]
check "a long zoom keeps the scale finite" {[string is double -strict $after_zoom] && $after_zoom < 1e31}
quib view_set_projection 0 7
check_eq "an unknown projection is refused" [quib view_get_projection 0] 2
quib view_camera_set_fov 3 -5
check_eq "a negative field of view is refused" [quib view_camera_get_fov 3] 50
