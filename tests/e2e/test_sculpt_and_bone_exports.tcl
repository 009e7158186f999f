# The sculpt-map, skeletal ASCII, NMF and T3D plug-ins in the running
# program: Surface > Sculpty Extrude with undo and redo from the Edit menu,
# every export entry through File > Export and the chooser, the batch
# command, the skeletal command with a handle, and an unwritable folder.

source [file join [file dirname [info script]] exchange_helpers.tcl]

set fixtures [file normalize [file join [file dirname [info script]] .. fixtures qb]]
set work $e2e(work)

# A menu entry by its label, as a click on it would run it.
proc invoke_label {menu label} {
    set m .mbar.$menu.menu
    for {set i 0} {$i <= [$m index end]} {incr i} {
        if {[$m type $i] eq "command" && [$m entrycget $i -label] eq $label} {
            $m invoke $i
            return 1
        }
    }
    return 0
}
proc only_object {} { lindex [world_children] 0 }
proc counts {o} { list [llength [quib object_get_surfaces $o]] [llength [quib object_get_vertices $o]] }
proc rounded {numbers} {
    set out {}
    foreach v $numbers { lappend out [format %g [expr {round($v * 10000) / 10000.0}]] }
    return $out
}

# ---------------------------------------------------------------- extrude

# The unit quad in z = 0, facing +z, texture coordinates over the unit square.
quib load_qb [file join $fixtures startup_quad.qb]
set quad [only_object]
quib set_select_mode 2
quib select_all
check "Sculpty Extrude in the Surface menu" [invoke_label surface "Sculpty Extrude"]
check_eq "a top and four walls" [counts $quad] {5 8}
check_eq "the top half a unit up" [rounded [quib object_find_bound $quad]] {1 1 0.5 0 0 0}
check_eq "the top is selected" [quib selection_get_num_surfaces] 1
check_eq "the undo entry names the step" $undo_label "Undo Extrude"
menu_entry edit undo
check_eq "undo gives the quad back" [counts $quad] {1 4}
menu_entry edit redo
check_eq "redo extrudes again" [counts $quad] {5 8}

# Nothing selected: said on the status line, nothing changes.
quib clear_selection
invoke_label surface "Sculpty Extrude"
check_eq "nothing to extrude" $status_message "Must select one or more surfaces to extrude."
check_eq "unchanged" [counts $quad] {5 8}

# ---------------------------------------------------------------- exports

foreach {label file check_text} {
    "Second Life Sculpted Prim ( .tga )..." plain.tga ""
    "Second Life Normalized Sculpted Prim ( .tga )..." normalised.tga ""
    "Milkshape ASCII (With Skeleton) ( .txt )..." bones.txt "// MilkShape 3D ASCII\nFrames: 30\n*\"startup quad_0\" 0 0\n30\n*Bones: 1\n*"
    "ATI Graphics NMF ( .nmf )..." quad.nmf "NMF *TRIS*"
    "Unreal Tournament ( .t3d )..." quad.t3d "Begin Brush Name=startup quad\nBegin PolyList\n*End Brush\n"
} {
    set path [file join $work $file]
    e2e_answer_choosers $path
    check "export entry $label" [export_entry $label]
    check "$file written" [file exists $path]
    if {$check_text ne ""} { check_match "$file content" $check_text [read_file $path] }
}
check_eq "the maps are 64 by 64 true colour" \
    [exec identify -format {%m %w %h %z|} [file join $work plain.tga] [file join $work normalised.tga]] \
    {TGA 64 64 8|TGA 64 64 8|}
# Ten triangles (the top's two and two per wall), 96 bytes each.
check_eq "the NMF file holds the triangles" [file size [file join $work quad.nmf]] [expr {20 + 10 * 96}]

# The batch command and the skeletal command with an object's handle.
quib zalsculpties_save_batchmode [file join $work batch.tga] 1
check "batch map written" [file exists [file join $work batch.tga]]
quib zalskelwriter_save 1 [file join $work handle.txt] $quad
check_match "the object's tree written" "// MilkShape 3D ASCII*" [read_file [file join $work handle.txt]]
catch {quib zalskelwriter_save 1 [file join $work stale.txt] 12345}
check "a handle that is no live entity writes nothing" {![file exists [file join $work stale.txt]]}

# An unwritable place: the user is told, nothing is written.
e2e_messages
e2e_answer_choosers [file join $work missing folder.tga]
export_entry "Second Life Sculpted Prim ( .tga )..."
check_match "the map's message" "Could not write to file *missing*folder.tga." [lindex [e2e_messages] 0]
