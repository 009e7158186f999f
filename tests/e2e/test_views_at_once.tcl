# The four views of a large scene draw at once, each on a thread of its
# own: every view shows the same picture as when the views draw one after
# the other, with two materials, with selected surfaces, after an edit
# that rebuilds the drawing arrays and subdivided; a scene of a few surfaces, a plug-in's
# drawing hook and a single thread keep drawing one view at a time.

load $env(QUIB_E2E_VIEWPROBE) Viewprobe
set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures]
wm geometry . 1000x800
update

# A grid of side x side quads, heights in steps, rows in two materials.
proc write_grid {file side} {
    set f [open $file w]
    puts $f "QUIBb"
    puts $f {MATERIAL "one" rgb 1 1 1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.2 0.2 0.2  shi 128  trans 0}
    puts $f {MATERIAL "two" rgb 0.9 0.3 0.1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.2 0.2 0.2  shi 20  trans 0}
    puts $f "OBJECT world\nkids 1\nOBJECT poly\nname \"grid\"\ncrease 45.000000"
    puts $f "numvert [expr {($side + 1) * ($side + 1)}]"
    for {set j 0} {$j <= $side} {incr j} {
        for {set i 0} {$i <= $side} {incr i} {
            puts $f "[expr {$i * 0.25}] [expr {$j * 0.25}] [expr {(($i * 7 + $j * 3) % 5) * 0.05}]"
        }
    }
    puts $f "numsurf [expr {$side * $side}]"
    for {set j 0} {$j < $side} {incr j} {
        for {set i 0} {$i < $side} {incr i} {
            set a [expr {$j * ($side + 1) + $i}]
            set b [expr {$a + 1}]
            set c [expr {$b + $side + 1}]
            set d [expr {$a + $side + 1}]
            puts $f "SURF 0x30\nmat [expr {($j / 8) % 2}]\nrefs 4\n$a 0 0\n$b 1 0\n$c 1 1\n$d 0 1"
        }
    }
    puts $f "kids 0"
    close $f
}

set views {top front left 3d}

# Every view's picture as the X server shows it, after one redraw of all.
proc pictures {} {
    quib redraw_all
    update
    set all {}
    foreach name $::views {
        set img [view_image $name]
        lappend all [$img data]
        image delete $img
    }
    return $all
}

# The pictures drawn at once (four threads) and one view at a time (one),
# with how often the views drew at once for each.
proc both_ways {} {
    set before [e2e_workers 4]
    set at_once [pictures]
    set during [expr {[e2e_workers 1] - $before}]
    set in_turn [pictures]
    set after [expr {[e2e_workers 0] - $before - $during}]
    return [list $at_once $in_turn $during $after]
}

proc check_same {what} {
    lassign [both_ways] at_once in_turn during after
    check "$what: the views drew at once" {$during >= 1}
    check_eq "$what: not at once with one thread" $after 0
    foreach name $::views a $at_once b $in_turn {
        check "$what: view $name shows the same picture" {$a eq $b}
    }
}

set grid [file join $e2e(work) grid96.qb]
write_grid $grid 96
quib load_qb $grid
quib reset_views
update
check_same "grid of 9216 quads"

# Some surfaces selected: drawn over the scene by every view.
set object [lindex [world_children] 0]
quib set_select_mode 1
quib object_select $object
quib set_select_mode 2
quib select_all
check_same "all surfaces selected"

# An edit that rebuilds the arrays.
quib set_select_mode 1
quib object_select $object
quib move 0 0 0.5
check_same "after a move"

# Subdivided: the views show the smooth copy and its cage lines.
object_subdivision_level 1
update
check_same "subdivided once"
object_subdivision_level -1
update

# A small scene draws one view at a time.
quib clear_all
quib load_qb [file join $fixtures qb two_cubes.qb]
update
set before [e2e_workers 4]
pictures
check_eq "two cubes: one view at a time" [expr {[e2e_workers 0] - $before}] 0

# A plug-in's drawing hook runs on the main thread: one view at a time.
quib load_qb $grid
update
e2e_scene_passes
set before [e2e_workers 4]
pictures
check_eq "with a drawing hook: one view at a time" [expr {[e2e_workers 0] - $before}] 0
check "the hook saw every view draw" {[llength [e2e_scene_passes]] >= 8}

finish
