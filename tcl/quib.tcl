# The main window: menu bar, tool bar, view area, palette strip, status line
# and progress bar.
package require Tk 8.6

option add *tearOff 0
wm title . "Quib"
wm geometry . 1024x768

# The menu bar is a row of menu buttons: .mbar.<key> with its menu
# .mbar.<key>.menu, the paths the program and plug-ins address.
ttk::frame .mbar
foreach {key label under} {file File 0 edit Edit 0 select Select 0 object Object 0
    surface Surface 0 vertex Vertex 0 tools Tools 0 uv UV 0 view View 0
    plugins Plugins 0 help Help 0} {
    ttk::menubutton .mbar.$key -text $label -underline $under -menu .mbar.$key.menu \
        -style Toolbutton
    menu .mbar.$key.menu
    pack .mbar.$key -side left
}

# Entries registered before the menus existed go in now; from here on
# qb_menu_entry puts each entry in as it is registered.
foreach entry $qb_menu_entries {
    qb_menu_realise $entry
}

qb_menu_entry file exit "Exit" {exit} "Ctrl+Q"
qb_menu_entry edit undo "Undo" {quib undo} "Ctrl+Z"
qb_menu_entry edit redo "Redo" {quib redo} "Ctrl+Y"
qb_menu_entry help commands "Command list" {show_command_list}
qb_menu_entry help about "About Quib" {quib menu_credits}
set_undo_string ""
set_redo_string ""

ttk::frame .tools
ttk::frame .views -relief sunken
ttk::frame .palette
ttk::frame .status
ttk::label .status.message -textvariable status_message -anchor w
ttk::label .status.coors -textvariable coors -width 30
ttk::label .status.size -textvariable size -width 30
ttk::progressbar .status.progress -variable progress_value -maximum 100 -length 160
grid .status.message .status.coors .status.size .status.progress -sticky ew
grid columnconfigure .status 0 -weight 1
grid remove .status.progress

grid .mbar -sticky ew
grid .tools -sticky ew
grid .views -sticky nsew
grid .palette -sticky ew
grid .status -sticky ew
grid rowconfigure . 2 -weight 1
grid columnconfigure . 0 -weight 1

bind all <Key-Escape> {set escape_pressed 1}
bind all <Control-q> {exit}
bind all <Control-z> {quib undo}
bind all <Control-y> {quib redo}

proc show_command_list {} {
    set w .commands
    if {[winfo exists $w]} { raise $w; return }
    toplevel $w
    wm title $w "Quib commands"
    text $w.t -width 100 -height 40 -yscrollcommand [list $w.s set]
    ttk::scrollbar $w.s -command [list $w.t yview]
    grid $w.t $w.s -sticky nsew
    grid rowconfigure $w 0 -weight 1
    grid columnconfigure $w 0 -weight 1
    $w.t insert end [quib list]
    $w.t configure -state disabled
}

wm deiconify .
