# A unit cube made with new_cube, its texture coordinates remapped from the
# UV menu (planar from the top, then spherical), and undo and redo of the
# remaps. Corner coordinates are read through a small probe library, since
# no command reports them.

load $env(QUIB_E2E_UVPROBE) Uvprobe

# {x y z u v} per corner, rounded to four places.
proc corners {h} {
    lmap c [e2e_corner_uvs $h] { lmap x $c { format %.4f $x } }
}
proc uvs {h} { lmap c [corners $h] { lrange $c 3 4 } }

set cube [quib new_cube]
check "new_cube gives a handle" {[string is wide -strict $cube] && $cube != 0}
check_eq "named box" [quib object_get_name $cube] box
check "child of the world" {[lsearch -exact [quib object_get_children [quib get_world]] $cube] >= 0}
set before [corners $cube]
check_eq "six quads" [llength $before] 24
check_eq "corners at the unit cube's corners" \
    [lsort -unique [lmap c $before { lmap x [lrange $c 0 2] { format %.4f [expr {abs($x)}] } }]] \
    {{0.5000 0.5000 0.5000}}
set squares {}
for {set i 0} {$i < 24} {incr i 4} { lappend squares [concat {*}[lrange [uvs $cube] $i $i+3]] }
check_eq "every face carries the unit square" [lsort -unique $squares] \
    {{0.0000 0.0000 1.0000 0.0000 1.0000 1.0000 0.0000 1.0000}}

# With nothing selected the entries are greyed and the command records nothing.
set m .mbar.uv.menu.remap
check "remap cascade in the UV menu" {[winfo exists $m]}
check_eq "seven mappings" [lmap i {0 1 2 3 4 5 6} { $m entrycget $i -label }] \
    {{Planar from Front} {Planar from Left} {Planar from Top} {Planar from Back} {Planar from Right} {Planar from Bottom} Spherical}
qb_uv_remap_update_states
check_eq "greyed while nothing is selected" [$m entrycget $::qb_menu_index(uv.remap,top) -state] disabled
set undos $undo_count
quib remap_textures 2
check_eq "nothing selected: no step" $undo_count $undos
check_eq "nothing selected: coordinates kept" [corners $cube] $before

# Planar from the top over the selection's box: u = x + 0.5, v = 0.5 - z.
quib object_select $cube
set undos $undo_count
qb_uv_remap_update_states
check_eq "enabled with a selection" [$m entrycget $::qb_menu_index(uv.remap,top) -state] normal
qb_menu_invoke uv.remap top
check_eq "one step" $undo_count [expr {$undos + 1}]
check_eq "undo label" $undo_label "Undo remap texture coords"
set top [lmap c [corners $cube] {
    lassign $c x y z
    list [format %.4f [expr {$x + 0.5}]] [format %.4f [expr {0.5 - $z}]]
}]
check_eq "planar from the top" [uvs $cube] $top
check_eq "positions untouched" [lmap c [corners $cube] { lrange $c 0 2 }] \
    [lmap c $before { lrange $c 0 2 }]

quib undo
check_eq "undo restores the coordinates" [corners $cube] $before
quib redo
check_eq "redo maps again" [uvs $cube] $top

# Spherical about the box centre: v by latitude; a side face across the
# seam is lifted past 1 rather than stretched over the whole texture.
qb_menu_invoke uv.remap sphere
set ok 1
set all [corners $cube]
for {set i 0} {$i < 24} {incr i 4} {
    set us {}
    set ys {}
    foreach c [lrange $all $i $i+3] {
        lassign $c x y z u v
        lappend us $u
        lappend ys $y
        if {abs($v - ($y > 0 ? 0.6959 : 0.3041)) > 0.0002} { set ok 0 }
    }
    # The top and bottom faces go round the pole and span most of u.
    if {[llength [lsort -unique $ys]] == 1} continue
    set us [lsort -real $us]
    if {[lindex $us end] - [lindex $us 0] >= 0.5} { set ok 0 }
}
check "spherical coordinates" {$ok}
quib undo
check_eq "undo the spherical remap" [uvs $cube] $top
quib undo
check_eq "undo the planar remap" [corners $cube] $before
check_eq "no message boxes" [e2e_messages] {}
