# Quake 3 levels, RWX and vector files through the importers; the MD2,
# DIVE, DVS, MASSIVE, POV-Ray and RenderMan entries of the Export menu; a
# walk-mode camera's scene rendered by povray; the exporters' preferences
# in the Preferences dialog.

proc write_file {name text} {
    set f [file join $::e2e(work) $name]
    set fh [open $f w]
    puts -nonewline $fh $text
    close $fh
    return $f
}
set fixtures [file normalize [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures exchange]]

foreach {name want} {x.bsp yes x.rwx yes x.vec yes x.R2V yes} {
    check_eq "recognised $name" [quib file_is_recognized_geometry $name] $want
}

# Imports: the level gives an object per texture, the script a group.
check_eq "import level" [quib load_file [file join $fixtures level.bsp]] 1
check_eq "level's objects" [llength [world_children]] 2
check_eq "import RWX" [quib load_file [write_file s.rwx "ClumpBegin\nVertex 0 0 0\nVertex 1 0 0\nVertex 0 1 0\nTriangle 1 2 3\nClumpEnd\n"]] 1
check_eq "import VEC" [quib load_file [write_file l.vec "2\n0 0 1 1\n# end\n"]] 1
check_eq "objects after imports" [llength [world_children]] 4

# Malformed files: one message naming the file, nothing added.
foreach {name text pattern} {
    bad.vec "2\n0 0 1\n" "*bad.vec*float pair*"
    bad.bsp "IBSP" "*bad.bsp is not a Quake 3 level*"
} {
    e2e_messages
    check_eq "malformed $name" [quib load_file [write_file $name $text]] 0
    check_match "message for $name" $pattern [lindex [e2e_messages] 0]
    check_eq "nothing added for $name" [llength [world_children]] 4
}

# The Export menu's entries.
set m .mbar.file.menu.export
set labels {}
for {set i 0} {$i <= [$m index end]} {incr i} {
    if {[$m type $i] eq "command"} { lappend labels [$m entrycget $i -label] }
}
foreach want {"Quake MD2 ( .md2 )..." "Dive ( .vr )..." "DVS ( .dvs )..." "Massive ( .massive )..."
              "Povray ( .pov )..." "Renderman ( .rib )..."} {
    check "export menu has $want" [expr {$want in $labels}]
}

# Exports by id.
foreach {id name files} {QUAKEMD2 out.md2 {out.md2} DIVE out.vr {out.vr} DVS out.dvs {out.dvs.vmf out.dvs.vgf}
                         MASSIVE out.massive {out.massive} RENDERMAN out.rib {out.rib}} {
    check_eq "export $id" [quib exporter_write_file $id [file join $e2e(work) $name]] OK
    foreach f $files { check "export $id wrote $f" [file exists [file join $e2e(work) $f]] }
}

# POV-Ray through the menu and the chooser, the 3D view walking.
quib view_fit_all 3
quib view_camera_set_walk 3 1
set pov [file join $e2e(work) walk.pov]
e2e_answer_choosers $pov
$m invoke [expr {[$m index end] - [llength $labels] + 1 + [lsearch -exact $labels "Povray ( .pov )..."]}]
check "pov written" [file exists $pov]
set fh [open $pov]
set text [read $fh]
close $fh
check "walk mode: no rotate in the union" [expr {[string first "\trotate" $text] < 0}]
if {[auto_execok povray] ne ""} {
    set png [file join $e2e(work) walk.png]
    check_eq "povray renders it" [catch {exec povray +W64 +H64 -D +I$pov +O$png 2>@1} out] 0
    check "picture is not all background" [expr {[exec identify -format %k $png] > 1}]
}
quib view_camera_set_walk 3 0

# The exporters' preferences have their page.
show_preferences_dialog
set pages {}
foreach tab [.prefs.book tabs] { lappend pages [.prefs.book tab $tab -text] }
check "Export page" [expr {"Export" in $pages}]
qbprefs_close

finish
