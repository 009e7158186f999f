# What the front view shows after a vertex drag of a whole cube, plain and
# with a subdivided copy: the release has to redraw the views once the
# vertices sit at their new places, so the cube (or its smoothed copy) and
# the selection box with its handles are drawn where the drag left them,
# not where the press found them.

load $env(QUIB_E2E_VIEWPROBE) Viewprobe
wm geometry . 1200x1000
update
set prefs_gridsnap 0

set widget [qb_view_widget front]
proc at {x y z} { e2e_view_xy 1 $x $y $z }

proc drag {p q} {
    lassign $p x1 y1
    lassign $q x2 y2
    event generate $::widget <Motion> -x $x1 -y $y1
    event generate $::widget <ButtonPress-1> -x $x1 -y $y1
    event generate $::widget <Motion> -x [expr {($x1 + $x2) / 2}] -y [expr {($y1 + $y2) / 2}] -state 256
    event generate $::widget <Motion> -x $x2 -y $y2 -state 256
    event generate $::widget <ButtonRelease-1> -x $x2 -y $y2 -state 256
    update
}

# Whether a pixel is near the box's colour (col_selvert).
proc is_box_colour {rgb} {
    foreach x $rgb y [rgb_of $::prefs_col_selvert] { if {abs($x - $y) > 40} { return 0 } }
    return 1
}
# The pixel at the box's top-right corner handle for a box whose top-right
# corner is at (x, y) in the front view: the box is drawn
# prefs_boundbox_space pixels out, the handle square centred on its corner
# (a few pixels inside it is still the handle).
proc corner_handle {img x y} {
    lassign [at $x $y 0] px py
    set d [expr {$::prefs_boundbox_space - 4}]
    $img get [expr {$px + $d}] [expr {$py - $d}]
}

foreach level {0 2} {
    quib clear_all
    set cube [quib new_cube]
    quib reset_views
    quib set_select_mode 1
    quib clear_selection
    quib object_select $cube
    for {set i 0} {$i < $level} {incr i} { quib adjust_subdivision_level 1 }
    quib set_select_mode 3
    quib select_all
    quib set_draw_mode move
    update
    set img [view_image front]
    check "level $level: the box's corner handle before the drag" [is_box_colour [corner_handle $img 0.5 0.5]]
    image delete $img

    drag [at 0 0 0] [at 0.5 0.5 0]
    check_eq "level $level: the selection moved" [quib get_selection_centre] {0.5 0.5 0}

    set img [view_image front]
    check "level $level: the corner handle drawn at the new place" [is_box_colour [corner_handle $img 1 1]]
    check "level $level: none left at the old place" {![is_box_colour [corner_handle $img 0.5 0.5]]}
    # The centre of the moved cube or of its smoothed copy is drawn filled;
    # the old centre's corner, left bare by the move, is not.
    lassign [at 0.5 0.5 0] cx cy
    check "level $level: the model drawn at the new place" {![is_background [$img get $cx $cy]]}
    lassign [at -0.33 -0.37 0] ox oy
    check "level $level: nothing drawn at the old place" {[is_background [$img get $ox $oy]]}
    image delete $img
}
finish
