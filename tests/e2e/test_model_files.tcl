# Model files through the File menu: a file named on the command line is
# loaded at start-up and becomes the save file; Save As, Save, New and Open
# go through the file choosers; a malformed file is refused with one message
# and leaves the scene as it was.
# e2e-args: qb/startup_quad.qb
# e2e-wait: $::savefile_name ne ""

proc world_names {} {
    set names {}
    foreach o [quib object_get_children [quib get_world]] {
        lappend names [quib object_get_name $o]
    }
    return $names
}

proc file_entry {tag} {
    .mbar.file.menu invoke [qb_menu_find file $tag]
}

# Start-up: the relative name was taken from the folder the program started in.
check_eq "command-line file loaded" [world_names] {{startup quad}}
check_match "save file is the command-line file" {*/fixtures/qb/startup_quad.qb} $savefile_name
check_eq "loaded scene has no unsaved changes" $unsaved_changes 0
# Open, Save As and Import start in the folder of the file just loaded.
set loaded_dir [file dirname $savefile_name]
foreach kind {load save import} {
    check_eq "$kind chooser starts in the loaded file's folder" [qb_chooser_folder $kind] $loaded_dir
}

# Save As through the chooser.
set saved [file join $e2e(work) saved.qb]
e2e_answer_choosers $saved
file_entry saveas
check "save as wrote the file" [file exists $saved]
check_eq "save file follows save as" $savefile_name $saved
set fh [open $saved]
set text [read $fh]
close $fh
check_match "written as a model file" "QUIBb\n*name \"startup quad\"*" $text

# A change (an import, one undo step) marks the scene; Save writes to the
# save file without asking.
check_eq "import result" [quib load_file $saved] 1
check_eq "change marks the scene" $unsaved_changes 1
e2e_answer_choosers
file_entry save
check_eq "save clears the mark" $unsaved_changes 0
check_eq "saved scene has both objects" [llength [quib object_get_children [quib get_world]]] 2

# New: nothing to ask about after the save; the scene empties.
file_entry new
check_eq "new scene is empty" [world_names] {}
check_eq "new scene has no save file" $savefile_name ""

# Open through the chooser.
e2e_answer_choosers $saved
file_entry open
check_eq "open loads the saved scene" [llength [quib object_get_children [quib get_world]]] 2
check_eq "open names the save file" $savefile_name $saved

# A file that cannot be read on: one message naming the file and the line;
# nothing added.
set bad [file join $e2e(work) bad.qb]
set fh [open $bad w]
puts -nonewline $fh "QUIBb\nOBJECT world\nkids 1\nOBJECT poly\nnumvert 2\n0.000000 0 0\n1 0\n"
close $fh
e2e_messages
set before [world_names]
check_eq "malformed import result" [quib load_file $bad] 0
set messages [e2e_messages]
check_eq "one message" [llength $messages] 1
check_match "message names file and line" "*bad.qb, line 7: expected three numbers*" [lindex $messages 0]
check_eq "scene unchanged" [world_names] $before

# A file with a corner out of range: the rest is loaded, and one message
# names the file and the fault.
set faulty [file join $e2e(work) faulty.qb]
set fh [open $faulty w]
puts -nonewline $fh "QUIBb\nOBJECT world\nkids 1\nOBJECT poly\nname \"kept\"\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\n\
numsurf 1\nrefs 3\n0 0 0\n7 0 0\n2 0 0\nkids 0\n"
close $fh
check_eq "faulty import result" [quib load_file $faulty] 1
set messages [e2e_messages]
check_eq "one message for the faults" [llength $messages] 1
check_match "message names the file and the fault" \
    "*faulty.qb was loaded without the parts*line 13 - surface's vertex index out of range (7)*" [lindex $messages 0]
check_eq "the rest is loaded" [expr {"kept" in [world_names]}] 1

# Import through the chooser adds to the scene.
e2e_answer_choosers $saved
file_entry import
check_eq "import adds the file's objects" [llength [quib object_get_children [quib get_world]]] 5

# File > Open of a file that cannot be read, over unsaved changes (the
# question answered No): the scene, its undo history, its file name, its
# unsaved changes and the palette stay; one message says why and the
# status line says that the open failed.
set empty [file join $e2e(work) empty.qb]
close [open $empty w]
set fh [open $saved rb]
set text [read $fh]
close $fh
set truncated [file join $e2e(work) truncated.qb]
set cut [string first "\n" $text [expr {[string first "refs " $text] + 8}]]
set fh [open $truncated wb]
puts -nonewline $fh [string range $text 0 $cut]
close $fh
set unreadable [file join $e2e(work) notes.txt]
set fh [open $unreadable w]
puts $fh "not a model"
close $fh
# A file of another format whose reader fails after it has met a material
# the palette does not hold (the palette was changed first): COLLADA with a
# material and no geometry.
set no_geometry [file join $e2e(work) material_only.dae]
set fh [open $no_geometry w]
puts $fh {<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <library_effects><effect id="fx"><profile_COMMON><technique sid="t"><phong>
    <diffuse><color>0.91 0.12 0.13 1</color></diffuse>
  </phong></technique></profile_COMMON></effect></library_effects>
  <library_materials><material id="red" name="red"><instance_effect url="#fx"/></material></library_materials>
  <library_visual_scenes><visual_scene id="s"><node id="n" name="empty"/></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>}
close $fh
proc palette_state {} {
    set out {}
    for {set i 0} {[set m [quib palette_get_material $i]] ne ""} {incr i} {
        lappend out [quib entity_get_value $m diffuse]
    }
    return $out
}
quib set_palette_entry 3 0.2 0.4 0.6 0.2 0.2 0.2 0 0 0 0.2 0.2 0.2 128 0
set scene [list [world_names] $undo_count $undo_label $unsaved_changes $savefile_name [wm title .] \
    [palette_state]]
check_match "the title shows the unsaved scene" "\\*Quib - saved.qb*" [lindex $scene 5]
foreach {what name} [list "an empty file" $empty "a truncated file" $truncated "a file of no model format" $unreadable \
        "a COLLADA file without geometry" $no_geometry] {
    e2e_messages
    e2e_questions
    e2e_answer_questions no
    e2e_answer_choosers $name
    file_entry open
    check_eq "open of $what asked about the changes first" [llength [e2e_questions]] 1
    check_eq "open of $what: one message" [llength [e2e_messages]] 1
    check_eq "open of $what: the status says so" $status_message "could not import $name"
    check_eq "open of $what leaves the scene and the palette" \
        [list [world_names] $undo_count $undo_label $unsaved_changes $savefile_name [wm title .] \
             [palette_state]] $scene
}
check_eq "undo still takes back the import" [list [quib undo] [llength [world_names]]] {{} 3}
quib redo

# File > Open of a model of another format: it becomes the scene but not
# the file Save writes to, so Save asks for a name and the opened file keeps
# its own format.
set other [file join $e2e(work) test1.3ds]
file copy -force /usr/share/assimp/models/3DS/test1.3ds $other
set other_size [file size $other]
e2e_questions
e2e_answer_questions no
e2e_answer_choosers $other
file_entry open
check_eq "the 3DS model is the scene" [llength [world_names]] 9
check_eq "an opened 3DS file is no save file" $savefile_name ""
set resaved [file join $e2e(work) from3ds.qb]
e2e_answer_choosers $resaved
file_entry save
check_eq "Save asked for a name and wrote there" [list [file exists $resaved] $savefile_name] [list 1 $resaved]
check_eq "the opened 3DS file is as it was" [file size $other] $other_size
quib load_file $saved

# New over unsaved changes asks first; answering No discards them.
e2e_questions
e2e_answer_questions no
file_entry new
check_eq "new asks about the unsaved changes" [llength [e2e_questions]] 1
check_eq "new after no" [world_names] {}

# Scene files are opened from where they were last opened or saved: after
# an Open in one folder and a Save As into another, Open starts in the
# second; exports keep their own folder.
set elsewhere [file join $e2e(work) elsewhere]
file mkdir $elsewhere
e2e_answer_choosers $saved
file_entry open
e2e_answer_choosers [file join $e2e(work) exported.obj]
get_exportfilename "Export" {{{Wavefront} {.obj}}} .obj
e2e_answer_choosers [file join $elsewhere moved.qb]
file_entry saveas
check_eq "Open starts where Save As wrote" [qb_chooser_folder load] $elsewhere
check_eq "the export folder is its own" [qb_chooser_folder export] $e2e(work)

finish
