# Solid booleans through the Object > Boolean cascade: the refusals, a cut
# with its one undo step, a wrongly cased word, and Escape while splitting.

# Runs the cascade's entry; returns how many undo steps it recorded.
proc boolean_entry {tag} {
    set before $::undo_count
    set m [qb_menu_widget object.boolean]
    $m invoke [qb_menu_find object.boolean $tag]
    update
    return [expr {$::undo_count - $before}]
}
proc select_objects {args} {
    quib clear_selection
    foreach o $args { quib object_select $o }
}
# The world's children as a proper list.
proc kids {} { lrange [world_children] 0 end }

quib set_select_mode 1
set a [quib new_cube]
quib object_set_name $a A
set b [quib new_cube]
quib object_set_name $b B
select_objects $b
quib move 0.5 0.375 0.25
# An open sheet: two triangles of a square, read from a triangle file.
set sheet_file [file join $e2e(work) sheet.tri]
set fh [open $sheet_file w]
puts $fh "-1 -1 0  1 -1 0  1 1 0  0xffffff"
puts $fh "-1 -1 0  1 1 0  -1 1 0  0xffffff"
close $fh
set before [kids]
check_eq "sheet read" [quib load_file $sheet_file] 1
set open [lindex [kids] end]
check "sheet is a new object" {$open ni $before}
e2e_messages

check_eq "cascade labels" [lmap i {0 1 2 3 4 5} {[qb_menu_widget object.boolean] entrycget $i -label}] \
    {Union Intersect Subtract Cut Knife Knifecut}

# Refusals: a message box each, nothing recorded, the scene as it was.
set scene [kids]
foreach {what objects tag message} [list \
    "one object" [list $a] union "Boolean: select 2 objects" \
    "three objects" [list $a $b $open] union "Boolean: select 2 objects" \
    "open operand" [list $open $a] subtract "Boolean: invalid object/s*Object->Boolean->Knife*" \
    "open knife" [list $a $open] knife "Knife: 2nd object has open edges*" \
] {
    select_objects {*}$objects
    check_eq "$what: nothing recorded" [boolean_entry $tag] 0
    check_match "$what: message" $message [lindex [e2e_messages] 0]
    check_eq "$what: scene unchanged" [kids] $scene
}

# A word that differs only in case does nothing at all.
select_objects $a $b
set before $undo_count
quib boolean Union
check_eq "wrong case: no message" [e2e_messages] {}
check_eq "wrong case: nothing recorded" $undo_count $before
check_eq "wrong case: scene unchanged" [kids] $scene
# No word: the usage, nothing else.
quib boolean
check_match "no word: usage" "*<subtract, union or intersect>*" [lindex [e2e_messages] 0]

# Cut: two new objects, the first selected; one undo brings both operands back.
select_objects $a $b
check_eq "cut: one step" [boolean_entry cut] 1
check_eq "cut: undo label" $undo_label "Undo Boolean"
set after [kids]
check_eq "cut: operands gone, two results" [llength $after] 3
check "cut: A gone" {$a ni $after && $b ni $after}
check_eq "cut: first result selected" [string trim [quib get_selected_objects]] [lindex $after 1]
check_eq "cut: status" $status_message "done"
quib undo
check_eq "undo: operands back in place" [kids] $scene
check_eq "undo: both selected" [lsort [quib get_selected_objects]] [lsort [list $a $b]]
quib redo
check_eq "redo: the same results" [kids] $after
quib undo

# Escape while faces are split: the operands stay, the split part comes back
# as one object of separate triangles, no step is recorded.
select_objects $a $b
set escape_pressed 1
check_eq "escape: nothing recorded" [boolean_entry union] 0
set now [kids]
check_eq "escape: one object added" [lrange $now 0 end-1] $scene
set part [lindex $now end]
check_eq "escape: named object" [quib object_get_name $part] object
check_eq "escape: status" $status_message "Boolean interupted"
check_eq "escape: separate triangles" \
    [expr {[llength [quib object_get_vertices $part]] == 3 * [llength [quib object_get_surfaces $part]]}] 1
check_eq "escape: no message box" [e2e_messages] {}
