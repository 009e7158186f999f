# quibops.tcl
#
# The selection as the main window shows it: the select-mode buttons of the
# tool bar, the Select menu, and the small dialog of Select by Name.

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
