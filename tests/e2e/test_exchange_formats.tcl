# Exchange formats in the running program: import through the registered
# importers (the import library's formats, 3DS, TRI), the Export menu's
# entries, an export through the KML settings dialog and the chooser, and
# exports read back.

proc export_labels {} {
    set m .mbar.file.menu.export
    set labels {}
    for {set i 0} {$i <= [$m index end]} {incr i} {
        if {[$m type $i] eq "command"} { lappend labels [$m entrycget $i -label] }
    }
    return $labels
}

set models /usr/share/assimp/models
foreach {name want} {x.off yes x.PLY yes x.3ds yes x.tri yes x.dae yes x.ndo yes x.qqq no} {
    check_eq "recognised $name" [quib file_is_recognized_geometry $name] $want
}

# Import: one object each, one undo step each.
check_eq "import OFF" [quib load_file $models/OFF/Cube.off] 1
check_eq "OFF gives one object" [llength [world_children]] 1
# The 3DS test model has nine top-level nodes.
check_eq "import 3DS" [quib load_file $models/3DS/test1.3ds] 1
check_eq "3DS gives nine objects" [llength [world_children]] 10
set tri [file join $e2e(work) two.tri]
set fh [open $tri w]
puts $fh "0 0 0  1 0 0  1 1 0  0xff0000\n1 1 0  0 1 0  0 0 0  0x00ff00"
close $fh
check_eq "import TRI" [quib load_file $tri] 1
check_eq "objects after imports" [llength [world_children]] 11

# A malformed TRI file: a message naming the file, nothing added.
set bad [file join $e2e(work) bad.tri]
set fh [open $bad w]
puts $fh "0 0 0  1 0 0  1 1"
close $fh
e2e_messages
check_eq "malformed import" [quib load_file $bad] 0
check_match "message names the file and line" "*bad.tri*line 1:*" [lindex [e2e_messages] 0]
check_eq "nothing added" [llength [world_children]] 11

# The Export menu has one entry per exporter.
set labels [export_labels]
foreach want {"3D Studio ( .3ds )..." "Google Earth KML ( .kml )..." "OpenGL Display List ( .cxx )..."
              "STL ASCII ( .stl )..." "STL Binary ( .stl )..." "Triangle ( .tri )..."} {
    check "export menu has $want" [expr {$want in $labels}]
}

# Exports by id.
foreach {id name} {STLBIN out.stl 3DS out.3ds TRI out.tri OPENGLDL out.cxx} {
    set f [file join $e2e(work) $name]
    check_eq "export $id" [quib exporter_write_file $id $f] OK
    check "export $id wrote" [file exists $f]
}
check_eq "binary STL size" [file size [file join $e2e(work) out.stl]] [expr {84 + 50 * (12 + 108 + 2)}]

# The 3DS file reads back with every triangle.
set before [llength [world_children]]
check_eq "3DS reads back" [quib load_file [file join $e2e(work) out.3ds]] 1
check "3DS adds objects" [expr {[llength [world_children]] > $before}]

# KML through the menu: the settings dialog (current values filled in),
# then the chooser.
set kml [file join $e2e(work) place.kml]
e2e_answer_choosers $kml
when_shown [next_dialog] {
    set d [dialog]
    set ::seen_longitude [$d.body.e0 get]
    $d.body.e0 delete 0 end
    $d.body.e0 insert 0 12.5
    $d.body.e4 delete 0 end
    $d.body.e4 insert 0 "Fish & <Chips>"
    key $d.body.e0 Return
}
set i [lsearch -exact $labels "Google Earth KML ( .kml )..."]
.mbar.file.menu.export invoke [expr {[.mbar.file.menu.export index end] - [llength $labels] + 1 + $i}]
check "kml written" [file exists $kml]
check_eq "longitude filled in" $::seen_longitude 0
set fh [open $kml]
set text [read $fh]
close $fh
check_match "name escaped" "*<name>Fish &amp; &lt;Chips&gt;</name>*" $text
check_match "longitude used" "*<longitude>12.500000</longitude>*" $text
check_eq "xmllint accepts the KML" [catch {exec xmllint --noout $kml}] 0

finish
