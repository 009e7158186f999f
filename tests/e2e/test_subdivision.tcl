# Subdivision surfaces through the Object menu: levels up and down on a
# cube, the smoothed copy in the views' pixels and in the scene report,
# commit and remake, the surface-count limit's message box, and undo.

proc surfaces_of {o} { llength [quib object_get_surfaces $o] }
proc level_of {o} { quib object_get_subdivision_level $o }

# Whether the front view shows something at the model point (x, y) (100
# pixels a unit, the origin at the centre).
proc front_shows {x y} {
    set img [view_image front]
    set px [expr {[image width $img] / 2 + int(round($x * 100))}]
    set py [expr {[image height $img] / 2 - int(round($y * 100))}]
    set shown [expr {![is_background [$img get $px $py]]}]
    image delete $img
    return $shown
}

set prefs_show_drawgrid 0
set prefs_show_orth_axis 0
set prefs_filled_orth 1
set prefs_show_vertices 0
set prefs_show_surfaces 0
quib reset_views

# ---------------------------------------------------------------- entries

quib clear_all
foreach tag {subdivup subdivdown commitsubdiv remakesubdiv} {
    check "$tag entry present" {[qb_menu_find object $tag] ne ""}
    check_eq "$tag greyed without a selection" [entry_state object $tag] disabled
}

set cube [menu_entry object newcube]
lassign [quib object_find_bound $cube] maxx maxy maxz minx miny minz
# Just inside the cube's top right corner in the front view.
set cx [expr {$maxx - 0.04 * ($maxx - $minx)}]
set cy [expr {$maxy - 0.04 * ($maxy - $miny)}]
check "the cube fills its corner" {[front_shows $cx $cy]}

quib set_select_mode 1
quib object_select $cube
check_eq "level up enabled with a selection" [entry_state object subdivup] normal

# ---------------------------------------------------------------- levels

menu_entry object subdivup
check_eq "level up" [level_of $cube] 1
check_eq "status line" $status_message "subdivision level changed on objects: 1"
check_eq "undo label" $undo_label "Undo change subdiv level"
check "the smooth copy leaves the corner" {![front_shows $cx $cy]}
check "the middle is still covered" {[front_shows 0 0]}
check_match "scene report shows the copy" "*\[subdivided (1) v 26, s 24\]*" [quib get_info]

menu_entry object subdivup
menu_entry object subdivup
check_eq "level 3" [level_of $cube] 3
check_match "level 3 copy" "*\[subdivided (3) v 386, s 384\]*" [quib get_info]
menu_entry object subdivup
check_eq "past the highest level nothing changes" [level_of $cube] 3
check_eq "nor is a step recorded" $undo_label "Undo change subdiv level"
menu_entry object subdivdown
check_eq "level down" [level_of $cube] 2
quib undo
check_eq "undo gives the level back" [level_of $cube] 3
quib redo
check_eq "redo" [level_of $cube] 2

# ---------------------------------------------------------------- commit

menu_entry object commitsubdiv
check_eq "commit makes the copy the mesh" [list [surfaces_of $cube] [level_of $cube]] {96 0}
check_eq "commit undo label" $undo_label "Undo commit subdivisions"
check "the committed mesh is drawn" {![front_shows $cx $cy] && [front_shows 0 0]}
quib undo
check_eq "undo brings the cube and its level back" [list [surfaces_of $cube] [level_of $cube]] {6 2}
check "and its smooth copy" {![front_shows $cx $cy]}
quib redo
check_eq "redo commits again" [list [surfaces_of $cube] [level_of $cube]] {96 0}
quib undo

# ---------------------------------------------------------------- limits

set saved $prefs_subdivision_max_polys
set prefs_subdivision_max_polys 100
e2e_messages
menu_entry object subdivup
check_eq "the limit refuses level 3" [level_of $cube] 2
check_match "and says why" "*has 6 surfaces.*projected number of surfaces after the subdivision is 384*" \
    [join [e2e_messages]]
set prefs_subdivision_max_polys $saved

menu_entry object remakesubdiv
check_match "remake keeps the copy" "*\[subdivided (2) v 98, s 96\]*" [quib get_info]

quib clear_selection
check_eq "level up greyed again" [entry_state object subdivup] disabled
quib adjust_subdivision_level 1
check_eq "nothing selected" $status_message "change subdiv level: no objects selected"
e2e_messages
quib commit_subdivisions
check_eq "commit without objects" [e2e_messages] {{Commit subdivision: No polygon objects selected.}}

# The view menu's switches: without the preview the cage is drawn.
set prefs_preview_subdivisions_orth 0
quib redraw_all
check "preview off shows the cube" {[front_shows $cx $cy]}
set prefs_preview_subdivisions_orth 1
