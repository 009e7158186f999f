# The numeric dialog (current values filled in, Enter applies, Escape
# cancels, bad numbers refused), the KML settings dialog built on it, and
# the unsaved-changes question that File > Exit asks.

# Enter applies the edited values.
when_shown [next_dialog] {
    set d [dialog]
    set ::seen_first [$d.body.e0 get]
    $d.body.e1 delete 0 end
    $d.body.e1 insert 0 " 7 "
    key $d.body.e1 Return
}
set ok [qb_value_dialog "Extrude" {{"Distance" 1.5} {"Segments" 3 int} {"Name" "a b"  text}} values]
check_eq "enter applies" $ok 1
check_eq "current value filled in" $::seen_first 1.5
check_eq "values" $values {1.5 7 {a b}}

# A bad number keeps the dialog open with a note; Escape then cancels.
set values untouched
when_shown [next_dialog] {
    set d [dialog]
    $d.body.e0 delete 0 end
    $d.body.e0 insert 0 "abc"
    key $d.body.e0 Return
    set ::seen_problem [$d.body.problem cget -text]
    key $d.body.e0 Escape
}
set ok [qb_value_dialog "Bevel" {{"Indent" 0.05} {"Out" 0.05}} values]
check_eq "escape cancels" $ok 0
check_eq "cancel leaves the variable" $values untouched
check_match "bad number noted" {*Indent*number*} $::seen_problem

# KML settings: "true" with the values kept, "false" on cancel.
when_shown [next_dialog] {
    set d [dialog]
    $d.body.e1 delete 0 end
    $d.body.e1 insert 0 51.5
    $d.body.e4 insert end "Town hall"
    key $d Return
}
check_eq "kml applied" [kml_settings] true
check_eq "kml latitude kept" $prefs_kml_export_latitude 51.5
check_eq "kml name kept" $prefs_kml_export_name "Town hall"
when_shown [next_dialog] { key [dialog] Escape }
check_eq "kml cancelled" [kml_settings] false

# Unsaved changes: no question when there are none; Cancel stays, No goes on.
set unsaved_changes 0
check_eq "nothing to lose" [qb_confirm_unsaved "exiting"] 1
check_eq "no question asked" [e2e_questions] {}
set unsaved_changes 1
e2e_answer_questions cancel no
check_eq "cancel stays" [qb_confirm_unsaved "exiting"] 0
check_match "question text" {*unsaved changes*exiting*} [lindex [e2e_questions] 0]
check_eq "no goes on" [qb_confirm_unsaved "exiting"] 1
e2e_questions
# File > Exit with Cancel keeps the program running.
e2e_answer_questions cancel
.mbar.file.menu invoke [qb_menu_find file exit]
check_eq "exit asked" [llength [e2e_questions]] 1
check "still running" {[winfo exists .]}
set unsaved_changes 0
