# The four views made by the interface scripts: their projections, the
# background drawn in each (read back from the X server's pixels), fitting,
# zoom, camera walks, anti-aliasing, the clipboard image, and views whose
# widgets or windows go away.

proc pane_widget {name} { qb_view_widget $name }

# The colour at (x, y) of a widget as the X server shows it.
proc widget_pixel {w x y} {
    update
    set file [file join $::e2e(work) shot-[incr ::shots].png]
    exec import -window [winfo id $w] $file
    set img [image create photo -file $file]
    set rgb [$img get $x $y]
    image delete $img
    return $rgb
}

proc near_rgb {a b} {
    foreach x $a y $b { if {abs($x - $y) > 2} { return 0 } }
    return 1
}

# Runs the event loop for ms milliseconds.
proc wait_ms {ms} {
    set ::waited 0
    after $ms {set ::waited 1}
    vwait ::waited
}

proc camera_value {id name} {
    quib entity_get_value [quib view_get_camera $id] $name
}

# ---------------------------------------------------------------- views

check_eq "four views" [quib views_get_num] 4
foreach {name id projection} {top 0 2 front 1 0 left 2 1 3d 3 6} {
    set w [pane_widget $name]
    check_eq "$name is a Togl widget" [winfo class $w] Togl
    check_eq "$name id" [quib view_window_name_to_viewid $w] $id
    check_eq "$name projection" [quib view_get_projection $id] $projection
}
check_eq "new id" [quib views_get_new_id] 4

# ---------------------------------------------------------------- background

# Plain background: no grid or axis guide over the pixels read.
set prefs_show_drawgrid 0
set prefs_show_orth_axis 0
set prefs_grid3d_show 0
set prefs_show_axis 0
set prefs_col_background 0x3366CC
set prefs_col_3dbackground 0x204060
quib redraw_all
set w [pane_widget front]
check "front view background" {[near_rgb [widget_pixel $w 40 60] [rgb_of 0x3366CC]]}
check "3d view background" {[near_rgb [widget_pixel [pane_widget 3d] 40 60] [rgb_of 0x204060]]}

# The view label is drawn when asked for: some pixel near its place differs
# from the background.
set prefs_show_window_labels2 1
quib view_redraw 1
update
exec import -window [winfo id $w] [file join $e2e(work) shot-label.png]
set img [image create photo -file [file join $e2e(work) shot-label.png]]
set differ 0
for {set x 8} {$x < 60} {incr x} {
    for {set y 6} {$y < 20} {incr y} {
        if {![near_rgb [$img get $x $y] [rgb_of 0x3366CC]]} { incr differ }
    }
}
image delete $img
check "label drawn" {$differ > 10}
# Blanks advance like any other glyph: the second X of "X      X" lands
# seven glyphs (of 8 pixels) further on.
set prefs_view_label_0 "X      X"
quib view_redraw 1
set file [file join $e2e(work) shot-blanks.png]
exec import -window [winfo id $w] $file
set img [image create photo -file $file]
set far 0
for {set x 64} {$x < 72} {incr x} {
    for {set y 6} {$y < 20} {incr y} {
        if {![near_rgb [$img get $x $y] [rgb_of 0x3366CC]]} { incr far }
    }
}
image delete $img
check "blanks in the label advance" {$far > 3}
set prefs_show_window_labels2 0

# Anti-aliasing on and off both draw the 3D view's frame.
quib view_set_aa 3 1
check "aa on draws" {[near_rgb [widget_pixel [pane_widget 3d] 30 30] [rgb_of 0x204060]]}
check_eq "aa resource" [quib entity_get_value [quib viewid_to_entity 3] antialias] 1
set prefs_col_3dbackground 0x603020
quib view_set_aa 3 0
check "aa off draws" {[near_rgb [widget_pixel [pane_widget 3d] 30 30] [rgb_of 0x603020]]}

# ---------------------------------------------------------------- fit, zoom

set cube [quib new_cube]
quib view_camera_set_walk 3 1
check_eq "walking" [quib view_camera_is_walk 3] 1
quib fit_all
# A unit cube at the origin: the eye backs off along the view to
# 1 * 0.5 / sin(25 degrees) * 1.6 from the centre, the cube inside the view.
lassign [camera_value 3 location] lx ly lz
check "eye in front of the cube" {abs($lx) < 1e-4 && abs($ly) < 1e-4 && abs($lz - 1.89296) < 1e-3}
quib view_camera_set_walk 3 0
check_eq "spinning" [quib view_camera_is_walk 3] 0

set scale [camera_value 3 scale]
quib zoomview 3 5
check "zoom in scales the 3D camera" {abs([camera_value 3 scale] - $scale * pow(1.01, 5)) < 1e-4}
quib zoomview 3 -5
check "zoom out returns" {abs([camera_value 3 scale] - $scale) < 1e-4}
check_eq "fov" [quib view_camera_get_fov 3] 50
quib view_camera_set_fov 3 35
check_eq "fov set" [quib view_camera_get_fov 3] 35

quib set_3d_cursor 1 2.5 -3
check_eq "3d cursor" [quib get_3d_cursor] "1 2.5 -3"

# Camera commands move the camera the views draw through.
set cam [quib view_get_camera 3]
quib camera_move_forward $cam 2
lassign [camera_value 3 location] lx ly lz
check "camera moved forward" {abs($lz - (1.89296 - 2)) < 1e-3}
quib view_reset 3
check_eq "reset puts the eye back" [camera_value 3 location] "0 0 10"

# ---------------------------------------------------------------- walk timer

# Voluntary context switches of the main thread: a 1 ms timer that keeps
# re-arming wakes it hundreds of times in a few tenths of a second.
proc wakeups {} {
    set f [open /proc/self/status]
    set text [read $f]
    close $f
    regexp {voluntary_ctxt_switches:\s+(\d+)} $text -> n
    return $n
}

set view3d [quib viewid_to_entity 3]
quib view_camera_set_walk 3 1
quib entity_set_value $view3d moverate 1.0
wait_ms 150
lassign [camera_value 3 location] lx ly lz
check "walking moves the camera" {$lz < 9.9}
quib entity_set_value $view3d moverate 0
wait_ms 50
set at [camera_value 3 location]
set before [wakeups]
wait_ms 400
check "at rest the camera stays" {[camera_value 3 location] eq $at}
check "at rest the timer stops" {[wakeups] - $before < 60}
quib entity_set_value $view3d moverate -1.0
wait_ms 100
lassign [camera_value 3 location] lx2 ly2 lz2
check "a new rate starts it again" {$lz2 > [lindex $at 2]}
quib entity_set_value $view3d moverate 0
quib view_camera_set_walk 3 0

# ---------------------------------------------------------------- clipboard

proc read_clipboard_png {} {
    set pipe [open "|xclip -o -selection clipboard -t image/png" rb]
    fconfigure $pipe -blocking 0 -translation binary
    set ::clip_data ""
    set ::clip_done 0
    fileevent $pipe readable [list apply {{pipe} {
        append ::clip_data [read $pipe]
        if {[eof $pipe]} { fconfigure $pipe -blocking 1; catch {close $pipe}; set ::clip_done 1 }
    }} $pipe]
    after 10000 {set ::clip_done 2}
    vwait ::clip_done
    set file [file join $::e2e(work) clip-[incr ::clips].png]
    set f [open $file wb]
    puts -nonewline $f $::clip_data
    close $f
    return $file
}

set prefs_col_background 0x11AA55
quib view_copy_to_clipboard 1
set file [read_clipboard_png]
set w [pane_widget front]
check_eq "clipboard PNG size" [exec identify -format "%m %w %h" $file] \
    "PNG [winfo width $w] [winfo height $w]"
set img [image create photo -file $file]
check "clipboard pixels are the view's" {[near_rgb [$img get 20 [expr {[winfo height $w] - 5}]] [rgb_of 0x11AA55]]}
image delete $img
quib copy_3d_win_to_clipboard
set file [read_clipboard_png]
set w [pane_widget 3d]
check_eq "3d clipboard PNG size" [exec identify -format "%w %h" $file] \
    "[winfo width $w] [winfo height $w]"

# ---------------------------------------------------------------- misuse

# A path that is no Togl widget is refused; the program goes on.
quib view_openglify .nowhere 9 0
quib view_openglify .mbar 9 0
check_eq "no view from a bad path" [quib views_get_num] 4
foreach cmd {view_get_projection view_get_camera viewid_to_entity view_camera_get_fov} {
    check_eq "$cmd unknown id" [quib $cmd 99] ""
}

# A view whose widget is destroyed: redraws and queries must not reach the
# gone widget.
destroy [pane_widget left]
quib redraw_all
quib view_redraw 2
quib fit_all
check_eq "view without widget still answers" [quib view_get_projection 2] 1
quib view_destroy 2
check_eq "three views" [quib views_get_num] 3
check_eq "its id is free" [quib views_get_new_id] 2

# A view destroyed while its widget lives: events and redisplays on the
# widget reach nothing.
set w [pane_widget top]
quib view_destroy 0
event generate $w <Enter> -x 5 -y 5
event generate $w <Motion> -x 9 -y 9
event generate $w <ButtonPress-1> -x 9 -y 9
event generate $w <ButtonRelease-1> -x 9 -y 9
$w postredisplay
update
check_eq "two views" [quib views_get_num] 2
# The widget can be bound again.
quib view_openglify $w 0 2
check_eq "rebound" [quib view_get_projection 0] 2
quib redraw_all

# ---------------------------------------------------------------- joystick

check "joystick needs an id" {[catch {joystick::getpos} msg] && [string match "wrong # args*id*" $msg]}
check "joystick id is an integer" {[catch {joystick::getpos abc} msg] && [string match "expected integer*" $msg]}
if {[llength [glob -nocomplain /dev/input/js*]] == 0} {
    check "no joystick driver" {[catch {joystick::getpos 0} msg] && $msg eq "The joystick driver is not present"}
}

# ---------------------------------------------------------------- background image

set img [image create photo -width 4 -height 4]
$img put #ff0000 -to 0 0 4 4
set file [file join $e2e(work) back.png]
$img write $file -format png
image delete $img
e2e_messages
quib load_background_image $file -1
set images {}
foreach id {0 1 3} {
    lappend images [quib entity_get_value [quib viewid_to_entity $id] background_image]
}
check "every view has the image" {[lindex $images 0] ne "0" && [llength [lsort -unique $images]] == 1}
quib view_clear_background_image 1
check_eq "one view cleared" [quib entity_get_value [quib viewid_to_entity 1] background_image] 0
check "the others keep it" {[quib entity_get_value [quib viewid_to_entity 3] background_image] eq [lindex $images 0]}
quib load_background_image [file join $e2e(work) missing.png] 3
check_match "unreadable file" "*Failed to load '*missing.png' as a background image*" [e2e_messages]

# ---------------------------------------------------------------- View menu

.mbar.view.menu.proj_front invoke [qb_menu_find view.proj_front p3]
check_eq "front pane shows the back" [quib view_get_projection 1] 3
check_eq "pane title follows" [.views.front.head.label cget -text] Back
.mbar.view.menu.proj_front invoke [qb_menu_find view.proj_front p0]
check_eq "and the front again" [quib view_get_projection 1] 0
.mbar.view.menu invoke [qb_menu_find view walk]
check_eq "menu walks the 3D camera" [quib view_camera_is_walk 3] 1
.mbar.view.menu invoke [qb_menu_find view spin]
check_eq "menu spins it again" [quib view_camera_is_walk 3] 0
