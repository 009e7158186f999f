# End-to-end test harness, run as the user's script of a real quib.
# The test script named by QUIB_E2E_SCRIPT runs once the main loop is
# running; it checks with `check` and `check_eq`, and ends with `finish`
# (called for it when it does not).

set e2e(passed) 0
set e2e(failed) 0
set e2e(messages) {}
set e2e(chooser_answers) {}
set e2e(question_answers) {}
set e2e(questions) {}
set e2e(work) $env(QUIB_E2E_WORK)

proc check {name condition} {
    if {[uplevel 1 [list expr $condition]]} {
        incr ::e2e(passed)
    } else {
        incr ::e2e(failed)
        puts "FAIL: $name"
    }
}

proc check_eq {name got want} {
    if {$got eq $want} {
        incr ::e2e(passed)
    } else {
        incr ::e2e(failed)
        puts "FAIL: $name\n  got:  [list $got]\n  want: [list $want]"
    }
}

proc check_match {name pattern got} {
    if {[string match $pattern $got]} {
        incr ::e2e(passed)
    } else {
        incr ::e2e(failed)
        puts "FAIL: $name\n  got:  [list $got]\n  pattern: [list $pattern]"
    }
}

# The objects directly under the world, in list order.
proc world_children {} { quib object_get_children [quib get_world] }

# Menu entries by tag, as a click on them would run them, and their state
# once the interface has caught up with the scene.
# An entry is addressed by the menu it was registered under; it may live in
# a submenu of it (qb_menu_home).
proc menu_entry {menu tag} {
    [qb_menu_widget [qb_menu_home $menu $tag]] invoke [qb_menu_find $menu $tag]
}
proc entry_state {menu tag} {
    sync_ui
    [qb_menu_widget [qb_menu_home $menu $tag]] entrycget [qb_menu_find $menu $tag] -state
}

# Value dialogs (qb_value_dialog) as a user fills them in.
# The newest value dialog.
proc dialog {} {
    lindex [lsort -dictionary [lsearch -all -inline [winfo children .] .qbvalues*]] end
}
# Answers the dialog the next menu entry opens: each value replaces its
# field ("-" keeps it), then Enter; "escape" cancels instead.
proc answer_dialog {values} {
    after 100 [list fill_dialog $values]
}
proc fill_dialog {values} {
    set d [dialog]
    if {$d eq "" || ![winfo viewable $d]} {
        after 50 [list fill_dialog $values]
        return
    }
    set ::seen_fields {}
    for {set i 0} {[winfo exists $d.body.e$i]} {incr i} { lappend ::seen_fields [field_value $d.body.e$i] }
    if {$values ne "escape"} {
        set i 0
        foreach v $values {
            if {$v ne "-"} { set_field $d.body.e$i $v }
            incr i
        }
    }
    press_key $d [expr {$values eq "escape" ? "Escape" : "Return"}]
}
# A field's value as the user sees it (a choice by its index), and setting it.
proc field_value {e} {
    switch [winfo class $e] {
        TCheckbutton { return [set [$e cget -variable]] }
        TCombobox { return [lsearch -exact [$e cget -values] [$e get]] }
        default { return [$e get] }
    }
}
proc set_field {e v} {
    switch [winfo class $e] {
        TCheckbutton { set [$e cget -variable] $v }
        TCombobox { $e set [lindex [$e cget -values] $v] }
        default {
            $e delete 0 end
            $e insert 0 $v
        }
    }
}
# A key reaches the dialog once it has the focus: pressed again until the
# dialog is gone (a loaded machine may take a while to hand the focus over).
proc press_key {d key} {
    if {![winfo exists $d]} return
    focus -force $d.body.e0
    update idletasks
    event generate $d.body.e0 <Key-$key>
    after 300 [list press_key $d $key]
}

# A colour preference (0xRRGGBB) as the {r g b} of a photo image's pixel.
proc rgb_of {hex} {
    list [expr {($hex >> 16) & 255}] [expr {($hex >> 8) & 255}] [expr {$hex & 255}]
}

# What the named view shows now, as a photo image (delete it after use).
proc view_image {name} {
    update
    set w [qb_view_widget $name]
    set file [file join $::e2e(work) shot-[incr ::e2e(shots)].png]
    exec import -window [winfo id $w] $file
    return [image create photo -file $file]
}

# Whether a pixel {r g b} is the views' background colour.
proc is_background {rgb} {
    foreach x $rgb y [rgb_of $::prefs_col_background] { if {abs($x - $y) > 3} { return 0 } }
    return 1
}

# Message boxes are recorded instead of waiting for a click.
proc qb_message_box {title text} {
    lappend ::e2e(messages) $text
    puts "MESSAGE BOX: $text"
}

proc e2e_messages {} {
    set m $::e2e(messages)
    set ::e2e(messages) {}
    return $m
}

# Yes/No/Cancel questions take their answers from this queue (empty: cancel)
# and are recorded; `e2e_questions` returns and clears them.
proc qb_question_box {title text} {
    lappend ::e2e(questions) $text
    puts "QUESTION: $text"
    set a [lindex $::e2e(question_answers) 0]
    set ::e2e(question_answers) [lrange $::e2e(question_answers) 1 end]
    return [expr {$a eq "" ? "cancel" : $a}]
}

proc e2e_answer_questions {args} {
    set ::e2e(question_answers) $args
}

proc e2e_questions {} {
    set q $::e2e(questions)
    set ::e2e(questions) {}
    return $q
}

# File choosers take their answers from this queue (empty: cancelled).
proc e2e_answer_choosers {args} {
    set ::e2e(chooser_answers) $args
}

proc e2e_next_chooser_answer {} {
    set a [lindex $::e2e(chooser_answers) 0]
    set ::e2e(chooser_answers) [lrange $::e2e(chooser_answers) 1 end]
    return $a
}

proc finish {} {
    puts "$::e2e(passed) passed, $::e2e(failed) failed"
    puts E2E-FINISHED
    flush stdout
    exit [expr {$::e2e(failed) > 0 ? 1 : 0}]
}

# A script that needs start-up to have got somewhere (a file named on the
# command line loaded) names a condition on a line "# e2e-wait: <expr>"; it
# runs once that holds. Until then the run is put off, also when the timer
# fires inside a long operation that processes events.
proc e2e_wait_condition {} {
    set fh [open $::env(QUIB_E2E_SCRIPT)]
    set text [read $fh]
    close $fh
    if {[regexp -line {^# e2e-wait: (.*)$} $text -> condition]} { return $condition }
    return 1
}

proc e2e_run {} {
    if {![uplevel #0 [list expr [e2e_wait_condition]]]} {
        after 20 e2e_run
        return
    }
    update
    if {[catch {uplevel #0 [list source $::env(QUIB_E2E_SCRIPT)]} err]} {
        incr ::e2e(failed)
        puts "FAIL: the test script raised: $err\n$::errorInfo"
    }
    finish
}

after 90000 {puts "e2e: timed out"; flush stdout; exit 3}
after idle {after 10 e2e_run}
