# Brick models and COLLADA in the running program: a model with a part from
# the library imported through File > Import after the options dialog, the
# dialog cancelled, and both exporters through File > Export and the
# choosers.

source [file join [file dirname [info script]] exchange_helpers.tcl]
# Once the options dialog is shown: runs the script (ticking options), then
# presses the button.
proc press_when_shown {button {script ""}} {
    when_shown .brixel_settings.buttons.$button "$script; .brixel_settings.buttons.$button invoke"
}

set work $e2e(work)
set lib [file join $work library]
write_file [file join $lib PARTS brick.dat] "4 4 0 0 0 25 0 0 25 25 0 0 25 0\n3 16 0 0 0 0 0 25 25 0 0\n"
write_file [file join $work house.ldr] \
    "0 a house\n1 1 0 0 0 1 0 0 0 1 0 0 0 1 BRICK.DAT\n1 14 0 -24 0 1 0 0 0 1 0 0 0 1 brick.dat\n"

check_eq "brick models are recognised" [quib file_is_recognized_geometry house.ldr] yes

# Cancel: nothing read.
set ::prefs_brixel_base_path $lib
e2e_answer_choosers [file join $work house.ldr]
press_when_shown cancel
qb_menu_invoke file import
check_eq "cancel adds nothing" [names] {}

# Import with the dialog answered: option 1 (a group named after the file).
e2e_answer_choosers [file join $work house.ldr]
press_when_shown ok {set ::ldr_opt(1) 1}
qb_menu_invoke file import
check_eq "the model in its group" [names] {house}
set group [lindex [world_children] 0]
set objects [quib object_get_children $group]
check_eq "one object" [llength $objects] 1
check_eq "two quads and two triangles" [llength [quib object_get_surfaces [lindex $objects 0]]] 4
check_match "the option is kept" "01*" $::prefs_brixel_settings
check "the cancel window is gone" {![winfo exists .brixel_abort]}
check_eq "no messages" [e2e_messages] {}

# Both exporters.
set ldr [file join $work out.ldr]
e2e_answer_choosers $ldr
check "brick export entry" [export_entry "Brixel (Lego) ( .ldr )..."]
check_match "a brick model is written" "0 out\n0 out.ldr\n0 Author: Quib\n*3 4 *" [read_file $ldr]
set dae [file join $work out.dae]
e2e_answer_choosers $dae
check "COLLADA export entry" [export_entry "Collada ( .dae )..."]
check_match "a COLLADA document is written" "<?xml*<COLLADA*<polylist count=\"2\"*</COLLADA>\n" [read_file $dae]
check_eq "no messages after the exports" [e2e_messages] {}
