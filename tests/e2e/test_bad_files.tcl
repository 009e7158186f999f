# Files that make the third-party readers crash, hang or run away with
# memory (corrupted copies of real files) end only the reader process: each
# import through the File menu gives one message naming the file and what
# happened, and the scene, palette and undo stack stay as they were. A
# failed import for any other reason says why too; a long read shows the
# progress bar and Escape stops it.

set corrupt [file normalize [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures corrupt]]

proc import_through_menu {name} {
    e2e_answer_choosers $name
    .mbar.file.menu invoke [qb_menu_find file import]
}

proc palette_button_count {} {
    llength [lsearch -all -regexp [winfo children [winfo parent [palette_button_path 0]]] {\.b[0-9]+$}]
}

proc scene_state {} {
    list [llength [quib object_get_children [quib get_world]]] $::undo_count [palette_button_count]
}

quib new_cube
set before [scene_state]
e2e_messages
# Short limits keep the hang and the memory cases quick (a small model needs
# far less).
foreach {file seconds megabytes reason} {
    truncated.ply 3 4096 "the reader stopped after 3 s"
    flipped.ply 60 4096 "the reader crashed*"
    flipped.ase 60 4096 "the reader crashed*"
    truncated.ase 60 4096 "*"
    flipped.glb 60 128 "the reader needed more than 128 MB of memory"
    malformed.off 60 128 "the reader needed more than 128 MB of memory"
    flipped.3ds 60 4096 "the reader crashed*"
    truncated.3ds 60 4096 "the file is cut short: it should hold 10654 bytes and holds 692"
    index_out_of_range.ply 60 4096 "Validation failed: aiMesh::mFaces*::mIndices* is out of range"
} {
    set prefs_reader_time_limit $seconds
    set prefs_reader_memory_limit $megabytes
    import_through_menu [file join $corrupt $file]
    set messages [e2e_messages]
    check_eq "$file: one message" [llength $messages] 1
    check_match "$file: names the file and the reason" "Could not import the file '*$file':\n$reason" [lindex $messages 0]
    check_eq "$file: scene unchanged" [scene_state] $before
}

# A real 3DS file cut where its reader still finds a whole mesh: the part
# is not loaded as if it were the model; the message says the file is cut.
set prefs_reader_time_limit 60
set prefs_reader_memory_limit 4096
set whole /usr/share/assimp/models/3DS/fels.3ds
set cut [file join $e2e(work) fels_cut.3ds]
set fh [open $whole rb]
set bytes [read $fh 3000]
close $fh
set fh [open $cut wb]
puts -nonewline $fh $bytes
close $fh
import_through_menu $cut
set messages [e2e_messages]
check_eq "cut 3DS: one message" [llength $messages] 1
check_match "cut 3DS: names the file and both sizes" \
    "Could not import the file '*fels_cut.3ds':\nthe file is cut short: it should hold [file size $whole] bytes and holds 3000" \
    [lindex $messages 0]
check_eq "cut 3DS: scene unchanged" [scene_state] $before

# Other failures say why as well.
set work $e2e(work)
set empty [file join $work empty.ply]
close [open $empty w]
set junk [file join $work junk.ply]
set fh [open $junk w]
puts $fh "this is not a model"
close $fh
foreach {file reason} [list \
    [file join $work missing.ply] "the file does not exist" \
    $empty "the file is empty" \
    $junk "*" \
] {
    check_eq "[file tail $file] result" [quib load_file $file] 0
    set messages [e2e_messages]
    check_eq "[file tail $file]: one message" [llength $messages] 1
    check_match "[file tail $file]: reason" "Could not import the file '$file':\n$reason" [lindex $messages 0]
}
check_eq "scene still unchanged" [scene_state] $before

# A read that takes long shows the progress bar; Escape stops it without a
# message, and the next import works.
set prefs_reader_time_limit 60
set prefs_reader_memory_limit 4096
set ::bar_seen 0
trace add variable ::progress_value write {apply {args {
    if {$::progress_value > 0} { set ::bar_seen 1 }
}}}
when {$::bar_seen} { key . Escape } "the progress bar of the import"
set start [clock milliseconds]
check_eq "cancelled import result" [quib load_file [file join $corrupt truncated.ply]] 0
set took [expr {[clock milliseconds] - $start}]
check "progress bar shown" {$::bar_seen}
check "escape stopped the reader quickly ($took ms)" {$took < 10000}
check_eq "no message for a cancel" [e2e_messages] {}
check_eq "progress bar hidden again" $progress_value 0
check_eq "scene unchanged after cancel" [scene_state] $before
set cube [file join $work cube.stl]
set fh [open $cube w]
puts $fh "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t"
close $fh
check_eq "next import works" [quib load_file $cube] 1
