# The readers and the writer that only plug-ins reach, called by the test
# plug-in's commands as a real plug-in calls them: LightWave objects and
# scenes, DXF drawings and 3DS files from Debian's test models added to the
# scene as undo steps, messages for files they cannot read, and a 3DS file
# written by the chunk writer read back by the registered 3DS importer and
# by the import library's tool.

set models /usr/share/assimp/models
proc totals {} {
    regexp {Total objects: (\d+) .*surfaces: (\d+) .*vertices: (\d+)} [quib get_info] -> o s v
    return [list $o $s $v]
}
e2e_messages

# LightWave: an object, a scene whose object is a LightWave 6 file.
check_eq "LightWave object" [quib testplug_import_lightwave $models/LWO/LWOB/sphere_with_mat_gloss_10pc.lwo] 1
check_eq "undo label" $undo_label "Undo testplug import"
check_eq "sphere's vertices and surfaces" [lrange [totals] 1 2] {288 266}
check_eq "LightWave 6 object refused" [quib testplug_load_lightwave_object $models/LWS/simple_cube.lwo] none
check_match "its message box" "*LightWave 6 objects are not supported*" [e2e_messages]
check_eq "scene with a LightWave 6 object" [quib testplug_import_lightwave $models/LWS/move_x_oldformat_56.lws] 1
check_match "the object keeps its name" "*simple_cube.lwo*" [quib get_info]
e2e_messages
set junk [file join $e2e(work) junk.lwo]
set fh [open $junk w]
puts $fh "not a model at all"
close $fh
check_eq "not a LightWave file" [quib testplug_import_lightwave $junk] none
check_eq "box names the file" [e2e_messages] [list "'$junk' is not a Lightwave file"]

# DXF: a drawing of 3D faces, then undo takes it out again.
set before [totals]
check_eq "DXF drawing" [quib testplug_import_dxf $models/DXF/PinkEggFromLW.dxf] 1
check_eq "its 288 faces" [expr {[lindex [totals] 1] - [lindex $before 1]}] 288
quib undo
check_eq "undo removes it" [totals] $before
check_eq "the other name reads it too" [quib testplug_load_dxf_file $models/DXF/PinkEggFromLW.dxf] 1
check_eq "a file that is no drawing" [quib testplug_import_dxf $junk] none
check_match "status line says so" "*could not be read as a DXF file*" $status_message

# 3DS: our chunk reader, then our writer read back by the registered importer.
quib clear_all
check_eq "3DS through the chunk reader" [quib testplug_import_3ds $models/3DS/fels.3ds] 1
check_eq "its faces" [lindex [totals] 1] 768
check_eq "3DS that fails" [quib testplug_import_3ds $junk] none
check_match "status line names the file" "*Failed to parse*junk.lwo*" $status_message
check_eq "load_3ds_file answers 1" [quib testplug_load_3ds_file $junk] 1
check_eq "with a message box" [e2e_messages] [list "failed to load 3ds file $junk"]

set out [file join $e2e(work) written.3ds]
check_eq "write_3ds" [quib testplug_write_3ds $out] 1
check_eq "status line" $status_message "export 3DS done."
set info [exec assimp info $out -r 2>@1]
check_match "the import library reads 768 faces" "*Faces:*768*" $info
quib clear_all
check_eq "the registered 3DS importer reads it" [quib load_file $out] 1
check_eq "with the same faces" [lindex [totals] 1] 768

finish
