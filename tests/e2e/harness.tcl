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
    set ::e2e(last_check) $name
    if {[uplevel 1 [list expr $condition]]} {
        incr ::e2e(passed)
    } else {
        incr ::e2e(failed)
        puts "FAIL: $name"
    }
}

proc check_eq {name got want} {
    set ::e2e(last_check) $name
    if {$got eq $want} {
        incr ::e2e(passed)
    } else {
        incr ::e2e(failed)
        puts "FAIL: $name\n  got:  [list $got]\n  want: [list $want]"
    }
}

proc check_match {name pattern got} {
    set ::e2e(last_check) $name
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
# The value dialog that the nth next value dialog of the program will be.
proc next_dialog {{n 1}} {
    set count [expr {[info exists ::qb_dialog_count] ? $::qb_dialog_count : 0}]
    return .qbvalues[expr {$count + $n}]
}
# Answers the dialog the next menu entry opens (or the nth next one): each
# value replaces its field ("-" keeps it), then Enter; "escape" cancels
# instead. The dialog has to close then.
proc answer_dialog {values {n 1}} {
    set d [next_dialog $n]
    when_shown $d [list fill_dialog $d $values]
}
proc fill_dialog {d values} {
    set ::seen_fields {}
    for {set i 0} {[winfo exists $d.body.e$i]} {incr i} { lappend ::seen_fields [field_value $d.body.e$i] }
    if {$values ne "escape"} {
        set i 0
        foreach v $values {
            if {$v ne "-"} { set_field $d.body.e$i $v }
            incr i
        }
    }
    set k [expr {$values eq "escape" ? "Escape" : "Return"}]
    key $d.body.e0 $k
    when "!\[winfo exists $d\]" {} "$d to close on $k"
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
# ---------------------------------------------------------------- waiting
# A step that waits for the program (a dialog to show and take the focus, a
# condition to hold) polls for it instead of guessing a delay: a loaded
# machine may take seconds for what a quiet one does at once. Each wait is
# named by the test script's line that asked for it; one that waits longer
# than e2e(wait_limit) ms ends the run with that name, and the run's own
# time limit names the last step too.
set e2e(wait_limit) 40000
set e2e(step) "start-up"
set e2e(last_check) ""
set e2e(waits) {}

# The test script's line that called into the harness ("test_x.tcl:12").
proc e2e_where {} {
    set tests [file dirname [file normalize $::env(QUIB_E2E_SCRIPT)]]
    for {set level [info frame]} {$level > 0} {incr level -1} {
        set f [info frame $level]
        if {![dict exists $f file]} continue
        set file [file normalize [dict get $f file]]
        if {[file dirname $file] eq $tests && [file tail $file] ne "harness.tcl"} {
            return "[file tail $file]:[dict get $f line]"
        }
    }
    return [file tail $::env(QUIB_E2E_SCRIPT)]
}

proc e2e_gave_up {text} {
    incr ::e2e(failed)
    puts "FAIL: $text"
    finish
}

# Runs `script` at global level once `condition` holds, checked from the
# event loop (so also while a modal dialog waits); `what` names what is
# waited for. An error in the script ends the run (a dialog it should have
# closed would otherwise wait for ever).
proc when {condition script what} {
    set step "[e2e_where]: $what"
    set id [incr ::e2e(wait_ids)]
    dict set ::e2e(waits) $id [list $step $condition]
    after 0 [list e2e_poll $id $step $condition $script [clock milliseconds]]
}
proc e2e_poll {id step condition script start} {
    if {[uplevel #0 [list expr $condition]]} {
        dict unset ::e2e(waits) $id
        set ::e2e(step) $step
        if {[catch {uplevel #0 $script} err]} {
            e2e_gave_up "$step: the script run then raised: $err\n$::errorInfo"
        }
        return
    }
    if {[clock milliseconds] - $start > $::e2e(wait_limit)} {
        dict unset ::e2e(waits) $id
        e2e_gave_up "$step: waited [expr {$::e2e(wait_limit) / 1000}] s for it"
    }
    after 20 [list e2e_poll $id $step $condition $script $start]
}

# Waits here (running the event loop) until `condition` holds in the
# caller's frame.
proc wait_until {condition what} {
    set step "[e2e_where]: $what"
    set ::e2e(step) "$step (waiting)"
    set start [clock milliseconds]
    while {![uplevel 1 [list expr $condition]]} {
        if {[clock milliseconds] - $start > $::e2e(wait_limit)} {
            e2e_gave_up "$step: waited [expr {$::e2e(wait_limit) / 1000}] s for it"
        }
        after 20 [list set ::e2e(tick) 1]
        vwait ::e2e(tick)
    }
    set ::e2e(step) $step
}

# Whether window w is shown with the keyboard focus inside its toplevel.
# Until the focus is there it is asked for (the window the dialog chose for
# it, else the toplevel): a key sent to a window without the focus is lost.
proc e2e_shown {w} {
    if {![winfo exists $w] || ![winfo viewable $w]} { return 0 }
    set top [winfo toplevel $w]
    set f [focus]
    if {$f ne "" && [winfo toplevel $f] eq $top} { return 1 }
    focus -force [focus -lastfor $top]
    return 0
}

# Runs `script` once window w is shown and has the focus: the way to answer
# a dialog that the next step opens (and then waits on).
proc when_shown {w script} {
    when "\[e2e_shown [list $w]\]" $script "$w to show and take the focus"
}

# Key k pressed in window w, once w is shown and has the focus (keys go to
# the focus, as a user's would).
proc key {w k} {
    wait_until "\[e2e_focus_on [list $w]\]" "the focus in $w for the key $k"
    set ::e2e(step) "[e2e_where]: the key $k in $w"
    event generate $w <Key-$k>
}
proc e2e_focus_on {w} {
    if {![winfo exists $w] || ![winfo viewable $w]} { return 0 }
    if {[focus] ne $w} { focus -force $w }
    return [expr {[focus] eq $w}]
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

# File choosers take their answers from this queue (empty: cancelled): the
# chooser's dialog procedure is replaced by one that reads the queue.
rename qb_chooser_ask e2e_dialog_chooser_ask
proc qb_chooser_ask {kind title types suffix} { e2e_next_chooser_answer }

# A script that answers the real dialog switches to it, and back after.
proc e2e_real_choosers {} {
    rename qb_chooser_ask e2e_queue_chooser_ask
    rename e2e_dialog_chooser_ask qb_chooser_ask
}

proc e2e_queued_choosers {} {
    rename qb_chooser_ask e2e_dialog_chooser_ask
    rename e2e_queue_chooser_ask qb_chooser_ask
}

proc e2e_answer_choosers {args} {
    set ::e2e(chooser_answers) $args
}

proc e2e_next_chooser_answer {} {
    set a [lindex $::e2e(chooser_answers) 0]
    set ::e2e(chooser_answers) [lrange $::e2e(chooser_answers) 1 end]
    return $a
}

proc finish {} {
    # A wait that never came true: the dialog it was to answer never showed.
    dict for {id wait} $::e2e(waits) {
        lassign $wait step condition
        if {![uplevel #0 [list expr $condition]]} {
            incr ::e2e(failed)
            puts "FAIL: $step: never happened"
        }
    }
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
    set ::e2e(step) "start-up (until [e2e_wait_condition])"
    if {![uplevel #0 [list expr [e2e_wait_condition]]]} {
        after 20 e2e_run
        return
    }
    update
    set ::e2e(step) "the start of [file tail $::env(QUIB_E2E_SCRIPT)]"
    if {[catch {uplevel #0 [list source $::env(QUIB_E2E_SCRIPT)]} err]} {
        incr ::e2e(failed)
        puts "FAIL: the test script raised: $err\n$::errorInfo"
    }
    finish
}

# An error in a timer or binding (in the program or the test) is a failure
# (not the Tk error dialog, which would wait for a click).
proc e2e_background_error {message options} {
    incr ::e2e(failed)
    puts "FAIL: background error after $::e2e(step): $message\n[dict get $options -errorinfo]"
}
interp bgerror {} e2e_background_error

# The run's own time limit names where it stood: the test script's line
# that is waiting (a modal dialog runs the event loop inside it), the last
# step of the harness and the last check.
after 90000 {
    puts "e2e: timed out at [e2e_where]; last step: $::e2e(step); last check: \"$::e2e(last_check)\""
    dict for {id wait} $::e2e(waits) { puts "e2e: still waiting for [lindex $wait 0]" }
    flush stdout
    exit 3
}
after idle {after 10 e2e_run}
