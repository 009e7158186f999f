# The nubble tool's dialog (Tools > Nubble...). It sends its settings to the
# plug-in as the 19 words of "quib wynnubble_go":
#   realtime noundo bevel freq minh maxh minindent maxindent
#   nubble freq mincount maxcount minh maxh minsize maxsize step seed options
# where options is "save|custom|builtin|separate|fit|divided".
# With "Realtime preview" on, every change of a setting replaces the preview
# (no undo step); Apply commits the result as one undoable step.

# The settings a user last chose, kept while the program runs.
array set wynnubble_opt {
    bevel 1 bevel_freq 80 bevel_minh 70 bevel_maxh 100 bevel_mini 1 bevel_maxi 10
    divided 90
    nubble 1 nubble_freq 80 count_min 1 count_max 4 nubble_minh 20 nubble_maxh 100
    size_min 10 size_max 45 step 90
    builtin 1 custom 0 fit 0 separate 0 save 1
}
set wynnubble_realtime 0
set wynnubble_busy 0
set wynnubble_pending 0
set wynnubble_after ""

# The numeric settings in word order, with their labels for the dialog.
set wynnubble_number_fields {
    bevel_freq  "Surfaces bevelled (%)"
    bevel_minh  "Height from (% of area)"
    bevel_maxh  "Height to (% of area)"
    bevel_mini  "Inset from (%)"
    bevel_maxi  "Inset to (%)"
    divided     "Plates divided into panels (%)"
    nubble_freq "Surfaces with nubbles (%)"
    count_min   "Nubbles per surface, from"
    count_max   "Nubbles per surface, to"
    nubble_minh "Height from (% of area)"
    nubble_maxh "Height to (% of area)"
    size_min    "Size from (% of surface)"
    size_max    "Size to (% of surface)"
    step        "Turn in steps of (degrees)"
}

proc wynnubble_new_seed {} {
    set ::wynnubble_seed [expr {int(rand() * 2147483647)}]
}

# The words after the first two, in the order wynnubble_go reads them.
proc wynnubble_words {} {
    upvar #0 wynnubble_opt o
    set options [join [list $o(save) $o(custom) $o(builtin) $o(separate) $o(fit) $o(divided)] |]
    return [list $o(bevel) $o(bevel_freq) $o(bevel_minh) $o(bevel_maxh) $o(bevel_mini) $o(bevel_maxi) \
        $o(nubble) $o(nubble_freq) $o(count_min) $o(count_max) $o(nubble_minh) $o(nubble_maxh) \
        $o(size_min) $o(size_max) $o(step) $::wynnubble_seed $options]
}

# The first setting that is not a number, or "".
proc wynnubble_bad_field {} {
    foreach {key label} $::wynnubble_number_fields {
        if {![string is double -strict [string trim $::wynnubble_opt($key)]]} { return $label }
    }
    if {![string is integer -strict [string trim $::wynnubble_seed]]} { return "Random seed" }
    return ""
}

proc wynnubble_say {text} {
    if {[winfo exists .wynnubble.state]} { .wynnubble.state configure -text $text }
}

proc wynnubble_dialog {} {
    set w .wynnubble
    if {![qb_tool_window $w "Nubble"]} return
    wynnubble_new_seed
    set ::wynnubble_realtime 0

    set b [ttk::labelframe $w.frmbevel -text "Bevelled plates" -padding 6]
    ttk::checkbutton $b.on -text "Raise a bevelled plate on surfaces" -variable wynnubble_opt(bevel)
    grid $b.on - -sticky w
    set n [ttk::labelframe $w.frmnubble -text "Nubbles" -padding 6]
    ttk::checkbutton $n.on -text "Scatter detail shapes on surfaces" -variable wynnubble_opt(nubble)
    grid $n.on - -sticky w
    foreach {key label} $::wynnubble_number_fields {
        set f [expr {$key in {bevel_freq bevel_minh bevel_maxh bevel_mini bevel_maxi divided} ? $b : $n}]
        ttk::label $f.l$key -text $label
        ttk::spinbox $f.e$key -textvariable wynnubble_opt($key) -width 8 -justify right \
            -from 0 -to [expr {$key eq "step" ? 360 : 1000}] \
            -increment [expr {$key in {count_min count_max} ? 1 : 5}]
        grid $f.l$key $f.e$key -sticky w -padx 4 -pady 2
        grid configure $f.e$key -sticky ew
    }

    set s [ttk::labelframe $w.frmshape -text "Shapes" -padding 6]
    ttk::checkbutton $s.builtin -text "Built-in shapes (box, L, T, bars)" -variable wynnubble_opt(builtin)
    ttk::checkbutton $s.custom -text "Custom shapes (objects whose data has a line //CUSTOM_NUBBLE)" \
        -variable wynnubble_opt(custom)
    ttk::checkbutton $s.fit -text "Fit custom shapes inside the surface, unstretched" \
        -variable wynnubble_opt(fit)
    pack $s.builtin $s.custom $s.fit -anchor w

    set o [ttk::labelframe $w.frmopt -text "Result" -padding 6]
    ttk::checkbutton $o.separate -text "Separate objects (a group \"nubbles\")" -variable wynnubble_opt(separate)
    ttk::checkbutton $o.save -text "Write the settings into the object's data" -variable wynnubble_opt(save) \
        -command {quib wynnubble_set_save_options $::wynnubble_opt(save)}
    ttk::checkbutton $o.wynnubble_realtime -text "Realtime preview" -variable wynnubble_realtime \
        -command wynnubble_realtime_changed
    ttk::label $o.lseed -text "Random seed"
    ttk::entry $o.seed -textvariable wynnubble_seed -width 12 -justify right
    ttk::button $o.newseed -text "New Seed" -command wynnubble_new_seed
    grid $o.separate - - -sticky w
    grid $o.save - - -sticky w
    grid $o.wynnubble_realtime - - -sticky w
    grid $o.lseed $o.seed $o.newseed -sticky w -padx 2 -pady 2

    ttk::label $w.state -text "Select the surfaces to dress, then Apply." -wraplength 460
    set k [ttk::frame $w.buttons -padding {8 4 8 8}]
    ttk::button $k.apply -text "Apply" -default active -command wynnubble_apply
    ttk::button $k.close -text "Close" -command wynnubble_close
    pack $k.close $k.apply -side right -padx 4

    grid $w.frmbevel $w.frmnubble -sticky nsew -padx 6 -pady 4
    grid $w.frmshape $w.frmopt -sticky nsew -padx 6 -pady 4
    grid $w.state - -sticky w -padx 10
    grid $w.buttons - -sticky e
    bind $w <Return> wynnubble_apply
    bind $w <KP_Enter> wynnubble_apply
    bind $w <Escape> wynnubble_close
    wm protocol $w WM_DELETE_WINDOW wynnubble_close

    foreach var [concat [array names ::wynnubble_opt] seed] {
        set name [expr {$var eq "seed" ? "::wynnubble_seed" : "::wynnubble_opt($var)"}]
        trace add variable $name write wynnubble_changed
    }
    wynnubble_update_states
    qb_place_dialog $w
}

proc wynnubble_update_states {} {
    if {![winfo exists .wynnubble]} return
    foreach {key label} $::wynnubble_number_fields {
        set f [expr {$key in {bevel_freq bevel_minh bevel_maxh bevel_mini bevel_maxi divided} ? "frmbevel" : "frmnubble"}]
        set on [expr {$f eq "frmbevel" ? $::wynnubble_opt(bevel) : $::wynnubble_opt(nubble)}]
        .wynnubble.$f.e$key state [expr {$on ? "!disabled" : "disabled"}]
    }
    .wynnubble.frmshape.fit state [expr {$::wynnubble_opt(custom) ? "!disabled" : "disabled"}]
}

# A setting changed: greyed entries follow, and a realtime preview is made
# again a moment later (so typing a number runs once).
proc wynnubble_changed {args} {
    wynnubble_update_states
    if {!$::wynnubble_realtime} return
    after cancel $::wynnubble_after
    set ::wynnubble_after [after 150 wynnubble_preview]
}

# One preview run. A run shows progress, during which events (and further
# changes) arrive: those are made once this run is done.
proc wynnubble_preview {} {
    set ::wynnubble_after ""
    if {!$::wynnubble_realtime || ![winfo exists .wynnubble]} return
    if {$::wynnubble_busy} {
        set ::wynnubble_pending 1
        return
    }
    set bad [wynnubble_bad_field]
    if {$bad ne ""} {
        wynnubble_say "\"$bad\" needs a number."
        return
    }
    wynnubble_say "Preview: Apply keeps it; the main window waits until the preview ends."
    set ::wynnubble_busy 1
    quib wynnubble_go 1 1 {*}[wynnubble_words]
    set ::wynnubble_busy 0
    if {$::wynnubble_pending} {
        set ::wynnubble_pending 0
        wynnubble_changed
    }
}

proc wynnubble_realtime_changed {} {
    if {$::wynnubble_realtime} {
        # The plug-in turns the check box off again when nothing is selected.
        quib wynnubble_sync_realtime 1
        if {$::wynnubble_realtime} {
            wynnubble_preview
        } else {
            wynnubble_say "Select the surfaces to dress before turning the preview on."
        }
    } else {
        after cancel $::wynnubble_after
        quib wynnubble_sync_realtime 0
        wynnubble_say "Preview off."
    }
}

# Commits: one undoable step (a realtime preview becomes the result).
proc wynnubble_apply {} {
    if {$::wynnubble_busy} return
    after cancel $::wynnubble_after
    set bad [wynnubble_bad_field]
    if {$bad ne ""} {
        wynnubble_say "\"$bad\" needs a number."
        return
    }
    set ::wynnubble_busy 1
    quib wynnubble_go $::wynnubble_realtime 0 {*}[wynnubble_words]
    set ::wynnubble_busy 0
    set ::wynnubble_pending 0
    if {$::wynnubble_realtime} {
        # The committed run ended the preview.
        set ::wynnubble_realtime 0
    }
    wynnubble_say "Ran with seed $::wynnubble_seed; Edit > Undo takes a result back."
}

proc wynnubble_close {} {
    after cancel $::wynnubble_after
    if {$::wynnubble_realtime} {
        set ::wynnubble_realtime 0
        quib wynnubble_sync_realtime 0
    }
    foreach var [concat [array names ::wynnubble_opt] seed] {
        set name [expr {$var eq "seed" ? "::wynnubble_seed" : "::wynnubble_opt($var)"}]
        trace remove variable $name write wynnubble_changed
    }
    destroy .wynnubble
}
