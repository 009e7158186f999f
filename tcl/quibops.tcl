# quibops.tcl
#
# The tools and the selection as the main window shows them: the tool and
# select-mode buttons of the tool bar, the Tools and Select menus, and the
# small dialog of Select by Name.

# ---------------------------------------------------------------- tools

# The tools (draw modes) by the names the program knows them by and reports
# through set_draw_mode_ui, with the labels the buttons and menu entries
# show. In each of them a click selects, Shift with the left button adds,
# Shift with the middle or right button removes, and a drag on the
# selection's box works the box.
set qb_draw_modes {
    move    Move    "Move: drag the selection box; click or drag a band to select"
    rotate  Rotate  "Rotate: drag a face of the selection box to turn the selection"
    extrude Extrude "Extrude: drag a face of the selection box to pull out its surfaces"
}

foreach {name label help} $qb_draw_modes {
    qb_tool_button draw $name $label [list quib set_draw_mode $name]
    qb_menu_add [dict create menu tools tag mode_$name type radio label "$label Tool" \
        variable qb_draw_mode value $name command [list quib set_draw_mode $name] help $help]
}
qb_menu_separator tools
# The tool at start-up is "move" (the program tells the interface).
set_draw_mode_ui move

# ---------------------------------------------------------------- select modes

# The program's select modes by code, with the names it reports through
# set_select_mode_ui and the labels the buttons and menu entries show.
set qb_select_modes {0 tree Tree 1 object Object 2 surface Surface 3 vertex Vertex}

foreach {code name label} $qb_select_modes {
    qb_tool_button select $name $label [list quib set_select_mode $code]
}
# The mode at start-up is group ("tree").
set_select_mode_ui tree

# ---------------------------------------------------------------- Select menu

qb_menu_entry select all "Select All" {quib select_all}
qb_menu_entry select clear "Clear Selection" {quib clear_selection}
qb_menu_entry select byname "Select by Name..." {qb_select_by_name_dialog select}
qb_menu_entry select unbyname "Unselect by Name..." {qb_select_by_name_dialog unselect}
qb_menu_separator select
foreach {code name label} $qb_select_modes {
    qb_menu_radio select mode_$name "$label Mode" qb_select_mode $name \
        [list quib set_select_mode $code]
}
qb_menu_separator select
# Clicks and bands find hidden items too (transparent picking), or only what
# can be seen.
qb_menu_add [dict create menu select tag transparent type check \
    label "Select Hidden Items Too" variable prefs_select_transparent \
    help "On: clicks and bands also find what lies behind other surfaces"]

# ---------------------------------------------------------------- by name

# Asks for a name pattern ("*" any run of characters, "?" any one) and
# selects or unselects the visible objects whose names match.
set qb_select_name_pattern "*"

proc qb_select_by_name_dialog {{what select}} {
    set title [expr {$what eq "select" ? "Select by Name" : "Unselect by Name"}]
    set fields [list [list "Name pattern (* and ? allowed)" $::qb_select_name_pattern text]]
    if {![qb_value_dialog $title $fields values]} { return }
    qb_select_by_name_apply $what [lindex $values 0]
}

# Applies a pattern; the pattern goes to the program as one word.
proc qb_select_by_name_apply {what pattern} {
    set ::qb_select_name_pattern $pattern
    if {$what eq "select"} {
        quib select_by_name $pattern
    } else {
        quib unselect_by_name $pattern
    }
}
