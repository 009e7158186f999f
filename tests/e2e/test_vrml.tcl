# VRML and Inventor files in the running program: File > Import of a VRML
# 1.0 file through the chooser (one undo step), a broken file's message, the
# four exporters in the Export menu, an export through the menu read back,
# and the preferences that steer the writers in the dialog's pages.

proc export_entry {label} {
    set m .mbar.file.menu.export
    for {set i 0} {$i <= [$m index end]} {incr i} {
        if {[$m type $i] eq "command" && [$m entrycget $i -label] eq $label} { return $i }
    }
    return -1
}
proc write_file {name text} {
    set f [file join $::e2e(work) $name]
    set fh [open $f w]
    puts -nonewline $fh $text
    close $fh
    return $f
}

set wrl [write_file boxes.wrl {#VRML V1.0 ascii
Separator {
  Material { diffuseColor 0.25 0.5 1 }
  DEF Box Cube { }
  Translation { translation 0 5 0 }
  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }
  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }
}
}]

# Import through the menu and the chooser.
e2e_answer_choosers $wrl
.mbar.file.menu invoke [.mbar.file.menu index "Import..."]
check_eq "import adds one group" [llength [world_children]] 1
set top [lindex [world_children] 0]
check_eq "the box names the group" [quib object_get_name $top] Cube
check_eq "the translated face set is a child group" [llength [quib object_get_children $top]] 1
quib undo
check_eq "undo takes the import away" [llength [world_children]] 0
quib redo

# A broken file: one message naming the file and the fault, nothing added.
set bad [write_file broken.wrl "#VRML V1.0 ascii\nSeparator \{ Cube \{ width 2 "]
e2e_messages
check_eq "broken import" [quib load_file $bad] 0
check_match "message names the file and the fault" "*broken.wrl*Unexpected end of file*" [lindex [e2e_messages] 0]
check_eq "nothing added" [llength [world_children]] 1

# The four exporters are in the Export menu; VRML 1 through the menu.
foreach label {"VRML 1 ( .wrl )..." "Inventor ( .wrl )..." "VRML 2 ( .wrl )..." "VRML 2 Proto ( .wrl )..."} {
    check "export menu has $label" [expr {[export_entry $label] >= 0}]
}
set out [file join $e2e(work) out.wrl]
e2e_answer_choosers $out
.mbar.file.menu.export invoke [export_entry "VRML 1 ( .wrl )..."]
check "VRML 1 written" [file exists $out]
set fh [open $out]
set text [read $fh]
close $fh
check_match "VRML 1 heading" "#VRML V1.0 ascii*" $text
check_eq "the written file reads back" [quib load_file $out] 1
check_eq "two groups now" [llength [world_children]] 2

# The writers' preferences are on the dialog's Files page.
set files [lindex [lsearch -index 0 -inline $qbprefs_pages Files] 1]
foreach name {output_vrml_normals output_vrml_textures vrml1_flexsim_mode vrml2_use_object_name_as_desc} {
    check "preferences dialog has $name" [expr {[lsearch -index 0 $files $name] >= 0}]
}

finish
