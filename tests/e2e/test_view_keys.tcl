# Keys over the views, as real key events on the view widgets: a tool and a
# select mode by letter (lower and upper case), Shift with a letter refused,
# a display switch, the arrow keys turning the 3D view's camera and panning
# an orthographic view, and Escape clearing the selection.

set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures]
quib load_qb [file join $fixtures qb two_cubes.qb]
update
set front [qb_view_widget front]
set view3d [qb_view_widget 3d]

proc key {w keysym {state 0}} {
    focus -force $w
    event generate $w <KeyPress> -keysym $keysym -state $state
    update
}

key $front e
check_eq "e picks the extrude tool" $qb_draw_mode extrude
key $front M
check_eq "M picks move" $qb_draw_mode move
key $front E 1
check_eq "Shift with a letter is refused" $qb_draw_mode move
key $front v
check_eq "v picks vertex selection" $qb_select_mode vertex
set filled $prefs_filled_orth
key $front w
check "w switches the orthographic views' fill" {$prefs_filled_orth != $filled}
check_match "and says so" "*view" $status_message
key $front w

set camera [quib view_get_camera 3]
set before [quib entity_get_value $camera rotation]
key $view3d Up
set after [quib entity_get_value $camera rotation]
check "Up turns the 3D scene about x" {abs([lindex $before 0] - [lindex $after 0] - 10) < 0.001}

check_eq "an unknown view takes no key" [quib keypress 42 e 0] 0
check_eq "keypresswin finds the view" [quib keypresswin $front Left 0] 1

quib set_select_mode 1
quib select_all
key $front Escape
check_eq "Escape clears the selection" [quib nothing_is_selected] 1
