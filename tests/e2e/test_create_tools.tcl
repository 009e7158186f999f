# The create tools in the front view with real button and motion events:
# a polygon clicked corner by corner and ended with the right button, a
# click in the box tool, a drag in the sphere tool; each undone. Then the
# Surface menu's bevel, indent, thicken and triangulate on a square.

load $env(QUIB_E2E_VIEWPROBE) Viewprobe
wm geometry . 1200x1000
update
set prefs_undo_levels2 10000
set prefs_gridsnap 0
set prefs_snap_near 0
quib reset_views
update

set widget [qb_view_widget front]
proc at {x y} { e2e_view_xy 1 $x $y 0 }

proc click {p {button 1}} {
    lassign $p x y
    event generate $::widget <Motion> -x $x -y $y
    event generate $::widget <ButtonPress-$button> -x $x -y $y
    event generate $::widget <ButtonRelease-$button> -x $x -y $y
    update
}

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

proc rounded {numbers {step 0.05}} {
    set out {}
    foreach v $numbers { lappend out [format %g [expr {round($v / $step) * $step}]] }
    return $out
}

# The world's objects by name.
proc names {} {
    set out {}
    foreach o [world_children] { lappend out [quib object_get_name $o] }
    return $out
}

# ---------------------------------------------------------------- polygon

quib set_draw_mode polygon
set before $undo_count
click [at 0 0]
check_eq "first click: the step new object" $undo_label "Undo new object"
click [at 1 0]
check_eq "second click: add vertex" $undo_label "Undo add vertex"
click [at 1 1]
click [at 1 1] 3
check_eq "right button: the drawing ends" $undo_label "Undo end object drawing"
check_eq "four steps" [expr {$undo_count - $before}] 4
check_eq "one object poly" [names] poly
set poly [lindex [world_children] 0]
check_eq "three corners" [llength [quib object_get_vertices $poly]] 3
check_eq "one surface" [llength [quib object_get_surfaces $poly]] 1
check_eq "the object ends selected" [quib selection_get_num_objects] 1
check_eq "the tool returns to move" $qb_draw_mode move
quib undo
quib undo
check_eq "undo of add vertex" [llength [quib object_get_vertices $poly]] 2
quib undo
quib undo
check_eq "undo of new object: nothing left" [world_children] {}

# ---------------------------------------------------------------- box

quib set_draw_mode box
set before $undo_count
click [at 1 0.5]
check_eq "box click: one step add box" [list [expr {$undo_count - $before}] $undo_label] {1 {Undo add box}}
check_eq "a unit cube centred on the click" [list [rounded [quib get_selection_centre]] \
    [rounded [quib get_selection_size]]] {{1 0.5 0} {1 1 1}}
check_eq "box: back to move" $qb_draw_mode move
quib undo
check_eq "box undone" [world_children] {}

# ---------------------------------------------------------------- sphere

quib set_draw_mode sphere
drag [at -1 -1] [at 1 1]
check_eq "sphere: one object" [llength [world_children]] 1
set size [rounded [quib get_selection_size] 0.1]
check_eq "sphere of the dragged size" [lrange $size 0 1] {2 2}
check_eq "sphere: as deep as its mean extent" [lindex $size 2] 2
check_eq "sphere: step name" $undo_label "Undo add sphere"
quib undo
check_eq "sphere undone" [world_children] {}

# ---------------------------------------------------------------- Surface menu

quib set_draw_mode polygon
click [at 0 0]
click [at 1 0]
click [at 1 1]
click [at 0 1]
click [at 0 1]
quib set_select_mode 2
quib select_all
set entries {bevel Bevel indent Indent triangulate Triangulate}
foreach {tag label} $entries {
    set before $undo_count
    menu_entry surface $tag
    update
    check_eq "$label from the menu: one step" [expr {$undo_count - $before}] 1
    quib undo
}
# Thicken works on whole objects: with surfaces selected it says so before
# asking for values. (Should a dialog open, it is closed after a moment and
# noted.)
set asked_dialog [next_dialog]
set ::thicken_asked 0
after 300 {
    if {[winfo exists $asked_dialog]} { set ::thicken_asked 1; destroy $asked_dialog }
}
set before $undo_count
menu_entry surface thicken
after 400 {set waited 1}; vwait waited
check_eq "thicken in surface mode asks nothing" $::thicken_asked 0
check_eq "thicken in surface mode says why" $::status_message "Thicken: no objects selected"
check_eq "thicken in surface mode records nothing" $undo_count $before
quib set_select_mode 1
quib select_all
set before $undo_count
quib selected_thicken 1 0.5
check_eq "thicken: one step" [list [expr {$undo_count - $before}] $undo_label] {1 {Undo thicken}}

finish
