# Undo and redo with nothing recorded: the commands change nothing, say so on
# the status line, and the Edit menu's Undo and Redo entries stay greyed out
# with their plain labels.

proc edit_entry {tag option} {
    .mbar.edit.menu entrycget $::qb_menu_index(edit,$tag) $option
}

# One Undo and one Redo entry: a second, never-updated copy would stay enabled.
set labels {}
for {set i 0} {$i <= [.mbar.edit.menu index end]} {incr i} {
    if {[.mbar.edit.menu type $i] eq "command"} {
        lappend labels [.mbar.edit.menu entrycget $i -label]
    }
}
check_eq "edit menu entries" [lsearch -all -inline -regexp $labels {^(Undo|Redo)}] {Undo Redo}

check_eq "undo entry label" [edit_entry undo -label] "Undo"
check_eq "undo entry disabled" [edit_entry undo -state] "disabled"
check_eq "redo entry label" [edit_entry redo -label] "Redo"
check_eq "redo entry disabled" [edit_entry redo -state] "disabled"
check_eq "undo accelerator" [edit_entry undo -accelerator] "Ctrl+Z"
check_eq "redo accelerator" [edit_entry redo -accelerator] "Ctrl+Y"

check_eq "undo result" [quib undo] ""
check_eq "undo status" $status_message "nothing to undo."
check_eq "redo result" [quib redo] ""
check_eq "redo status" $status_message "nothing to redo."
check_eq "undo_count" $undo_count 0
check_eq "redo_count" $redo_count 0
check_eq "undo entry still disabled" [edit_entry undo -state] "disabled"
check_eq "redo entry still disabled" [edit_entry redo -state] "disabled"

# The menu entry and the keyboard reach the same command.
set status_message ""
.mbar.edit.menu invoke $::qb_menu_index(edit,undo)
check_eq "disabled menu entry does nothing" $status_message ""
focus -force .
update
event generate . <Control-y>
update
check_eq "Ctrl+Y reaches redo" $status_message "nothing to redo."
event generate . <Control-z>
update
check_eq "Ctrl+Z reaches undo" $status_message "nothing to undo."

check_eq "help undo" [quib help undo] "undo \nundo"
check_eq "help redo" [quib help redo] "redo \nredo last undo"
check "redo_count is read-only" {[catch {set redo_count 3}]}
check_eq "redo_count unchanged" $redo_count 0
check_eq "no message boxes" [e2e_messages] {}
