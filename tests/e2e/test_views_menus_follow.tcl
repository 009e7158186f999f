# The views, the menus, the status read-outs and the hierarchy window follow
# every change, as a user meets them through events: File > New redraws
# every view; a key with a meaning in the view and a menu accelerator acts
# once; a modal options dialog takes the keyboard; Show All, Unlock All and
# the hierarchy's state column follow hiding, locking and selecting from
# any side; W/H/D follow undo and redo; the Edit and Surface entries are
# greyed while they have nothing to act on; every menu fits a 768-pixel
# screen; a small main window leaves the views their room.

set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures qb]

proc key {w keysym {state 0}} {
    focus -force $w
    event generate $w <KeyPress> -keysym $keysym -state $state
    update
}

proc load_cubes {} {
    quib clear_all
    quib load_qb [file join $::fixtures two_cubes.qb]
    set ::unsaved_changes 0
    update
}

# The share of sampled pixels of a view that are nearly white (the cubes'
# faces; the background, grid, axes and cursor are darker).
proc white_share {name} {
    set img [view_image $name]
    set w [image width $img]
    set h [image height $img]
    set white 0
    set all 0
    for {set y 2} {$y < $h} {incr y 6} {
        for {set x 2} {$x < $w} {incr x 6} {
            lassign [$img get $x $y] r g b
            if {$r > 220 && $g > 220 && $b > 220} { incr white }
            incr all
        }
    }
    image delete $img
    expr {double($white) / max(1, $all)}
}

# The state of an entry as its menu widget shows it now, without asking the
# interface to refresh first.
proc shown_state {menu tag} {
    [qb_menu_widget [qb_menu_home $menu $tag]] entrycget [qb_menu_find $menu $tag] -state
}

# ---------------------------------------------------------------- File > New

load_cubes
quib set_select_mode 1
quib fit_all
quib redraw_all
foreach pane {top front left 3d} {
    check "$pane shows the cubes before New" {[white_share $pane] > 0.01}
}
menu_entry file new
foreach pane {top front left 3d} {
    check "$pane is redrawn empty after New" {[white_share $pane] < 0.002}
}
check_eq "New leaves an empty scene" [world_children] {}

# ---------------------------------------------------------------- keys

# Delete over each view deletes once: the view's key, not the Edit menu's
# accelerator after it.
foreach pane {3d front} {
    load_cubes
    quib set_select_mode 2
    quib select_all
    set before $undo_count
    key [qb_view_widget $pane] Delete
    check_eq "Delete over $pane: one step" [expr {$undo_count - $before}] 1
    check_eq "Delete over $pane: what it says" $status_message "delete done"
    check_eq "Delete over $pane: the surfaces are gone" [quib selection_get_num_surfaces] 0
}
# Keys without a meaning in the view still reach the menus: Ctrl+Z undoes
# once, F1 opens the command list.
set before $undo_count
key [qb_view_widget 3d] z 4
check_eq "Ctrl+Z over a view undoes one step" [expr {$before - $undo_count}] 1
key [qb_view_widget 3d] F1
check "F1 over a view opens the command list" {[winfo exists .commands]}
destroy .commands

# ---------------------------------------------------------------- modal dialog

# With File > Export > Meshframe's options dialog open, keys typed while
# the main window has the focus do nothing there: "c" does not combine,
# "r" does not change the tool.
load_cubes
quib set_select_mode 2
quib select_all
set m [qb_menu_widget file.export]
for {set i 0} {$i < [qb_menu_size $m]} {incr i} {
    if {[$m type $i] eq "command" && [string match "Meshframe*" [$m entrycget $i -label]]} {
        $m invoke $i
    }
}
wait_until {[grab current] eq ".meshframe_save"} "the Meshframe options dialog to take the grab"
check_eq "the options dialog holds the grab" [grab current] .meshframe_save
set tool $qb_draw_mode
set before $undo_count
set surfaces [quib selection_get_num_surfaces]
key [qb_view_widget 3d] c
key [qb_view_widget front] r
check_eq "c with the dialog open combines nothing" [list $undo_count [quib selection_get_num_surfaces]] \
    [list $before $surfaces]
check_eq "r with the dialog open keeps the tool" $qb_draw_mode $tool
check_eq "the focus goes back to the dialog" [winfo toplevel [focus]] .meshframe_save
.meshframe_save.buttons.cancel invoke
update
check_eq "closed, the dialog lets go" [grab current] ""
key [qb_view_widget front] r
check_eq "afterwards keys reach the views again" $qb_draw_mode rotate
key [qb_view_widget front] m

# ---------------------------------------------------------------- hierarchy

load_cubes
quib set_select_mode 1
quib clear_selection
menu_entry object hierarchy
update
set tree .hier.tree
set first [lindex [world_children] 0]
set second [lindex [world_children] 1]
# A click on the first cube's row, then the window's Hide button.
$tree see $first
update
lassign [$tree bbox $first] x y w h
event generate $tree <ButtonPress-1> -x [expr {$x + 10}] -y [expr {$y + $h / 2}]
event generate $tree <ButtonRelease-1> -x [expr {$x + 10}] -y [expr {$y + $h / 2}]
update
check_eq "a click on the row selects the cube" [quib object_is_selected $first] true
check_eq "the row says selected" [$tree set $first state] selected
check_eq "Hide Selected offered" [shown_state object hideselected] normal
.hier.b.hide invoke
update
check_eq "hidden from the hierarchy window" [quib object_is_hidden $first] true
check_eq "Show All offered at once" [shown_state object showall] normal
check_eq "the row says hidden" [$tree set $first state] hidden
menu_entry object showall
update
check_eq "after Show All the row is plain" [$tree set $first state] ""
check_eq "Show All greyed again" [shown_state object showall] disabled
# Lock from the menu, undo it; a script hides and shows.
quib object_select $second
menu_entry object lockselected
update
check_eq "the row says locked" [$tree set $second state] locked
check_eq "Unlock All offered" [shown_state object unlockall] normal
menu_entry edit undo
update
check_eq "undo: the row is selected, not locked" [$tree set $second state] selected
check_eq "undo: Unlock All greyed" [shown_state object unlockall] disabled
quib object_deselect $second
check_eq "a deselect by script shows in the row" [$tree set $second state] ""
quib object_hide $first
check_eq "a hide by script shows in the row" [$tree set $first state] hidden
check_eq "and offers Show All" [shown_state object showall] normal
quib object_unhide $first
check_eq "a show by script shows in the row" [$tree set $first state] ""
check_eq "nothing hidden: Show All greyed" [shown_state object showall] disabled
quib object_lock $first
check_eq "a lock by script shows in the row" [$tree set $first state] locked
quib object_unlock $first
check_eq "nothing locked: Unlock All greyed" [shown_state object unlockall] disabled
destroy .hier

# ---------------------------------------------------------------- read-outs

# Scale and rotate from the Object menu; Ctrl+Z and Ctrl+Y over the front
# view put W/H/D back and forth.
quib clear_all
quib new_cube
quib set_select_mode 1
quib object_select [lindex [world_children] 0]
check_eq "the cube's size" $size "W 1.000 H 1.000 D 1.000"
set front [qb_view_widget front]
answer_dialog {2 1 1}
menu_entry object scale
check_eq "scaled" $size "W 2.000 H 1.000 D 1.000"
key $front z 4
check_eq "size after undo of scale" $size "W 1.000 H 1.000 D 1.000"
key $front y 4
check_eq "size after redo of scale" $size "W 2.000 H 1.000 D 1.000"
key $front z 4
answer_dialog {0 0 45}
menu_entry object rotate
check_eq "rotated" $size "W 1.414 H 1.414 D 1.000"
key $front z 4
check_eq "size after undo of rotate" $size "W 1.000 H 1.000 D 1.000"
key $front y 4
check_eq "size after redo of rotate" $size "W 1.414 H 1.414 D 1.000"

# A click that selects a surface fills W/H/D at once, before the pointer
# moves (the read-out used to wait for the next motion).
load $env(QUIB_E2E_VIEWPROBE) Viewprobe
quib clear_all
quib new_cube
quib set_select_mode 2
quib reset_views
quib fit_all
quib redraw_all
update
set size ""
lassign [e2e_view_xy 1 0.1 0.1 0] cx cy
set w [qb_view_widget front]
event generate $w <ButtonPress-1> -x $cx -y $cy
event generate $w <ButtonRelease-1> -x $cx -y $cy -state 256
update
check_eq "a click selected one surface" [quib selection_get_num_surfaces] 1
check_match "W/H/D of the clicked face at once" "W 1.000 H 1.000 D 0.000" $size

# ---------------------------------------------------------------- greying

quib clear_all
update
set entries {edit cut edit copy edit duplicate edit delete edit paste
    surface divide surface divideedge surface extrudeedges surface fillholes
    file saveselection object hideunselected object lockunselected}
foreach {menu tag} $entries {
    check_eq "$menu $tag greyed with nothing selected" [shown_state $menu $tag] disabled
}
quib new_cube
quib set_select_mode 1
quib object_select [lindex [world_children] 0]
foreach {menu tag state} {edit cut normal edit copy normal edit duplicate normal
        edit delete normal edit paste disabled surface divide normal
        surface divideedge disabled surface extrudeedges disabled surface fillholes normal} {
    check_eq "$menu $tag with a cube selected" [entry_state $menu $tag] $state
}
# Hide and Lock Unselected act on the shown, unlocked objects outside the
# selection: none with the only cube selected, one with a second cube.
foreach {menu tag state} {file saveselection normal object hideunselected disabled
        object lockunselected disabled} {
    check_eq "$menu $tag with the only cube selected" [entry_state $menu $tag] $state
}
quib new_cube
quib clear_selection
quib object_select [lindex [world_children] 0]
foreach {menu tag} {object hideunselected object lockunselected} {
    check_eq "$menu $tag with a cube outside the selection" [entry_state $menu $tag] normal
}
menu_entry edit copy
check_eq "Paste offered once something is copied" [shown_state edit paste] normal
# A script that greys or enables entries through their indexes: the next
# refresh puts them back in the state the scene wants.
.mbar.edit.menu entryconfigure $::qb_menu_index(edit,paste) -state disabled
.mbar.surface.menu entryconfigure $::qb_menu_index(surface,divideedge) -state normal
sync_ui
check_eq "Paste back after a script greyed it" [shown_state edit paste] normal
check_eq "Divide Edge greyed again after a script enabled it" [shown_state surface divideedge] disabled
# Vertex mode: every corner of the cube selected.
quib set_select_mode 3
quib select_all
foreach {menu tag state} {surface divide normal surface divideedge disabled
        surface extrudeedges normal} {
    check_eq "$menu $tag with all vertices selected" [entry_state $menu $tag] $state
}

# ---------------------------------------------------------------- menus fit

# Every menu and submenu, posted under the menu bar, fits a screen 768
# pixels high.
proc all_menus {m} {
    set out [list $m]
    foreach c [winfo children $m] {
        if {[winfo class $c] eq "Menu"} { lappend out {*}[all_menus $c] }
    }
    return $out
}
set below [expr {[winfo rooty .mbar] + [winfo height .mbar] - [winfo rooty .]}]
foreach key {file edit select object surface vertex tools uv view plugins help} {
    foreach m [all_menus [qb_menu_widget $key]] {
        check "$m fits 768 pixels ([winfo reqheight $m])" {[winfo reqheight $m] + $below <= 768}
    }
}
# Posted as a user opens it, the Object menu's last entry is on a 768-pixel
# screen.
.mbar.object.menu post [winfo rootx .mbar.object] [expr {[winfo rooty .mbar.object] + [winfo height .mbar.object]}]
update
set m .mbar.object.menu
set last [expr {[qb_menu_size $m] - 1}]
check "the Object menu's last entry is on a 768-pixel screen" \
    {[winfo rooty $m] + [$m yposition $last] + 20 <= 768}
$m unpost

# ---------------------------------------------------------------- small window

# Made 420x300, the window stops at its least size; the views keep their
# room and the palette strip gives up rows, also with a long palette.
for {set i 0} {$i < 60} {incr i} { quib new_palette_entry 2 }
wm geometry . 420x300
lassign [wm minsize .] minw minh
wait_until {[winfo width .] == max(420, $minw) && [winfo height .] == max(300, $minh)} \
    "the main window to take its new size"
update
check "a sensible least size" {$minw >= 480 && $minw <= 800 && $minh >= 360 && $minh <= 600}
check "the window stops at it" {[winfo width .] >= $minw && [winfo height .] >= $minh}
foreach pane {top front left 3d} {
    set body [qb_view_body $pane]
    check "the $pane view keeps its room ([winfo height $body])" {[winfo height $body] >= 90}
}
check "the palette strip takes less than the views" \
    {[winfo height .palette] < [winfo height .views] / 3}
check "a scroll bar reaches the other palette rows" {[winfo ismapped .palette.scroll]}
foreach key {file edit select object surface vertex tools uv view plugins help} {
    check "the $key menu stays in the window" \
        {[winfo rootx .mbar.$key] + [winfo width .mbar.$key] <= [winfo rootx .] + [winfo width .]}
}
# The views show what they draw at that size: the grid of the top view
# spans its height.
set img [view_image top]
check "the top view draws at its full height ([image height $img])" {[image height $img] >= 90}
image delete $img
wm geometry . 1024x768
update
