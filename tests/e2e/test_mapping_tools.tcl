# The mapping tool plug-ins in the running program: Tools > "Bas relief from
# texture..." refuses without textures, lists the loaded ones by name as
# typed, and adds a relief; the UV menu's tools hold "UV mapping extras..."
# (coordwrap's dialog) and the flat mapper's three entries. Every change is
# taken back and made again from the Edit menu.
load $env(QUIB_E2E_UVPROBE) Uvprobe

proc corners {h} { lmap c [e2e_corner_uvs $h] { lmap x $c { format %.4f $x } } }
proc entry_of {menu label} {
    set m [qb_menu_widget $menu]
    for {set i 0} {$i <= [$m index end]} {incr i} {
        if {[$m type $i] eq "command" && [$m entrycget $i -label] eq $label} { return $i }
    }
    return ""
}
proc invoke_entry {menu label} {
    set i [entry_of $menu $label]
    check "$menu has $label" {$i ne ""}
    if {$i ne ""} { [qb_menu_widget $menu] invoke $i }
    update
}
proc edit {tag} {
    .mbar.edit.menu invoke $::qb_menu_index(edit,$tag)
    update
}

# ---------------------------------------------------------------- bas relief

invoke_entry tools "Bas relief from texture..."
check_match "no textures: refused" "depthmold : no textures are loaded.*" [lindex [e2e_messages] end]
check "no dialog" {![winfo exists .wyndepthmold]}

# Two textures made by ImageMagick, one with Tcl's special characters in its name.
set plain [file join $e2e(work) ramp.png]
exec convert -size 6x4 gradient:white-black $plain
set odd [file join $e2e(work) {odd[set ::ran 1]$env"q".png}]
exec convert -size 2x2 xc:green $odd
quib add_new_texture $plain ramp
quib add_new_texture $odd odd
invoke_entry tools "Bas relief from texture..."
check "the dialog is open" {[winfo viewable .wyndepthmold]}
set list $UI(wyndepthmoldlisttex)
check_eq "textures listed by id, names as typed" [$list get 0 end] [list $plain $odd]
check "no name ran as a script" {![info exists ::ran]}

set before [llength [world_children]]
$list selection clear 0 end
$list selection set 0
set wyndepthmold_opt(size) 5
set wyndepthmold_opt(height) 2
set wyndepthmold_opt(vertices) 1000
.wyndepthmold.buttons.apply invoke
update
check_eq "one relief added" [llength [world_children]] [expr {$before + 1}]
set relief [lindex [world_children] end]
check_eq "6 x 4 vertices" [llength [quib object_get_vertices $relief]] 24
check_eq "5 x 3 quads" [llength [quib object_get_surfaces $relief]] 15
check_eq "undo label" $undo_label "Undo bas relief from texture"
check_match "dialog says so" "Relief added*" [.wyndepthmold.state cget -text]
edit undo
check_eq "undone" [llength [world_children]] $before
edit redo
check_eq "redone" [llength [world_children]] [expr {$before + 1}]
.wyndepthmold.buttons.close invoke
check "closed" {![winfo exists .wyndepthmold]}

# ---------------------------------------------------------------- coordwrap

set cube [quib new_cube]
quib set_select_mode 1
quib clear_selection
quib object_select $cube
quib set_select_mode 2
invoke_entry uv.tools "UV mapping extras..."
check "the coordwrap dialog is open" {[winfo viewable .wyncoordwrap]}
.wyncoordwrap.style.s1 invoke
set start [corners $cube]
.wyncoordwrap.buttons.apply invoke
update
set xs [lmap c $start { lindex $c 0 }]
set ys [lmap c $start { lindex $c 1 }]
set x0 [tcl::mathfunc::min {*}$xs]
set dx [expr {[tcl::mathfunc::max {*}$xs] - $x0}]
set y0 [tcl::mathfunc::min {*}$ys]
set dy [expr {[tcl::mathfunc::max {*}$ys] - $y0}]
set planar 1
foreach c [corners $cube] {
    lassign $c x y z u v
    if {abs($u - ($x - $x0) / $dx) > 1e-3 || abs($v - ($y - $y0) / $dy) > 1e-3} { set planar 0 }
}
check "planar X/Y: u = x, v = y over the box" {$planar}
check_eq "coordwrap undo label" $undo_label "Undo uv map"
set mapped [corners $cube]
edit undo
check_eq "coordinates back" [corners $cube] $start
edit redo
check_eq "mapped again" [corners $cube] $mapped

# A global mapping with a word that is no number: the dialog says so.
.wyncoordwrap.style.s11 invoke
set wyncoordwrap_opt(rotate) abc
.wyncoordwrap.buttons.apply invoke
check_match "bad number named" "*Rotate*needs a number*" [.wyncoordwrap.state cget -text]
check_eq "nothing changed" [corners $cube] $mapped
set wyncoordwrap_opt(rotate) 0
.wyncoordwrap.buttons.close invoke

# ---------------------------------------------------------------- flat mapper

# With the texture-coordinate editor open, its own step follows each tool.
menu_entry uv editor
update

foreach label {"Planar Map by Surface Material" "Fit UV Coordinates to Map" "Adjust UVs for Bilinear Filter"} {
    check "UV tools has $label" {[entry_of uv.tools $label] ne ""}
}
invoke_entry uv.tools "Adjust UVs for Bilinear Filter"
set inside 1
foreach c [corners $cube] {
    lassign $c x y z u v
    if {$u < 0.03 || $u > 0.97 || $v < 0.03 || $v > 0.97} { set inside 0 }
}
check "shrunk to 1/32 .. 31/32" {$inside}
check_eq "the editor's step last" $undo_label "Undo move texture coords"
edit undo
edit undo
check_eq "adjust undone" [corners $cube] $mapped

invoke_entry uv.tools "Planar Map by Surface Material"
set fitted 1
foreach c [corners $cube] {
    lassign $c x y z u v
    if {$u < -1e-4 || $u > 1.0001 || $v < -1e-4 || $v > 1.0001} { set fitted 0 }
}
check "laid out inside the unit square" {$fitted}
# Three steps: the layout, its fit, and the editor's own.
check_eq "the editor's step" $undo_label "Undo move texture coords"
edit undo
check_eq "then the fit" $undo_label "Undo Fit to uv map"
edit undo
check_eq "then the layout" $undo_label "Undo Planar map by material"
edit undo
check_eq "all undone" [corners $cube] $mapped
check_eq "no message box" [lrange [e2e_messages] 1 end] {}
finish
