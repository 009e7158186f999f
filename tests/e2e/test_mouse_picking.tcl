# Selecting with the mouse in the views, by real button and motion events on
# the view widgets: clicks and rubber bands in each select mode, by
# transparent (OpenGL selection) and opaque (colour-coded) picking, with the
# modifiers that add and remove, painting, one undo step per change, and a
# band over more names than the first select buffer holds.
#
# The fixture: a unit cube "front cube" at z 0.5..1.5 and a half-size cube
# "back cube" at z -1.25..-0.75 behind it, both centred on the z axis: in the
# front view the back cube is wholly hidden behind the front one; in the top
# view the two lie apart.

load $env(QUIB_E2E_VIEWPROBE) Viewprobe
set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures]
wm geometry . 1200x1000
update
set prefs_undo_levels2 10000
quib load_qb [file join $fixtures qb two_cubes.qb]
quib reset_views
update

set view(top) 0
set view(front) 1
set widget(top) [qb_view_widget top]
set widget(front) [qb_view_widget front]

# Window pixel of a model point in a pane.
proc at {pane x y z} { e2e_view_xy $::view($pane) $x $y $z }

# Modifier state words of the events: Shift, Control, Alt (Mod1).
array set mods {none 0 shift 1 ctrl 4 alt 8 ctrlshift 5}

# A press, motion through the middle to the end, and the release.
proc drag {pane p q {mod none} {button 1}} {
    set w $::widget($pane)
    lassign $p x1 y1
    lassign $q x2 y2
    set state $::mods($mod)
    event generate $w <Motion> -x $x1 -y $y1 -state $state
    event generate $w <ButtonPress-$button> -x $x1 -y $y1 -state $state
    set held [expr {$state | (128 << $button)}]
    event generate $w <Motion> -x [expr {($x1 + $x2) / 2}] -y [expr {($y1 + $y2) / 2}] -state $held
    event generate $w <Motion> -x $x2 -y $y2 -state $held
    event generate $w <ButtonRelease-$button> -x $x2 -y $y2 -state $held
    update
}

proc click {pane p {mod none} {button 1}} {
    set w $::widget($pane)
    lassign $p x y
    set state $::mods($mod)
    event generate $w <ButtonPress-$button> -x $x -y $y -state $state
    event generate $w <ButtonRelease-$button> -x $x -y $y -state [expr {$state | (128 << $button)}]
    update
}

proc counts {} {
    list [quib selection_get_num_objects] [quib selection_get_num_surfaces] \
        [quib selection_get_num_vertices]
}

proc names {} {
    set n {}
    foreach o [quib get_selected_objects] { lappend n [quib object_get_name $o] }
    return [lsort $n]
}

proc centre {} {
    set c {}
    foreach v [quib get_selection_centre] { lappend c [format %.3g $v] }
    return $c
}

proc pick_method {method} {
    set ::prefs_select_transparent [expr {$method eq "transparent"}]
}

set modes {tree 0 object 1 surface 2 vertex 3}

# ---------------------------------------------------------------- table

# pane, select mode, method, action (click or band) and model points (z
# unused in the front view, y unused in the top view) -> the counts of
# (objects surfaces vertices) after it, and the selection's centre ("" when
# not checked). The selection is cleared before each row.
set hidden_corner {0.25 0.25 0}
set rows {
    front vertex  transparent click {0.25 0.25 0}                    {0 0 1}  {0.25 0.25 -0.75}
    front vertex  opaque      click {0.25 0.25 0}                    {0 0 0}  ""
    front vertex  transparent band  {{-0.4 -0.4 0} {0.4 0.4 0}}      {0 0 8}  {0 0 -1}
    front vertex  opaque      band  {{-0.4 -0.4 0} {0.4 0.4 0}}      {0 0 0}  ""
    front surface transparent click {0 0 0}                          {0 1 0}  {0 0 1.5}
    front surface opaque      click {0 0 0}                          {0 1 0}  {0 0 1.5}
    front surface transparent band  {{-0.1 -0.1 0} {0.1 0.1 0}}      {0 4 0}  ""
    front surface opaque      band  {{-0.1 -0.1 0} {0.1 0.1 0}}      {0 1 0}  {0 0 1.5}
    front object  transparent click {0 0 0}                          {1 0 0}  {0 0 1}
    front object  transparent band  {{-0.1 -0.1 0} {0.1 0.1 0}}      {2 0 0}  ""
    front object  opaque      band  {{-0.1 -0.1 0} {0.1 0.1 0}}      {1 0 0}  {0 0 1}
    front tree    opaque      click {0 0 0}                          {1 0 0}  {0 0 1}
    top   vertex  transparent band  {{-0.35 0 -1.35} {0.35 0 -0.65}} {0 0 8}  {0 0 -1}
    top   vertex  opaque      band  {{-0.35 0 -1.35} {0.35 0 -0.65}} {0 0 4}  {0 0.25 -1}
    top   object  transparent band  {{-0.35 0 -1.35} {0.35 0 -0.65}} {1 0 0}  {0 0 -1}
    top   object  opaque      click {0 0 1}                          {1 0 0}  {0 0 1}
}
foreach {pane mode method action points want_counts want_centre} $rows {
    quib set_select_mode [dict get $modes $mode]
    quib clear_selection
    pick_method $method
    set before $undo_count
    if {$action eq "click"} {
        click $pane [at $pane {*}$points]
    } else {
        drag $pane [at $pane {*}[lindex $points 0]] [at $pane {*}[lindex $points 1]]
    }
    set label "$pane $mode $method $action"
    check_eq "$label: counts" [counts] $want_counts
    if {$want_centre ne ""} { check_eq "$label: centre" [centre] $want_centre }
    check_eq "$label: one undo step" [expr {$undo_count - $before}] 1
}

# The 3D view looks at the front cube: a click at its middle finds it by
# either method (the back cube lies behind it).
set widget(3d) [qb_view_widget 3d]
quib set_select_mode 1
foreach method {transparent opaque} {
    quib clear_selection
    pick_method $method
    click 3d [list [expr {[winfo width $widget(3d)] / 2}] [expr {[winfo height $widget(3d)] / 2}]]
    check_eq "3D view $method click" [names] {{front cube}}
}

# ---------------------------------------------------------------- modifiers

# Object mode in the top view: a click selects, Shift adds, Shift with the
# right or middle button removes; Shift on nothing leaves the selection (and
# the undo stack) alone; a plain click on nothing clears it.
pick_method transparent
quib set_select_mode 1
quib clear_selection
set front_cube [at top 0 0 1]
set back_cube [at top 0 0 -1]
set nothing [at top 2 0 -2]
set steps {
    {front_cube none 1}  {{front cube}}
    {back_cube shift 1}  {{back cube} {front cube}}
    {front_cube shift 3} {{back cube}}
    {back_cube shift 2}  {}
    {front_cube shift 1} {{front cube}}
    {nothing shift 1}    {{front cube}}
    {nothing shift 3}    {{front cube}}
    {nothing none 1}     {}
}
foreach {step want} $steps {
    lassign $step where mod button
    set before $undo_count
    click top [set $where] $mod $button
    check_eq "object mode: $step" [names] $want
    set changed [expr {!($where eq "nothing" && $mod eq "shift")}]
    check_eq "object mode: $step undo steps" [expr {$undo_count - $before}] $changed
}

# Vertex mode: Shift with a band adds, Shift with the middle button removes.
quib set_select_mode 3
quib clear_selection
drag top [at top -0.35 0 -1.35] [at top 0.35 0 -0.65]
drag top [at top -0.6 0 0.4] [at top 0.6 0 1.6] shift 1
check_eq "band then shift-band" [counts] {0 0 16}
drag top [at top -0.35 0 -1.35] [at top 0.35 0 -0.65] shift 2
check_eq "shift middle band removes" [counts] {0 0 8}
check_eq "the front cube's vertices stay" [centre] {0 0 1}

# Undo walks the selection back, one change at a time.
quib undo
check_eq "undo of the removal" [counts] {0 0 16}
quib undo
check_eq "undo of the addition" [counts] {0 0 8}
check_eq "undo restores the first band" [centre] {0 0 -1}

# Painting: Control and Shift with the left button select what the pointer
# passes over (opaque): along the top view's edge of the back cube at
# z -1.25 lie two of its upper vertices.
quib clear_selection
drag top [at top -0.25 0 -1.25] [at top 0.25 0 -1.25] ctrlshift 1
check_eq "painted vertices" [counts] {0 0 2}
check_eq "painted along the edge" [centre] {0 0.25 -1.25}
check_eq "painting leaves the tool" [e2e_draw_mode] {0 1}

# ---------------------------------------------------------------- overflow

# A cloud of 101 x 101 vertices beside the cubes, less than a pixel apart
# in the front view: a band over it holds more names than the first
# select buffer (32786 entries, 4 for each hit) takes; the pick is drawn
# again with a larger buffer and finds them all.
set file [file join $e2e(work) cloud.qb]
set fh [open $file w]
puts $fh "QUIBb\nOBJECT world\nkids 1\nOBJECT poly\nname \"cloud\"\nnumvert 10201"
for {set i 0} {$i <= 100} {incr i} {
    for {set j 0} {$j <= 100} {incr j} {
        puts $fh "[expr {0.6 + 0.006 * $i}] [expr {-0.3 + 0.006 * $j}] 3"
    }
}
puts $fh "numsurf 0\nkids 0\nkids 0"
close $fh
quib load_qb $file
quib set_select_mode 3
quib clear_selection
pick_method transparent
drag front [at front 0.58 -0.32 0] [at front 1.22 0.32 0]
check_eq "every vertex of the cloud" [counts] {0 0 10201}
check_eq "the cloud's centre" [centre] {0.9 0 3}
